// What a user at the fill panel would trip over on the page as it stands, each check giving
// a list of findings in words (empty: nothing found), so that a test can name all of them.
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'

// The page's Content-Security-Policy refuses inline scripts: axe-core is run through the
// browser's own evaluation (the developer tools' road) instead of a script tag.
const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')

// The smallest target a finger hits reliably, in CSS pixels.
export const TOUCH_TARGET = 44

// Sideways scrolling: the document wider than the viewport, or a box of the page (a table,
// a dialog) that scrolls sideways in itself. Form fields scroll their own text and are left out.
export function sidewaysScrolling(page) {
  return page.evaluate(() => {
    const found = []
    const root = document.documentElement
    if (root.scrollWidth > root.clientWidth) found.push(`the page is ${root.scrollWidth} px wide in ${root.clientWidth} px`)
    for (const element of document.body.querySelectorAll('*')) {
      if (element.matches('input, textarea, select')) continue
      const { overflowX } = getComputedStyle(element)
      if (overflowX !== 'auto' && overflowX !== 'scroll') continue
      if (element.scrollWidth <= element.clientWidth + 1 || element.getClientRects().length === 0) continue
      const name = element.getAttribute('aria-label') || element.querySelector('h1, h2, h3')?.textContent.trim()
      found.push(
        `<${element.localName} class="${element.className}">${name ? ` (${name})` : ''} scrolls sideways: ` +
          `${element.scrollWidth} px in ${element.clientWidth} px`,
      )
    }
    return found
  })
}

// Controls smaller than a touch target, inside scope (the open dialog, or the page). A check
// box, a radio button or a file field counts with its label, which a tap on it also hits.
export function smallTargets(scope) {
  return scope.evaluate((root, size) => {
    const CONTROLS =
      'button, a[href], input:not([type="hidden"]), select, textarea, summary, ' +
      '[role="button"], [role="switch"], [role="checkbox"], [role="radio"], [role="tab"], [tabindex]:not([tabindex="-1"])'
    const fold = (text) => (text ?? '').replace(/\s+/g, ' ').trim()
    const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden'
    const nameOf = (element) =>
      fold(element.getAttribute('aria-label')) ||
      fold(element.labels?.[0]?.innerText) ||
      fold(element.innerText) ||
      fold(element.getAttribute('placeholder')) ||
      fold(element.getAttribute('title')) ||
      element.id ||
      element.localName
    const counted = new Map()
    for (const element of root.querySelectorAll(CONTROLS)) {
      if (!shown(element)) continue
      const boxes = [element.getBoundingClientRect()]
      if (element.matches('input[type="checkbox"], input[type="radio"], input[type="file"]')) {
        for (const label of element.labels ?? []) if (shown(label)) boxes.push(label.getBoundingClientRect())
      }
      const width = Math.max(...boxes.map((box) => box.width))
      const height = Math.max(...boxes.map((box) => box.height))
      if (width >= size - 0.01 && height >= size - 0.01) continue
      const kind = element.getAttribute('type') ? `${element.localName} ${element.getAttribute('type')}` : element.localName
      const line = `"${nameOf(element)}" (${kind}) ${Math.round(width)} × ${Math.round(height)}`
      counted.set(line, (counted.get(line) ?? 0) + 1)
    }
    return [...counted].map(([line, count]) => (count > 1 ? `${count} × ${line}` : line))
  }, TOUCH_TARGET)
}

// The button must be on screen as the dialog opens, not under the fold, not scrolled away
// inside the dialog and not covered by anything.
export async function offScreen(page, button) {
  if ((await button.count()) !== 1) return [`${button} is not in the dialog`]
  return button.evaluate((element) => {
    const box = element.getBoundingClientRect()
    const { innerWidth, innerHeight } = window
    const span = `${Math.round(box.left)}–${Math.round(box.right)} × ${Math.round(box.top)}–${Math.round(box.bottom)}`
    const name = element.textContent.replace(/\s+/g, ' ').trim()
    if (box.left < 0 || box.top < 0 || box.right > innerWidth || box.bottom > innerHeight) {
      return [`"${name}" spans ${span} px of a ${innerWidth} × ${innerHeight} px screen`]
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2)
    if (hit && element.contains(hit)) return []
    const over = hit ? `<${hit.localName} class="${hit.className}">` : 'nothing'
    return [`"${name}" at ${span} px is hidden under ${over}`]
  })
}

// Walks the dialog with Tab from where the focus is as it opened, around once and a bit, and
// with Shift+Tab from its first control back over the start: the focus must never land
// outside it (on the page behind, or out of the page altogether). The page notes where the
// focus goes, so the keys follow each other without a question in between.
const TABBABLE =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), ' +
  'textarea:not([disabled]), [tabindex]:not([tabindex="-1"])'

export async function focusEscapes(page, dialog) {
  const stops = await dialog.evaluate(
    (root, selector) => [...root.querySelectorAll(selector)].filter((element) => element.getClientRects().length > 0).length,
    TABBABLE,
  )
  const found = []
  for (const [key, presses] of [
    ['Tab', stops + 2],
    ['Shift+Tab', 2],
  ]) {
    await dialog.evaluate(
      (root, [selector, backwards]) => {
        if (backwards) root.querySelector(selector)?.focus()
        const moves = []
        const onFocus = (event) => {
          const target = event.target
          if (root.contains(target)) return moves.push(null)
          const name = (target.getAttribute?.('aria-label') || target.textContent || '').replace(/\s+/g, ' ').trim()
          moves.push(`to <${target.localName}> "${name.slice(0, 40)}" behind the dialog`)
        }
        const onBlur = () => moves.push('out of the page')
        document.addEventListener('focusin', onFocus)
        window.addEventListener('blur', onBlur)
        window.focusWalk = () => {
          document.removeEventListener('focusin', onFocus)
          window.removeEventListener('blur', onBlur)
          const first = moves.findIndex((move) => move !== null)
          return first === -1 ? null : `move ${first + 1} goes ${moves[first]}`
        }
      },
      [TABBABLE, key === 'Shift+Tab'],
    )
    for (let press = 1; press <= presses; press += 1) await page.keyboard.press(key)
    const left = await page.evaluate(() => window.focusWalk())
    if (left) found.push(`${key}: the focus's ${left} (${stops} stops in the dialog)`)
  }
  return found
}

// axe-core's serious and critical violations on the whole page, each with its rule, the
// elements it found (the first five) and axe's summary of what to fix.
export async function accessibilityViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE_SOURCE)
  const violations = await page.evaluate(async () => {
    const { violations } = await window.axe.run(document, { resultTypes: ['violations'] })
    return violations.map(({ id, impact, help, nodes }) => ({
      id,
      impact,
      help,
      nodes: nodes.map(({ target, failureSummary }) => ({ target: target.join(' '), summary: failureSummary })),
    }))
  })
  return violations
    .filter(({ impact }) => impact === 'serious' || impact === 'critical')
    .map(({ id, impact, help, nodes }) => {
      const shown = nodes
        .slice(0, 5)
        .map(({ target, summary }) => `\n      ${target}: ${summary.replace(/\s+/g, ' ')}`)
        .join('')
      const more = nodes.length > 5 ? `\n      … and ${nodes.length - 5} more` : ''
      return `${id} (${impact}): ${help}${shown}${more}`
    })
}
