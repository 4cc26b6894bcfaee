import { onUnmounted, ref } from 'vue'

// From 1024 CSS px on the lists are tables; below that each row is a card.
export const WIDE_SCREEN = '(min-width: 1024px)'

// Whether the screen is wide enough for the tables, following the window as it changes.
export function useWideScreen() {
  const query = window.matchMedia(WIDE_SCREEN)
  const wide = ref(query.matches)
  const follow = (event) => {
    wide.value = event.matches
  }
  query.addEventListener('change', follow)
  onUnmounted(() => query.removeEventListener('change', follow))
  return wide
}
