import { sendJson } from '../api/request.js'

// Resolves with the mix's maximum operating depth in whole metres.
async function calculateMOD(oxygen, helium) {
  const answer = await sendJson('/api/mod', 'POST', { oxygen, helium }, 200)
  if (!answer.mod) throw new Error('HTTP 200')
  return answer.mod
}

export function useMod() {
  return { calculateMOD }
}
