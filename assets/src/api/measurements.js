import { getRevisions, sendJson } from './request.js'

// The fill book's record of an entry: the diver's signature and the corrections. Requests
// reject with a RequestError when the server refuses them.

// Stores the diver's signature of entry id: { id, name, certification, width, height,
// strokes }. Resolves with { id, name, signedAt }.
export const signMeasurement = (signature) => sendJson('/api/measurements/signature', 'POST', signature, 201)

// The signature as an SVG image, for an <img>.
export const signatureUrl = (id) => `/api/measurements/signature?${new URLSearchParams({ id })}`

// The corrections of entry id, oldest first.
export const fetchRevisions = (id) => getRevisions(`/api/measurements/history?${new URLSearchParams({ id })}`)
