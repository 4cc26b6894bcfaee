// Whether the reading on the cards has settled: readings written into the serial line
// once a second turn the cue "stabil", a jump turns it back, silence greys the cards,
// and the save dialog warns about an unsettled reading. The tests run in order, each
// going on from where the one before left the page.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { dialog } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { waitForText, waitForValue } from './support/wait.mjs'

const line = (oxygen, helium = 35) =>
  `He  ${helium.toFixed(1)} % O2  ${oxygen.toFixed(1)} % Ti  23.4 ~C 1013.2 hPa 2024/05/01 12:34:56`

let station
let page
let stopFeed = () => {}

// The analyzer's rhythm: the same line once a second until stopped.
function feedEverySecond(text) {
  stopFeed()
  const timer = setInterval(() => station.analyzer.send(text), 1000)
  stopFeed = () => clearInterval(timer)
}

const cue = () => page.locator('.reading-cue')
const oxygenCard = () => page.locator('.sample-item').first()
const staleCards = () => page.locator('.sample-item-stale').count()

async function trendPointCounts() {
  return page
    .locator('.trend-line polyline')
    .evaluateAll((lines) => lines.map((polyline) => polyline.points.numberOfItems))
}

// Sends one reading and waits until the oxygen card shows it.
async function sendAndSee(oxygen) {
  station.analyzer.send(line(oxygen))
  await waitForText(oxygenCard().locator('.sample-value'), oxygen.toFixed(1).replace('.', ','))
}

before(async () => {
  station = await Station.open({ analyzer: true })
  page = await station.openPage()
})

after(async () => {
  stopFeed()
  await station?.close()
})

test('steady readings every second turn the cue "stabil", green and announced politely', async () => {
  await station.analyzer.sendUntilShown(line(21), oxygenCard())
  feedEverySecond(line(21))

  await waitForText(cue(), 'stabil', { timeout: 8_000 })
  assert.equal(await cue().getAttribute('aria-live'), 'polite')
  const colours = await cue().evaluate((element) => {
    const style = getComputedStyle(element)
    return [style.color, style.backgroundColor]
  })
  assert.deepEqual(colours, ['rgb(255, 255, 255)', 'rgb(46, 125, 50)'])
  stopFeed()
})

test('a jump of 2 points turns the cue "stabilisiert sich …" with the same reading', async () => {
  await waitForText(cue(), 'stabil')
  station.analyzer.send(line(23))
  // The card and the cue change in one render: both are read in the same instant.
  const shown = await page.waitForFunction(() => {
    const value = document.querySelector('.sample-item .sample-value').textContent.trim()
    return value === '23,0' && document.querySelector('.reading-cue').textContent
  })
  assert.equal(await shown.jsonValue(), 'stabilisiert sich …')
})

test('each trend line gains one point per reading received', async () => {
  const before = await trendPointCounts()
  assert.equal(before.length, 4)
  for (const oxygen of [22.1, 22.2, 22.3]) await sendAndSee(oxygen)
  assert.deepEqual(
    await trendPointCounts(),
    before.map((count) => count + 3),
  )
})

test('the save dialog warns about the unsettled reading above its buttons; saving stays possible', async () => {
  await waitForText(cue(), 'stabilisiert sich …')
  await page.getByRole('button', { name: 'Messung speichern' }).click()
  const save = dialog(page, 'Messung speichern')
  await save.waitFor()

  const warning = save.locator('.reading-warning')
  await waitForText(warning, 'Messwert noch nicht stabil')
  const [warningBox, footerBox] = await Promise.all([warning.boundingBox(), save.locator('.modal-footer').boundingBox()])
  assert.ok(warningBox.y + warningBox.height <= footerBox.y, 'the warning stands above the buttons')
  assert.equal(await save.getByRole('button', { name: 'Speichern' }).isEnabled(), true)

  await page.keyboard.press('Escape')
  await save.waitFor({ state: 'detached' })
})

test('after 10 s without a reading the cue says so, the cards turn grey, and the count goes on', async () => {
  await sendAndSee(21.5)
  const lastShown = Date.now()

  // The count moves on every second, so "10 s" can only be read between 10 and 11 s.
  await waitForText(cue(), 'Keine neuen Messwerte seit 10 s', { timeout: 12_000, interval: 100 })
  const waited = Date.now() - lastShown
  assert.ok(waited <= 11_500, `the warning came after ${waited} ms`)
  await waitForValue(staleCards, 4, { what: 'the number of grey cards' })
  const grey = await oxygenCard().evaluate((card) => getComputedStyle(card).backgroundImage)
  assert.match(grey, /rgb\(66, 66, 66\).*rgb\(109, 109, 109\)/)

  await waitForText(cue(), 'Keine neuen Messwerte seit 11 s', { timeout: 3_000 })
})

test('the next reading clears the warning and the grey', async () => {
  await sendAndSee(21.6)
  await waitForText(cue(), 'stabilisiert sich …')
  assert.equal(await staleCards(), 0)
})
