import { getJson, getRevisions, objectsOf, postFile, sendJson } from './request.js'

// The cylinder register's requests. Every one rejects with a RequestError when the
// server refuses it.

export const MAX_IMPORT_BYTES = 2 * 1024 * 1024

// One page of the register, ordered by serial: { items, total }.
export async function listCylinders({ q = '', limit, offset = 0 }) {
  const query = new URLSearchParams({ limit: String(limit), offset: String(offset) })
  if (q !== '') query.append('q', q)
  const answer = await getJson(`/api/cylinders?${query}`)
  return { items: objectsOf(answer.items), total: Number.isFinite(answer.total) ? answer.total : 0 }
}

// One cylinder by its id.
export const fetchCylinder = (id) => getJson(`/api/cylinders?${new URLSearchParams({ id })}`)

// The changes of cylinder id in the register, oldest first.
export const fetchCylinderHistory = (id) => getRevisions(`/api/cylinders/history?${new URLSearchParams({ id })}`)

// Stores a new cylinder (without id) or changes one; resolves with the stored cylinder.
export async function saveCylinder(cylinder) {
  return cylinder.id
    ? sendJson('/api/cylinders', 'PUT', cylinder, 200)
    : sendJson('/api/cylinders', 'POST', cylinder, 201)
}

// The findings for a fill now with this oxygen percent to this tank pressure.
export async function checkFill(id, oxygen, tankPressure) {
  const query = new URLSearchParams({ id, oxygen: String(oxygen), tankPressure: String(tankPressure) })
  return objectsOf((await getJson(`/api/cylinders/check?${query}`)).findings)
}

export const fetchRules = () => getJson('/api/cylinders/rules')
export const storeRules = (rules) => sendJson('/api/cylinders/rules', 'PUT', rules, 200)

// A CSV file of cylinders, all or nothing; a dry run only checks it.
// Resolves with { added, updated, unchanged }.
export async function importCylinders(file, { dryRun }) {
  const url = dryRun ? '/api/cylinders/import?dryRun=1' : '/api/cylinders/import'
  return postFile(url, file, 'text/csv', 200)
}
