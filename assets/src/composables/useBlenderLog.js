import { usePagedList } from './usePagedList.js'

// The fill book, ten entries a page, newest first, each with its cylinder and the diver's
// signature where it has them.
export function useBlenderLog() {
  const log = usePagedList('/api/measurements', { pageSize: 10, query: { with: 'cylinder,signature' } })
  return {
    blenderPage: log.page,
    blenderSearch: log.search,
    blenderItems: log.items,
    blenderTotal: log.total,
    blenderHasNext: log.hasNext,
    blenderNextPage: log.nextPage,
    blenderPrevPage: log.prevPage,
    blenderDebouncedReload: log.debouncedReload,
  }
}
