// The blender's log on the page: ten rows a page, newest first, searched by blender or
// customer, corrected through the edit dialog, and exported as a file. The tests run in order, each going on
// from where the one before left the page.
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { after, before, test } from 'node:test'
import { dialog, logRow, readLogRows } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { waitForText, waitForValue } from './support/wait.mjs'

const DAY = 24 * 60 * 60
const FIRST_DAY = Date.UTC(2024, 0, 1, 9, 0, 0) / 1000 // 01.01.2024, 09:00:00

const customer = (n) => `Kunde ${String(n).padStart(2, '0')}`

// Entry n (1 to 23) was filled on day n; odd entries by Anna, even ones by Ben.
const ENTRIES = Array.from({ length: 23 }, (_, i) => ({
  timestamp: FIRST_DAY + i * DAY,
  oxygen: 32,
  helium: 0,
  temperature: 21.5,
  pressure: 1008,
  tankPressure: 200 + i,
  mod: 33,
  blender: i % 2 === 0 ? 'Anna' : 'Ben',
  customer: customer(i + 1),
}))

let station
let page

before(async () => {
  station = await Station.open()
  for (const entry of ENTRIES) await station.server.api('/api/measurements', { method: 'POST', body: entry })
  page = await station.openPage()
})

after(async () => {
  await station?.close()
})

// Customers of entries from down to to, newest first.
const newestFirst = (from, to) => Array.from({ length: from - to + 1 }, (_, i) => customer(from - i))
const shownCustomers = async () => (await readLogRows(page)).map((cells) => cells[5])

async function waitForCustomers(expected) {
  await waitForValue(shownCustomers, expected, { what: 'the customers in the log' })
}

function pagerButton(name) {
  return page.locator('.pager').getByRole('button', { name })
}

test('the log shows ten entries a page, newest first, and pages forward and back', async () => {
  await waitForCustomers(newestFirst(23, 14))
  assert.deepEqual((await readLogRows(page))[0], ['23.01.2024, 09:00:00', '32,0', '0,0', '222', 'Anna', 'Kunde 23'])
  await waitForText(page.locator('.page-label'), 'Seite 1 von 3')
  assert.equal(await pagerButton('Vorherige').isDisabled(), true)

  await pagerButton('Nächste').click()
  await waitForText(page.locator('.page-label'), 'Seite 2 von 3')
  await waitForCustomers(newestFirst(13, 4))

  await pagerButton('Nächste').click()
  await waitForCustomers(newestFirst(3, 1))
  assert.equal(await pagerButton('Nächste').isDisabled(), true)

  await pagerButton('Vorherige').click()
  await waitForText(page.locator('.page-label'), 'Seite 2 von 3')
  await waitForCustomers(newestFirst(13, 4))
})

test('searching by blender or customer filters the log and starts again at page one', async () => {
  const search = page.getByPlaceholder('Suche nach Blender oder Kunde')

  // Case is ignored; Ben filled the eleven even entries.
  await search.fill('ben')
  await waitForText(page.locator('.page-label'), 'Seite 1 von 2')
  await waitForCustomers(newestFirst(22, 4).filter((_, i) => i % 2 === 0))
  await pagerButton('Nächste').click()
  await waitForCustomers(['Kunde 02'])
  assert.equal(await pagerButton('Nächste').isDisabled(), true)

  await search.fill('Kunde 2')
  await waitForCustomers(newestFirst(23, 20))
  assert.equal(await pagerButton('Nächste').isDisabled(), true)

  await search.fill('Niemand')
  await waitForText(page.locator('.blender-log tbody'), 'Keine Einträge gefunden')

  await search.fill('')
  await waitForCustomers(newestFirst(23, 14))
})

test('an entry corrected in the edit dialog changes in place', async () => {
  await logRow(page, 'Kunde 21').getByRole('button', { name: 'Bearbeiten' }).click()
  const edit = dialog(page, 'Eintrag korrigieren')
  await edit.waitFor()

  // The dialog opens with the stored values, the reading read-only.
  assert.match(await edit.innerText(), /Zeitstempel\s+21\.01\.2024, 09:00:00/)
  assert.deepEqual(
    await Promise.all(['#tankPressure', '#mod', '#blender', '#customer'].map((id) => edit.locator(id).inputValue())),
    ['220', '33', 'Anna', 'Kunde 21'],
  )

  await edit.locator('#tankPressure').fill('300')
  await edit.locator('#mod').fill('30')
  await edit.locator('#customer').fill('Kunde 21 (Doppelgerät)')
  await edit.getByRole('button', { name: 'Speichern' }).click()
  await edit.waitFor({ state: 'detached' })

  await waitForValue(
    async () => (await readLogRows(page))[2],
    ['21.01.2024, 09:00:00', '32,0', '0,0', '300', 'Anna', 'Kunde 21 (Doppelgerät)'],
    { what: 'the third row' },
  )
  const { items } = await station.server.api('/api/measurements?q=Doppel')
  assert.equal(items.length, 1)
  const { id, ...stored } = items[0]
  assert.deepEqual(stored, {
    ...ENTRIES[20],
    tankPressure: 300,
    mod: 30,
    customer: 'Kunde 21 (Doppelgerät)',
  })
})

