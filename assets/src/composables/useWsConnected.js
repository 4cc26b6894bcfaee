import { onMounted, onUnmounted, ref } from 'vue'
import { subscribeConnection } from '../live/liveClient.js'

export function useWsConnected() {
  const wsConnected = ref(false)
  let unsubscribe = null

  onMounted(() => {
    unsubscribe = subscribeConnection((state) => {
      wsConnected.value = state?.connected ?? false
    })
  })
  onUnmounted(() => unsubscribe?.())

  return { wsConnected }
}
