import { computed, onMounted, onUnmounted, shallowRef } from 'vue'
import { addReading, readingStatus, systemClock } from '../live/readingHistory.js'
import { subscribeSampleData } from '../live/liveClient.js'

// Ticks land this long after each whole second since the last reading, so that a
// timer firing a hair early cannot hold the count back by a whole second.
const TICK_SLACK_MS = 5

// The readings this page has received, kept in a bounded ring, and what they say now
// (settling, stable or stale), re-read every second of silence. `clock` gives milliseconds.
export function useReadingHistory({ clock = systemClock } = {}) {
  const readings = shallowRef([])
  const now = shallowRef(clock())
  const status = computed(() => readingStatus(readings.value, now.value))
  let unsubscribe = null
  let tickTimer = null

  function scheduleTick() {
    clearTimeout(tickTimer)
    const sinceLast = now.value - readings.value.at(-1).at
    tickTimer = setTimeout(
      () => {
        now.value = clock()
        scheduleTick()
      },
      1000 - (sinceLast % 1000) + TICK_SLACK_MS,
    )
  }

  onMounted(() => {
    unsubscribe = subscribeSampleData((data) => {
      const at = clock()
      readings.value = addReading(readings.value, data, at)
      now.value = at
      scheduleTick()
    })
  })
  onUnmounted(() => {
    unsubscribe?.()
    clearTimeout(tickTimer)
  })

  return { readings, status }
}
