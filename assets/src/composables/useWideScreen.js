import { onUnmounted, ref } from 'vue'

// Whether the screen is at least minWidth CSS px wide, following the window as it changes.
// From 1024 px on the log is a table, below that each entry is a card; the register and a
// cylinder's fills, with more columns or in a dialog, are tables from 1280 px on.
export function useWideScreen(minWidth = 1024) {
  const query = window.matchMedia(`(min-width: ${minWidth}px)`)
  const wide = ref(query.matches)
  const follow = (event) => {
    wide.value = event.matches
  }
  query.addEventListener('change', follow)
  onUnmounted(() => query.removeEventListener('change', follow))
  return wide
}
