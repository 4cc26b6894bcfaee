// A reading travels from the analyzer's serial line to the cards, is saved into the
// blender's log and follows a change of language; the page notices when the program
// stops. The tests run in order, each going on from where the one before left the page.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { closeSignatureOffer, dialog, readCards, readLogRows } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { waitForText, waitForValue } from './support/wait.mjs'

// 12:34:56 UTC on 1 May 2024, trimix 21/35.
const LINE = 'He  35.0 % O2  21.0 % Ti  23.4 ~C 1013.2 hPa 2024/05/01 12:34:56'

let station
let page

before(async () => {
  station = await Station.open({ analyzer: true })
  page = await station.openPage()
})

after(async () => {
  await station?.close()
})

test('a reading written into the serial line shows on the cards, formatted in German', async () => {
  await waitForText(page.locator('.sample-waiting p'), 'Warte auf Messdaten...')

  await station.analyzer.sendUntilShown(LINE, page.locator('.sample-item').nth(3))

  assert.deepEqual(await readCards(page), [
    ['Sauerstoff', '21,0', '%'],
    ['Helium', '35,0', '%'],
    ['Temperatur', '23,4', '°C'],
    ['Druck', '1.013', 'hPa'],
  ])
  await waitForText(page.locator('.sample-time'), 'Letzte Messung: 01.05.2024, 12:34:56')
})

test('saving the reading from the dialog puts it into the log of every open page', async () => {
  const watcher = await station.openPage()
  await waitForText(watcher.locator('.blender-log tbody'), 'Keine Einträge gefunden')
  // Background tabs get few animation frames, which would slow every click down.
  await page.bringToFront()

  await page.getByRole('button', { name: 'Messung speichern' }).click()
  const save = dialog(page, 'Messung speichern')
  await save.waitFor()
  assert.match(await save.innerText(), /Zeitstempel\s+01\.05\.2024, 12:34:56/)

  // The MOD comes pre-filled with the server's answer for the mix.
  const { mod } = await station.server.api('/api/mod', { method: 'POST', body: { oxygen: 21, helium: 35 } })
  await waitForValue(() => save.locator('#mod').inputValue(), String(mod), { what: 'the MOD field' })

  await save.locator('#tankPressure').fill('232')
  await save.locator('#blender').fill('Anna Taucher')
  await save.locator('#customer').fill('  Jörg Müller ')
  await save.getByRole('button', { name: 'Speichern' }).click()
  await save.waitFor({ state: 'detached' })
  await closeSignatureOffer(page)

  // Neither page reloads its log by itself: the row arrives through the db_updated event.
  const expected = [['01.05.2024, 12:34:56', '21,0', '35,0', '232', 'Anna Taucher', 'Jörg Müller']]
  for (const shown of [page, watcher]) {
    await waitForValue(() => readLogRows(shown), expected, { what: 'the rows of the log' })
  }
  const { items } = await station.server.api('/api/measurements')
  assert.equal(items.length, 1)
  const { id, ...stored } = items[0]
  assert.deepEqual(stored, {
    timestamp: 1714566896,
    oxygen: 21,
    helium: 35,
    temperature: 23.4,
    pressure: 1013.2,
    tankPressure: 232,
    mod,
    blender: 'Anna Taucher',
    customer: 'Jörg Müller',
  })
  await watcher.close()
})

test('switching the language to English turns the page English at once', async () => {
  // A mark that a reload would wipe out.
  await page.evaluate(() => {
    window.stillTheSamePage = true
  })

  await page.getByRole('button', { name: 'Einstellungen' }).click()
  const settings = dialog(page, 'Einstellungen')
  await settings.locator('#lang').selectOption({ label: 'English' })
  await settings.getByRole('button', { name: 'Speichern' }).click()
  await settings.waitFor({ state: 'detached' })

  await page.waitForFunction(() => document.documentElement.lang === 'en')
  await waitForText(page.locator('.sample-latest h2'), 'Current Measurement')
  assert.deepEqual(await readCards(page), [
    ['Oxygen', '21.0', '%'],
    ['Helium', '35.0', '%'],
    ['Temperature', '23.4', '°C'],
    ['Pressure', '1,013', 'hPa'],
  ])
  await waitForText(page.locator('.sample-time'), 'Last measurement: 05/01/2024, 12:34:56 PM')
  assert.deepEqual(await readLogRows(page), [
    ['05/01/2024, 12:34:56 PM', '21.0', '35.0', '232', 'Anna Taucher', 'Jörg Müller'],
  ])
  await waitForText(page.locator('.pager'), 'Previous Page 1 of 1 Next')
  assert.equal(await page.evaluate(() => window.stillTheSamePage), true, 'the page was not reloaded')
  assert.equal((await station.server.api('/api/settings')).language, 'en')
})

test('stopped with SIGTERM, the program ends with status 0 and the page shows the loss', async () => {
  await page.getByRole('button', { name: 'Settings' }).click()
  const status = dialog(page, 'Settings').getByRole('status')
  await waitForText(status, 'Connected')

  assert.equal(await station.server.stop(), 0)
  await waitForText(status, 'Disconnected')
})
