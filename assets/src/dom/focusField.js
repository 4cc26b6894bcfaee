import { nextTick } from 'vue'

// Focuses the element with this id inside `root` once the pending render is done;
// an element that is not rendered (a hidden field) is simply not focused.
export async function focusField(root, id) {
  await nextTick()
  root?.querySelector(`[id="${id}"]`)?.focus()
}
