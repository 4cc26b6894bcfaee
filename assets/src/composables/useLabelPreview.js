import { onBeforeUnmount, ref, watch } from 'vue'
import { previewLabel } from './usePrint.js'

// How long the preview waits after the last change before it asks again.
export const PREVIEW_DELAY_MS = 300

// The label preview of a print request: `url` is a blob URL of the SVG image,
// or null while the request is invalid (getRequest gives null), the server
// refuses it, or nothing has loaded yet. Older answers never replace newer
// ones; every URL is revoked once replaced.
export function useLabelPreview(getRequest) {
  const url = ref(null)
  let timer = null
  let controller = null

  function show(blob) {
    if (url.value) URL.revokeObjectURL(url.value)
    url.value = blob ? URL.createObjectURL(blob) : null
  }

  function stop() {
    clearTimeout(timer)
    timer = null
    controller?.abort()
    controller = null
  }

  async function load(request) {
    const mine = new AbortController()
    controller = mine
    try {
      const blob = await previewLabel(request, mine.signal)
      if (controller === mine) show(blob)
    } catch {
      if (controller === mine) show(null)
    }
  }

  // Compared as text, so that a change back and forth costs no request.
  watch(
    () => JSON.stringify(getRequest()),
    (text) => {
      stop()
      const request = JSON.parse(text)
      if (request === null) {
        show(null)
        return
      }
      timer = setTimeout(() => load(request), PREVIEW_DELAY_MS)
    },
    { immediate: true },
  )

  onBeforeUnmount(() => {
    stop()
    show(null)
  })

  return { url }
}
