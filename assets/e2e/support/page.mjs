// Reads what the page shows, as a user would see it (text content, white space folded).

const fold = (text) => text.replace(/\s+/g, ' ').trim()

export async function readCards(page) {
  return page.locator('.sample-item').evaluateAll((cards) =>
    cards.map((card) =>
      ['.sample-label', '.sample-value', '.sample-unit'].map((part) => card.querySelector(part).textContent.trim()),
    ),
  )
}

// The blender log's rows, each the texts of its first six cells (the seventh holds buttons).
export async function readLogRows(page) {
  const rows = await page
    .locator('.blender-log tbody tr')
    .evaluateAll((trs) => trs.map((tr) => [...tr.cells].slice(0, 6).map((cell) => cell.textContent)))
  return rows.map((cells) => cells.map(fold))
}

// An entry of the blender log: a table row on a wide screen, a card below 1024 px.
export function logRow(page, text) {
  return page.locator('.blender-log :is(tbody tr, .fill-card)').filter({ hasText: text })
}

export function dialog(page, title) {
  return page.getByRole('dialog', { name: title })
}

// A new fill once saved is offered for the diver's signature; closes that offer unused.
export async function closeSignatureOffer(page) {
  const saved = dialog(page, 'Messung gespeichert')
  await saved.locator('.modal-footer').getByRole('button', { name: 'Schließen' }).click()
  await saved.waitFor({ state: 'detached' })
}
