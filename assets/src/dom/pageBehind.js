// What a dialog does to the page behind it while it is open: everything outside the dialog
// is inert (no focus, no clicks, not read out), the page does not scroll, and Tab goes round
// the dialog's own controls.

// The dialogs on the page, the last one on top, and the elements made inert for them.
const dialogs = []
const madeInert = new Set()
let observer = null

// Everything beside the path from `element` up to the body: the siblings of the element
// and of each of its ancestors.
function besidePath(element) {
  const beside = new Set()
  for (let node = element; node?.parentElement && node !== document.body; node = node.parentElement) {
    for (const sibling of node.parentElement.children) {
      if (sibling !== node && sibling instanceof HTMLElement) beside.add(sibling)
    }
  }
  return beside
}

// Makes inert what lies beside the top dialog's path and frees what no longer does. An
// element that was inert for another reason is left as it is. Runs again whenever an element
// is added beside the path (a row the log adds, a print job's strip).
function holdBehindTop() {
  const top = dialogs.at(-1)
  const wanted = top ? besidePath(top) : new Set()
  for (const node of madeInert) {
    if (wanted.has(node)) continue
    node.inert = false
    madeInert.delete(node)
  }
  for (const node of wanted) {
    if (node.inert) continue
    node.inert = true
    madeInert.add(node)
  }

  observer?.disconnect()
  if (!top) return
  observer ??= new MutationObserver(holdBehindTop)
  for (let node = top; node?.parentElement && node !== document.body; node = node.parentElement) {
    observer.observe(node.parentElement, { childList: true })
  }
}

// While the dialog `element` is open the page behind it, a dialog below included, is inert
// and does not scroll. Returns the function that lets go once the dialog closes.
export function holdPageBehind(element) {
  dialogs.push(element)
  document.documentElement.classList.add('page-held')
  holdBehindTop()
  return () => {
    dialogs.splice(dialogs.indexOf(element), 1)
    if (dialogs.length === 0) document.documentElement.classList.remove('page-held')
    holdBehindTop()
  }
}

const TABBABLE = 'a[href], button, input, select, textarea, [tabindex]:not([tabindex="-1"]), [contenteditable="true"]'

// A radio button that Tab passes by: another one of its group is the chosen one.
const passedRadio = (node, root) =>
  node instanceof HTMLInputElement &&
  node.type === 'radio' &&
  !node.checked &&
  node.name !== '' &&
  [...root.querySelectorAll('input[type="radio"]')].some((other) => other.name === node.name && other.checked)

// The controls inside `root` that Tab reaches, in document order.
function tabbables(root) {
  return [...root.querySelectorAll(TABBABLE)].filter(
    (node) =>
      !node.disabled &&
      !passedRadio(node, root) &&
      node.getAttribute('tabindex') !== '-1' &&
      !(node instanceof HTMLInputElement && node.type === 'hidden') &&
      !node.closest('[inert]') &&
      node.checkVisibility({ visibilityProperty: true }),
  )
}

// Keeps Tab and Shift+Tab inside `root`: past the last control to the first and back.
export function keepTabInside(root, event) {
  const controls = tabbables(root)
  const active = document.activeElement
  const inside = root.contains(active) && active !== root
  if (controls.length === 0) {
    event.preventDefault()
    root.focus()
    return
  }
  const first = controls[0]
  const last = controls.at(-1)
  if (event.shiftKey && (!inside || active === first)) {
    event.preventDefault()
    last.focus()
  } else if (!event.shiftKey && (!inside || active === last)) {
    event.preventDefault()
    first.focus()
  }
}
