import { idFromLocation, sendJsonForAnswer } from '../api/request.js'

export const LABEL_ANALYZE = 'analyze_label'
export const LABEL_MOD = 'tank_label_mod'
export const LABEL_OWNER = 'tank_label_owner'

// The first template is the default; `label` is the catalogue key of its name.
export const allTemplates = [
  { template: LABEL_ANALYZE, label: 'general.labels.analyzeLabel' },
  { template: LABEL_MOD, label: 'general.labels.tankMod' },
  { template: LABEL_OWNER, label: 'general.labels.tankOwner' },
]

export const templateLabel = (template) =>
  allTemplates.find((entry) => entry.template === template)?.label ?? template

// The server only queues the job; a 201 says nothing about the printed label.
// Resolves with the job's id from the answer's Location, or null.
export async function sendPrintRequest(job) {
  const { headers } = await sendJsonForAnswer('/api/measurements/print', 'POST', job, 201)
  return idFromLocation(headers)
}

async function printMeasurement(template, id, timestamp, oxygen, helium, tankPressure, mod, customer) {
  return sendPrintRequest({ template, id, timestamp, oxygen, helium, tankPressure, mod, customer })
}

// Resolves with the label as an SVG image (a Blob) for the same request the
// print would send; rejects when the server refuses it.
export async function previewLabel(job, signal) {
  const response = await fetch('/api/measurements/print/preview', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(job),
    signal,
  })
  if (response.status !== 200) throw new Error(`HTTP ${response.status}`)
  return response.blob()
}

export function usePrint() {
  return { LABEL_ANALYZE, LABEL_MOD, LABEL_OWNER, allTemplates, printMeasurement }
}
