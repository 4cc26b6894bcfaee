// What a dialog does to the page behind it while it is open: everything outside the dialog
// is inert (no focus, no clicks, not read out) and the page does not scroll.

let scrollHolds = 0

// A dialog's overlay, and what contains one: a dialog opened while this one is open
// lies on top of it and must stay alive.
const holdsDialog = (node) => node.matches('.modal') || node.querySelector('.modal') !== null

// Makes inert the siblings of `element` and of each of its ancestors up to the body, and
// what is added beside that path while it holds (a row the log adds, a print job's strip),
// dialogs apart. Returns the function that gives back exactly what was taken: an element that
// was inert already stays so, and a dialog opened on top of another only frees what it took.
export function holdPageBehind(element) {
  const path = new Set()
  for (let node = element; node && node !== document.body; node = node.parentElement) path.add(node)

  const taken = new Set()
  const take = (node) => {
    if (!(node instanceof HTMLElement) || node.inert || path.has(node)) return
    node.inert = true
    taken.add(node)
  }
  const observers = []
  for (const node of path) {
    const parent = node.parentElement
    if (!parent) continue
    for (const sibling of parent.children) take(sibling)
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        for (const added of record.addedNodes) if (added instanceof HTMLElement && !holdsDialog(added)) take(added)
      }
    })
    observer.observe(parent, { childList: true })
    observers.push(observer)
  }

  scrollHolds += 1
  document.documentElement.classList.add('page-held')

  return () => {
    for (const observer of observers) observer.disconnect()
    for (const node of taken) node.inert = false
    scrollHolds -= 1
    if (scrollHolds === 0) document.documentElement.classList.remove('page-held')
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
export function tabbables(root) {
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
