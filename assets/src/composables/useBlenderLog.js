import { onMounted, onUnmounted, ref } from 'vue'
import { readJsonObject } from '../api/request.js'
import { subscribeDbUpdates } from '../live/liveClient.js'

const SEARCH_DELAY_MS = 300

export function useBlenderLog() {
  const blenderPage = ref(0)
  const blenderPageSize = 10
  const blenderSearch = ref('')
  const blenderItems = ref([])
  const blenderTotal = ref(0)

  let unsubscribe = null
  let searchTimer = null

  async function load() {
    const query = new URLSearchParams({
      limit: String(blenderPageSize),
      offset: String(blenderPage.value * blenderPageSize),
    })
    if (blenderSearch.value !== '') query.append('q', blenderSearch.value)
    const response = await fetch(`/api/measurements?${query}`)
    if (!response.ok) throw new Error('fetch failed')
    const answer = await readJsonObject(response)
    const items = Array.isArray(answer.items) ? answer.items : []
    blenderItems.value = items.filter((item) => item !== null && typeof item === 'object')
    blenderTotal.value = Number.isFinite(answer.total) ? answer.total : 0
  }

  // A failed load keeps the rows on screen; the next change or search retries.
  function reload() {
    load().catch(() => {})
  }

  function blenderNextPage() {
    if ((blenderPage.value + 1) * blenderPageSize >= blenderTotal.value) return
    blenderPage.value += 1
    reload()
  }

  function blenderPrevPage() {
    if (blenderPage.value === 0) return
    blenderPage.value -= 1
    reload()
  }

  function blenderDebouncedReload() {
    clearTimeout(searchTimer)
    searchTimer = setTimeout(() => {
      searchTimer = null
      blenderPage.value = 0
      reload()
    }, SEARCH_DELAY_MS)
  }

  onMounted(() => {
    unsubscribe = subscribeDbUpdates(reload)
    reload()
  })
  onUnmounted(() => {
    unsubscribe?.()
    clearTimeout(searchTimer)
  })

  return {
    blenderPage,
    blenderPageSize,
    blenderSearch,
    blenderItems,
    blenderTotal,
    blenderNextPage,
    blenderPrevPage,
    blenderDebouncedReload,
  }
}
