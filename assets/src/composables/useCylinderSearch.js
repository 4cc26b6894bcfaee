import { onUnmounted, ref } from 'vue'
import { listCylinders } from '../api/cylinders.js'
import { SEARCH_DELAY_MS } from './usePagedList.js'

export const SUGGESTIONS = 8

// Suggestions for a typed serial or owner: the first eight matches, asked 300 ms after the
// last key. `searched` says that the matches belong to the text typed last.
export function useCylinderSearch() {
  const matches = ref([])
  const searched = ref(false)
  let timer = null
  let asked = 0

  function clear() {
    clearTimeout(timer)
    asked += 1
    matches.value = []
    searched.value = false
  }

  function search(text) {
    clear()
    const q = text.trim()
    if (q === '') return
    const mine = asked
    timer = setTimeout(async () => {
      let found = []
      try {
        found = (await listCylinders({ q, limit: SUGGESTIONS })).items
      } catch {
        // No suggestions; the field still takes what is typed.
      }
      if (mine !== asked) return
      matches.value = found
      searched.value = true
    }, SEARCH_DELAY_MS)
  }

  onUnmounted(clear)
  return { matches, searched, search, clear }
}
