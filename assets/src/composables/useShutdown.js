import { ref } from 'vue'
import { readJsonObject } from '../api/request.js'

// Shared by the page: the header's button and dialog read the same state.
const isShutdownAvailable = ref(false)
const isShuttingDown = ref(false)

async function loadShutdownAvailability() {
  try {
    const response = await fetch('/api/shutdown')
    if (!response.ok) {
      isShutdownAvailable.value = false
      return
    }
    const answer = await readJsonObject(response)
    isShutdownAvailable.value = answer.available === true
  } catch (error) {
    console.error('Failed to load shutdown availability:', error)
    isShutdownAvailable.value = false
  }
}

async function shutdown() {
  if (isShuttingDown.value) return
  isShuttingDown.value = true
  let response
  try {
    response = await fetch('/api/shutdown', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
    })
  } catch (error) {
    console.error('Failed to shutdown:', error)
  }
  if (response?.status === 200) {
    // The button stays disabled when the browser refuses to close the window.
    window.close()
    return
  }
  isShuttingDown.value = false
  throw new Error('Shutdown request failed')
}

export function useShutdown() {
  return { loadShutdownAvailability, shutdown, isShuttingDown, isShutdownAvailable }
}
