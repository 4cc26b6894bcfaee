const JSON_HEADERS = { 'Content-Type': 'application/json' }

// A request the server did not answer as expected: its status, the server's own message
// ('' without one) and the whole answer object (a refused import lists its lines there).
export class RequestError extends Error {
  constructor(status, answer = {}) {
    const serverMessage = typeof answer.error === 'string' ? answer.error : ''
    super(serverMessage ? `HTTP ${status}, ${serverMessage}` : `HTTP ${status}`)
    this.status = status
    this.serverMessage = serverMessage
    this.answer = answer
  }
}

// The objects of a list in an answer; anything else in it, or no list at all, is left out.
export const objectsOf = (list) =>
  Array.isArray(list) ? list.filter((item) => item !== null && typeof item === 'object') : []

// Anything that parses but is not a JSON object is read as an empty object;
// text that is no JSON at all rejects.
export async function readJsonObject(response) {
  const body = await response.json()
  return body !== null && typeof body === 'object' && !Array.isArray(body) ? body : {}
}

// Resolves with the answer's object and headers when the status is the expected one and
// the answer carries no error; otherwise rejects with a RequestError.
async function send(url, init, expectedStatus) {
  const response = await fetch(url, init)
  if (response.status !== expectedStatus) {
    throw new RequestError(response.status, await readJsonObject(response).catch(() => ({})))
  }
  const body = await readJsonObject(response)
  if (body.error) throw new RequestError(response.status, body)
  return { body, headers: response.headers }
}

export async function getJson(url) {
  return (await send(url, {}, 200)).body
}

// The revisions of a history answer, oldest first: [{ time, address, changes: [{ field, from, to }] }].
export async function getRevisions(url) {
  const answer = await getJson(url)
  return objectsOf(answer.revisions).map((revision) => ({ ...revision, changes: objectsOf(revision.changes) }))
}

// Sends one JSON request and resolves with the answer's object.
export async function sendJson(url, method, payload, expectedStatus) {
  return (await sendJsonForAnswer(url, method, payload, expectedStatus)).body
}

// As sendJson, and resolves with the answer's headers beside its object.
export async function sendJsonForAnswer(url, method, payload, expectedStatus) {
  const body = payload === undefined ? undefined : JSON.stringify(payload)
  return send(url, { method, headers: JSON_HEADERS, body }, expectedStatus)
}

// The id in the Location of a 201 ("/api/…?id=7"), or null without one.
export function idFromLocation(headers) {
  return /[?&]id=(\d+)/.exec(headers?.get('Location') ?? '')?.[1] ?? null
}

// Posts a file as it is (the browser streams it) and resolves with the answer's object.
export async function postFile(url, file, contentType, expectedStatus) {
  return (await send(url, { method: 'POST', headers: { 'Content-Type': contentType }, body: file }, expectedStatus)).body
}
