import { onMounted, onUnmounted, ref } from 'vue'
import { subscribeSampleData } from '../live/liveClient.js'

export function useSampleLatest() {
  const sampleLatest = ref(null)
  let unsubscribe = null

  onMounted(() => {
    unsubscribe = subscribeSampleData((data) => {
      sampleLatest.value = data
    })
  })
  onUnmounted(() => unsubscribe?.())

  return { sampleLatest }
}
