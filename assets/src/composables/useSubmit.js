import { ref } from 'vue'

// A dialog's one request at a time: `busy` while it runs, and its failure, in the words
// failureText(error) gives, as the form's message (which the field checks use too).
export function useSubmit() {
  const busy = ref(false)
  const formError = ref('')

  // Resolves true once the request has succeeded.
  async function submit(request, failureText) {
    busy.value = true
    formError.value = ''
    try {
      await request()
      return true
    } catch (error) {
      formError.value = failureText(error)
      return false
    } finally {
      busy.value = false
    }
  }

  return { busy, formError, submit }
}
