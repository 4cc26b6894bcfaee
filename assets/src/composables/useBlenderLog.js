import { reactive } from 'vue'
import { usePagedList } from './usePagedList.js'

// The fill book, ten entries a page, newest first, each with its cylinder and the diver's
// signature where it has them. Beside the search the log can keep to a period (days
// "YYYY-MM-DD", either end open) and to cylinders whose serial contains a text.
export function useBlenderLog() {
  const filters = reactive({ from: '', to: '', serial: '' })
  const log = usePagedList('/api/measurements', { pageSize: 10, query: { with: 'cylinder,signature' }, filters })
  return {
    blenderPage: log.page,
    blenderPageSize: log.pageSize,
    blenderSearch: log.search,
    blenderFilters: filters,
    blenderItems: log.items,
    blenderTotal: log.total,
    blenderHasNext: log.hasNext,
    blenderNextPage: log.nextPage,
    blenderPrevPage: log.prevPage,
    blenderFirstPage: log.firstPage,
    blenderDebouncedReload: log.debouncedReload,
  }
}
