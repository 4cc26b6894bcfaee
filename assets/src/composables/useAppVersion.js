import { onMounted, ref } from 'vue'
import { readJsonObject } from '../api/request.js'

export function useAppVersion() {
  const appVersion = ref('')

  async function loadVersion() {
    try {
      const response = await fetch('/api/version')
      if (!response.ok) return
      const answer = await readJsonObject(response)
      appVersion.value = typeof answer.version === 'string' ? answer.version : ''
    } catch {
      appVersion.value = 'unknown'
    }
  }

  onMounted(loadVersion)
  return { appVersion }
}
