// The page on a phone-sized screen, fed by the program's own simulator: the cards wrap
// with their trend lines, nothing scrolls sideways, and the dialogs fit the screen.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { dialog } from './support/page.mjs'
import { Station } from './support/station.mjs'

const PHONE = { width: 360, height: 740 }

let station
let page

before(async () => {
  station = await Station.open({ simulate: true, viewport: PHONE, mobile: true })
  page = await station.openPage()
  // The simulator publishes its first reading two seconds after the start.
  await page.locator('.sample-item').nth(3).waitFor()
})

after(async () => {
  await station?.close()
})

const box = async (locator) => {
  const found = await locator.boundingBox()
  assert.ok(found, `${locator} is rendered`)
  return found
}
const rounded = (n) => Math.round(n)

// Fully on screen from left to right (the page itself scrolls vertically).
async function assertWithinWidth(locator) {
  const { x, width } = await box(locator)
  assert.ok(x >= 0 && x + width <= PHONE.width, `${locator} spans ${rounded(x)} to ${rounded(x + width)} px`)
}

async function assertOnScreen(locator) {
  await assertWithinWidth(locator)
  const { y, height } = await box(locator)
  assert.ok(y >= 0 && y + height <= PHONE.height, `${locator} spans ${rounded(y)} to ${rounded(y + height)} px down`)
}

test('the four cards wrap onto more than one row, each fully on screen', async () => {
  const cards = page.locator('.sample-item')
  const boxes = await Promise.all([0, 1, 2, 3].map((i) => box(cards.nth(i))))
  const rows = new Set(boxes.map(({ y }) => rounded(y)))
  assert.ok(rows.size >= 2, `the cards stand in ${rows.size} row(s)`)
  for (let i = 0; i < 4; i += 1) {
    await assertWithinWidth(cards.nth(i))
    await assertWithinWidth(cards.nth(i).locator('.trend-line'))
  }
  await assertWithinWidth(page.locator('.reading-cue'))

  // The time line stands above the save button instead of beside it.
  const time = await box(page.locator('.sample-time'))
  const save = await box(page.locator('.save-btn'))
  assert.ok(save.y >= time.y + time.height, 'the save button is below the time line')
})

test('the page never scrolls sideways; the log keeps to the screen', async () => {
  // Trend lines of several readings are drawn.
  await page.waitForFunction(() => document.querySelector('.trend-line polyline').points.numberOfItems >= 3)
  const { scrollWidth, clientWidth } = await page.evaluate(() => ({
    scrollWidth: document.documentElement.scrollWidth,
    clientWidth: document.documentElement.clientWidth,
  }))
  assert.ok(scrollWidth <= clientWidth, `the page is ${scrollWidth} px wide on a ${clientWidth} px screen`)
  await assertWithinWidth(page.locator('.table-card'))
  await assertWithinWidth(page.getByPlaceholder('Suche nach Blender oder Kunde'))
})

test('the save and settings dialogs fit the screen and their buttons can be reached', async () => {
  const cases = [
    { open: 'Messung speichern', title: 'Messung speichern', buttons: ['Speichern', 'Abbrechen'] },
    { open: 'Einstellungen', title: 'Einstellungen', buttons: ['Speichern', 'Abbrechen'] },
  ]
  for (const { open, title, buttons } of cases) {
    await page.getByRole('button', { name: open, exact: true }).click()
    const shown = dialog(page, title)
    await shown.waitFor()
    // The dialog scrolls inside itself when it is taller than the screen.
    await assertOnScreen(shown)
    for (const name of buttons) {
      const button = shown.getByRole('button', { name, exact: true })
      await button.scrollIntoViewIfNeeded()
      await assertOnScreen(button)
    }
    await page.keyboard.press('Escape')
    await shown.waitFor({ state: 'detached' })
  }
})
