import { computed, onMounted, onUnmounted, ref } from 'vue'
import { getJson, objectsOf } from '../api/request.js'
import { subscribeDbUpdates } from '../live/liveClient.js'

export const SEARCH_DELAY_MS = 300

// One page at a time of a list the server pages ({ items, total } for limit and offset),
// with a search sent 300 ms after the last key. `query` holds the list's fixed parameters,
// `filters` those the user sets beside the search (sent after it, each only when not
// empty). Loads on mount and again whenever the database changes.
export function usePagedList(path, { pageSize, query = {}, filters = {} }) {
  const page = ref(0)
  const search = ref('')
  const items = ref([])
  const total = ref(0)

  let unsubscribe = null
  let searchTimer = null

  async function load() {
    const params = new URLSearchParams({ limit: String(pageSize), offset: String(page.value * pageSize) })
    if (search.value !== '') params.append('q', search.value)
    for (const [name, value] of Object.entries(filters)) if (value !== '') params.append(name, value)
    for (const [name, value] of Object.entries(query)) params.append(name, value)
    const answer = await getJson(`${path}?${params}`)
    items.value = objectsOf(answer.items)
    total.value = Number.isFinite(answer.total) ? answer.total : 0
  }

  // A failed load keeps the rows on screen; the next change or search retries.
  function reload() {
    load().catch(() => {})
  }

  const hasNext = computed(() => (page.value + 1) * pageSize < total.value)

  function nextPage() {
    if (!hasNext.value) return
    page.value += 1
    reload()
  }

  function prevPage() {
    if (page.value === 0) return
    page.value -= 1
    reload()
  }

  // From the first page again, at once (a changed filter) or after the last key (the search).
  function firstPage() {
    clearTimeout(searchTimer)
    searchTimer = null
    page.value = 0
    reload()
  }

  function debouncedReload() {
    clearTimeout(searchTimer)
    searchTimer = setTimeout(firstPage, SEARCH_DELAY_MS)
  }

  onMounted(() => {
    unsubscribe = subscribeDbUpdates(reload)
    reload()
  })
  onUnmounted(() => {
    unsubscribe?.()
    clearTimeout(searchTimer)
  })

  return { page, pageSize, search, items, total, hasNext, reload, nextPage, prevPage, firstPage, debouncedReload }
}
