import { ref } from 'vue'
import { fetchRules, storeRules } from '../api/cylinders.js'

// The shop's test rules, one copy per page: asked again whenever a form needs them
// (another page may have changed them), replaced by what the server stored.
const rules = ref(null)

async function loadRules() {
  rules.value = await fetchRules()
  return rules.value
}

async function saveRules(changed) {
  rules.value = await storeRules(changed)
}

export function useCylinderRules() {
  return { rules, loadRules, saveRules }
}
