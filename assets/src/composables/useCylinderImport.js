import { ref } from 'vue'
import { MAX_IMPORT_BYTES, importCylinders } from '../api/cylinders.js'

// A CSV file of cylinders on its way into the register: checked by a dry run as soon as
// it is picked, and stored only when that check has passed.
// step: 'none', 'tooLarge', 'checked', 'refused', 'imported' or 'failed'.
export function useCylinderImport() {
  const step = ref('none')
  const counts = ref(null)
  const refusedLines = ref([])
  const failure = ref({})
  const busy = ref(false)
  let file = null
  let picks = 0

  function show(nextStep, { found = null, lines = [], answer = {} } = {}) {
    step.value = nextStep
    counts.value = found
    refusedLines.value = lines
    failure.value = answer
  }

  async function send(dryRun) {
    const pick = picks
    busy.value = true
    try {
      const found = await importCylinders(file, { dryRun })
      if (pick === picks) show(dryRun ? 'checked' : 'imported', { found })
    } catch (error) {
      if (pick !== picks) return
      if (error.status === 413) show('tooLarge')
      else if (Array.isArray(error.answer?.lines)) show('refused', { lines: error.answer.lines })
      else show('failed', { answer: error.answer ?? {} })
    } finally {
      if (pick === picks) busy.value = false
    }
  }

  // The server would refuse a larger file only after it has come in whole.
  async function pickFile(picked) {
    picks += 1
    file = picked ?? null
    busy.value = false
    show('none')
    if (!file) return
    if (file.size > MAX_IMPORT_BYTES) {
      show('tooLarge')
      return
    }
    await send(true)
  }

  async function importFile() {
    if (step.value === 'checked' && !busy.value) await send(false)
  }

  return { step, counts, refusedLines, failure, busy, pickFile, importFile }
}
