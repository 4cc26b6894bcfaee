const JSON_HEADERS = { 'Content-Type': 'application/json' }

// Anything that parses but is not a JSON object is read as an empty object;
// text that is no JSON at all rejects.
export async function readJsonObject(response) {
  const body = await response.json()
  return body !== null && typeof body === 'object' && !Array.isArray(body) ? body : {}
}

// Sends one JSON request. Resolves with the answer's object when the status is the
// expected one and the answer carries no error; otherwise rejects with
// "HTTP <status>" or "HTTP <status>, <error>".
export async function sendJson(url, method, payload, expectedStatus) {
  return (await sendJsonForAnswer(url, method, payload, expectedStatus)).body
}

// As sendJson, and resolves with the answer's headers beside its object.
export async function sendJsonForAnswer(url, method, payload, expectedStatus) {
  const response = await fetch(url, {
    method,
    headers: JSON_HEADERS,
    body: payload === undefined ? undefined : JSON.stringify(payload),
  })
  if (response.status !== expectedStatus) throw new Error(`HTTP ${response.status}`)
  const body = await readJsonObject(response)
  if (body.error) throw new Error(`HTTP ${response.status}, ${body.error}`)
  return { body, headers: response.headers }
}
