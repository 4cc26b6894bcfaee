import { onUnmounted, watch } from 'vue'

// The dialogs on screen, the last one on top: only the top dialog takes Escape, Enter and
// Tab, so a dialog opened from another one closes alone.
const shown = []

function onKeydown(event) {
  const top = shown.at(-1)
  // A control that used the key itself (a list of suggestions) keeps it.
  if (!top || event.defaultPrevented) return
  if (event.key === 'Escape') top.onEscape(event)
  else if (event.key === 'Enter') top.onEnter(event)
  else if (event.key === 'Tab') top.onTab?.(event)
}

// While a dialog is shown and on top it takes Escape and Enter (and Tab, when it handles
// it) from the whole document, wherever the focus is.
export function useDialogKeys(isShown, { onEscape, onEnter, onTab }) {
  const handlers = { onEscape, onEnter, onTab }

  function stopListening() {
    const index = shown.indexOf(handlers)
    if (index !== -1) shown.splice(index, 1)
    if (shown.length === 0) document.removeEventListener('keydown', onKeydown)
  }

  watch(
    isShown,
    (isOnScreen) => {
      stopListening()
      if (!isOnScreen) return
      if (shown.length === 0) document.addEventListener('keydown', onKeydown)
      shown.push(handlers)
    },
    { immediate: true },
  )
  onUnmounted(stopListening)
}