test('the export downloads the chosen days of the current search as a file, oldest first', async () => {
  const search = page.getByPlaceholder('Suche nach Blender oder Kunde')
  await search.fill('Anna')
  await page.getByRole('button', { name: 'Exportieren' }).click()
  const exporter = dialog(page, 'Füllbuch exportieren')
  await exporter.waitFor()
  assert.equal(await exporter.locator('#export-search').inputValue(), 'Anna')

  // A German page shows and takes days as TT.MM.JJJJ, whatever the browser's language.
  assert.match(await exporter.locator('#export-from').inputValue(), /^01\.\d{2}\.\d{4}$/)
  await exporter.locator('#export-from').fill('5.1.2024')
  await exporter.locator('#export-to').fill('21.01.2024')
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    exporter.getByRole('button', { name: 'Herunterladen' }).click(),
  ])
  await exporter.waitFor({ state: 'detached' })
  assert.equal(download.suggestedFilename(), 'fillbook_2024-01-05_2024-01-21.csv')

  // Anna filled the odd days: 5, 7, ... 21; entry 21 as corrected above.
  const lines = (await readFile(await download.path(), 'utf8')).split('\r\n')
  assert.equal(
    lines[0],
    '\uFEFFNr.;Datum;Uhrzeit;Sauerstoff %;Helium %;Flaschendruck bar;MOD m;Blender;Kunde;Temperatur °C;Luftdruck hPa;Flasche;Befund;Unterschrift;Taucher;Brevet-Nr.;Korrekturen',
  )
  assert.equal(lines.at(-1), '')
  const rows = lines.slice(1, -1)
  assert.equal(rows.length, 9)
  // No cylinder and no signature: their columns stay empty; entry 21 was corrected once above.
  assert.equal(rows[0], '5;05.01.2024;09:00:00;32,0;0,0;204;33;Anna;Kunde 05;21,5;1008,0;;;;;;0')
  assert.equal(rows[8], '21;21.01.2024;09:00:00;32,0;0,0;300;30;Anna;Kunde 21 (Doppelgerät);21,5;1008,0;;;;;;1')
  await search.fill('')
})

test('a period and a cylinder serial narrow the log, and its total says how many', async () => {
  // Entries 6 and 8 are linked to one cylinder afterwards; the log finds them by its serial
  // written another way.
  const { id: cylinderId } = await station.server.api('/api/cylinders', {
    method: 'POST',
    body: {
      serial: 'ZR-4711',
      owner: 'Tauchschule Nord',
      capacity: 12,
      workingPressure: 232,
      material: 'steel',
      hydroDue: '2030-01',
      inspectionDue: '2030-01',
      oxygenCleanSince: '',
      notes: '',
      retired: false,
    },
  })
  for (const n of [6, 8]) {
    const [entry] = (await station.server.api(`/api/measurements?q=${encodeURIComponent(customer(n))}`)).items
    await station.server.api('/api/measurements', { method: 'PUT', body: { ...entry, cylinderId } })
  }

  await waitForText(page.locator('.log-total'), '23 Einträge')
  await page.locator('#log-from').fill('5.1.2024')
  await page.locator('#log-from').press('Tab')
  await page.locator('#log-to').fill('09.01.2024')
  await page.locator('#log-to').press('Tab')
  await waitForText(page.locator('.log-total'), '5 Einträge')
  // A linked entry names its cylinder under the customer.
  const customersShown = async () => (await shownCustomers()).map((cell) => cell.slice(0, 8))
  await waitForValue(customersShown, newestFirst(9, 5), { what: 'the customers of the period' })

  await page.locator('.serial-search').fill('zr 47')
  await waitForText(page.locator('.log-total'), '2 Einträge')
  await waitForValue(customersShown, ['Kunde 08', 'Kunde 06'], { what: 'the fills of the cylinder' })

  await page.locator('.serial-search').fill('')
  await page.locator('#log-from').fill('')
  await page.locator('#log-from').press('Tab')
  await page.locator('#log-to').fill('')
  await page.locator('#log-to').press('Tab')
  await waitForText(page.locator('.log-total'), '23 Einträge')
})
