import { sendJson } from '../api/request.js'

export const LABEL_ANALYZE = 'analyze_label'
export const LABEL_MOD = 'tank_label_mod'
export const LABEL_OWNER = 'tank_label_owner'

// The first template is the default; `label` is the catalogue key of its name.
export const allTemplates = [
  { template: LABEL_ANALYZE, label: 'general.labels.analyzeLabel' },
  { template: LABEL_MOD, label: 'general.labels.tankMod' },
  { template: LABEL_OWNER, label: 'general.labels.tankOwner' },
]

// The server only queues the job; a 201 says nothing about the printed label.
async function printMeasurement(template, id, timestamp, oxygen, helium, tankPressure, mod, customer) {
  const job = { template, id, timestamp, oxygen, helium, tankPressure, mod, customer }
  await sendJson('/api/measurements/print', 'POST', job, 201)
}

export function usePrint() {
  return { LABEL_ANALYZE, LABEL_MOD, LABEL_OWNER, allTemplates, printMeasurement }
}
