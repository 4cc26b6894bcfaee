import { ref, watch } from 'vue'
import { checkFill } from '../api/cylinders.js'

// The findings for a fill about to be saved, asked again whenever the fill changes.
// getFill() gives { id, oxygen, tankPressure }, or null without a cylinder to check.
// state: 'idle' (nothing to check), 'checking', 'done' or 'failed'. The findings shown stay
// until the next answer replaces them; an older answer never replaces a newer one.
export function useCylinderCheck(getFill) {
  const findings = ref([])
  const state = ref('idle')
  let latest = Promise.resolve()

  watch(
    () => JSON.stringify(getFill()),
    (text) => {
      const fill = JSON.parse(text)
      if (fill === null) {
        findings.value = []
        state.value = 'idle'
        latest = Promise.resolve()
        return
      }
      state.value = 'checking'
      const mine = checkFill(fill.id, fill.oxygen, fill.tankPressure).then(
        (found) => {
          if (latest !== mine) return
          findings.value = found
          state.value = 'done'
        },
        () => {
          if (latest !== mine) return
          findings.value = []
          state.value = 'failed'
        },
      )
      latest = mine
    },
    { immediate: true },
  )

  // Resolves once the answer for the fill as it is now has come.
  async function settled() {
    let awaited
    do {
      awaited = latest
      await awaited
    } while (awaited !== latest)
  }

  return { findings, state, settled }
}
