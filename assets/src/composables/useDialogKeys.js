import { onUnmounted, watch } from 'vue'

// While a dialog is shown it takes Escape and Enter from the whole document,
// wherever the focus is.
export function useDialogKeys(isShown, { onEscape, onEnter }) {
  function onKeydown(event) {
    if (event.key === 'Escape') onEscape(event)
    else if (event.key === 'Enter') onEnter(event)
  }

  function stopListening() {
    document.removeEventListener('keydown', onKeydown)
  }

  watch(
    isShown,
    (shown) => {
      stopListening()
      if (shown) document.addEventListener('keydown', onKeydown)
    },
    { immediate: true },
  )
  onUnmounted(stopListening)
}
