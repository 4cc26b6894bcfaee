// The cylinder register in the page: a cylinder registered in the Cylinders view, fills
// saved on it from the save dialog with the findings for each fill, the log and the export
// naming the cylinder, the cylinder's own list of fills, and a CSV import that is checked
// before it is stored. The tests run in order, each going on from where the one before left
// the page.
import assert from 'node:assert/strict'
import { readFile } from 'node:fs/promises'
import { after, before, test } from 'node:test'
import { nitroxLine } from './support/analyzer.mjs'
import { closeSignatureOffer, dialog } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { waitForText, waitForValue } from './support/wait.mjs'

const SERIAL = 'E2E-4711'
const OWNER = 'Erika Taucher'

const pad = (n) => String(n).padStart(2, '0')

// The month `offset` months from this one, as the register writes it (YYYY-MM). The program
// and the browser both run in UTC here.
function month(offset) {
  const now = new Date()
  const index = now.getUTCFullYear() * 12 + now.getUTCMonth() + offset
  return `${Math.floor(index / 12)}-${pad((index % 12) + 1)}`
}

// "2026-11" as the findings write it: "11/2026".
const stamp = (yearMonth) => `${yearMonth.slice(5)}/${yearMonth.slice(0, 4)}`

const HEADER = 'Seriennummer;Eigentümer;Volumen l;Betriebsdruck bar;Material;Hydro fällig;Prüfung fällig;Sauerstoffrein seit;Notizen'
const importFile = (capacity, hydroDue = month(30)) => ({
  name: 'flaschen.csv',
  mimeType: 'text/csv',
  buffer: Buffer.from(
    [
      HEADER,
      `IMP-1;Ida Import;10;300;Stahl;${hydroDue};${month(20)};;`,
      `IMP-2;Ole Import;${capacity};232;Aluminium;${month(40)};${month(25)};;Ventil neu`,
      '',
    ].join('\r\n'),
  ),
})

let station
let page
let rules

before(async () => {
  station = await Station.open({ analyzer: true })
  rules = await station.server.api('/api/cylinders/rules')
  page = await station.openPage()
})

after(async () => {
  await station?.close()
})

const fold = (text) => text.replace(/\s+/g, ' ').trim()
const view = (name) => page.getByRole('navigation').getByRole('button', { name, exact: true })
// A cylinder of the register: a table row from 1280 px on, a card below.
const registerRow = () => page.locator('.cylinder-register :is(tbody tr, .cylinder-card)').filter({ hasText: SERIAL })
const oxygenShown = (text) => page.locator('.sample-item .sample-value').first().filter({ hasText: text })

// Opens the save dialog for the reading on the cards, types the tank pressure and the
// blender, and picks the cylinder from the suggestions by keyboard.
async function openSaveWithCylinder() {
  await page.getByRole('button', { name: 'Messung speichern' }).click()
  const save = dialog(page, 'Messung speichern')
  await save.waitFor()
  await save.locator('#tankPressure').fill('200')
  await save.locator('#blender').fill('Anna Blender')
  const cylinder = save.getByRole('combobox', { name: 'Flasche', exact: true })
  await cylinder.pressSequentially('e2e-47')
  await save.getByRole('option', { name: new RegExp(SERIAL) }).waitFor()
  await cylinder.press('ArrowDown')
  await cylinder.press('Enter')
  assert.equal(await cylinder.inputValue(), SERIAL)
  return save
}

test('a cylinder registered in the Cylinders view is listed as in test', async () => {
  await view('Flaschen').click()
  await page.getByRole('heading', { name: 'Flaschen', exact: true }).waitFor()
  await waitForText(page.locator('.cylinder-register tbody'), 'Keine Flaschen gefunden')

  await page.locator('.table-tools').getByRole('button', { name: 'Neue Flasche' }).click()
  const editor = dialog(page, 'Neue Flasche')
  await editor.waitFor()
  await editor.locator('#cylinder-serial').fill(SERIAL)
  await editor.locator('#cylinder-owner').fill(OWNER)
  await editor.locator('#cylinder-capacity').fill('12')
  await editor.locator('#cylinder-working-pressure').fill('232')
  // The stamp's month of the last test gives the due month by the shop's rules; months are
  // typed and shown as the stamp writes them.
  await editor.locator('#cylinder-last-hydro').fill(stamp(month(-36)))
  assert.equal(await editor.locator('#cylinder-hydro-due').inputValue(), stamp(month(-36 + rules.hydroMonths)))
  await editor.locator('#cylinder-last-inspection').fill(stamp(month(-12)))
  assert.equal(await editor.locator('#cylinder-inspection-due').inputValue(), stamp(month(-12 + rules.inspectionMonths)))
  await editor.getByRole('button', { name: 'Speichern' }).click()
  await editor.waitFor({ state: 'detached' })

  await waitForText(registerRow().locator('.cylinder-status'), 'in Prüffrist')
  const { items, total } = await station.server.api(`/api/cylinders?q=${SERIAL}`)
  assert.equal(total, 1)
  const { id, created, changed, ...stored } = items[0]
  assert.deepEqual(stored, {
    serial: SERIAL,
    owner: OWNER,
    capacity: 12,
    workingPressure: 232,
    material: 'steel',
    hydroDue: month(-36 + rules.hydroMonths),
    inspectionDue: month(-12 + rules.inspectionMonths),
    oxygenCleanSince: '',
    notes: '',
    retired: false,
    findings: [],
  })
})

test('a 32 % fill on the cylinder shows no finding, names the customer and is saved with it', async () => {
  await view('Füllstation').click()
  await station.analyzer.sendUntilShown(nitroxLine(32), oxygenShown('32,0'))
  const save = await openSaveWithCylinder()

  await waitForText(save.locator('.cylinder-clean'), '✓ Kein Befund')
  assert.equal(await save.locator('#customer').inputValue(), OWNER)
  await save.getByRole('button', { name: 'Speichern', exact: true }).click()
  await save.waitFor({ state: 'detached' })
  await closeSignatureOffer(page)

  const { items } = await station.server.api('/api/measurements?with=cylinder')
  assert.equal(items.length, 1)
  assert.equal(items[0].customer, OWNER)
  assert.deepEqual(items[0].cylinder, { id: items[0].cylinder.id, serial: SERIAL, findings: [] })
})

test('with the inspection overdue, a 50 % fill shows two red findings and saves anyway only after the tick', async () => {
  await view('Flaschen').click()
  await registerRow().getByRole('button', { name: 'Bearbeiten' }).click()
  const editor = dialog(page, 'Flasche bearbeiten')
  await editor.waitFor()
  await editor.locator('#cylinder-inspection-due').fill(month(-1))
  await editor.getByRole('button', { name: 'Speichern' }).click()
  await editor.waitFor({ state: 'detached' })
  await waitForText(registerRow().locator('.cylinder-status'), 'überfällig')

  await view('Füllstation').click()
  await station.analyzer.sendUntilShown(nitroxLine(50), oxygenShown('50,0'))
  const save = await openSaveWithCylinder()

  const stops = save.locator('.finding-stop')
  await waitForValue(
    async () => (await stops.allTextContents()).map(fold),
    [`Stopp Prüfung fällig seit ${stamp(month(-1))}`, 'Stopp nicht für Sauerstoff gereinigt – 50,0 % O₂'],
    { what: 'the stop findings' },
  )
  assert.deepEqual(
    await stops.evaluateAll((items) => items.map((item) => getComputedStyle(item).backgroundColor)),
    ['rgb(198, 40, 40)', 'rgb(198, 40, 40)'],
  )

  const saveAnyway = save.getByRole('button', { name: 'Trotzdem speichern' })
  assert.equal(await saveAnyway.isDisabled(), true)
  await save.getByLabel('Befund gesehen').check()
  assert.equal(await saveAnyway.isDisabled(), false)
  await saveAnyway.click()
  await save.waitFor({ state: 'detached' })
  await closeSignatureOffer(page)

  const { items } = await station.server.api('/api/measurements?with=cylinder&limit=1')
  assert.equal(items[0].oxygen, 50)
  assert.deepEqual(
    items[0].cylinder.findings.map(({ code, severity }) => [code, severity]),
    [
      ['inspection_overdue', 'stop'],
      ['oxygen_service', 'stop'],
    ],
  )
})

test('the log shows the serial under the customer and marks the fill saved with stop findings', async () => {
  const rows = page.locator('.blender-log tbody tr')
  await waitForValue(
    async () => (await rows.locator('.log-cylinder').evaluateAll((cells) => cells.map((cell) => cell.firstChild.textContent.trim()))),
    [SERIAL, SERIAL],
    { what: 'the serials in the log' },
  )
  // The mark says "Befund" in words; its title, and the text kept for screen readers, list the findings.
  const mark = rows.first().locator('.finding-mark')
  const listed = `Prüfung fällig seit ${stamp(month(-1))}; nicht für Sauerstoff gereinigt – 50,0 % O₂`
  assert.equal(await mark.getAttribute('title'), listed)
  assert.equal(fold(await mark.textContent()), `⚠ Befund: ${listed}`)
  assert.equal(await rows.nth(1).locator('.finding-mark').count(), 0)
})

test('the export names the cylinder and its findings in the columns "Flasche" and "Befund"', async () => {
  await page.getByRole('button', { name: 'Exportieren' }).click()
  const exporter = dialog(page, 'Füllbuch exportieren')
  await exporter.waitFor()
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    exporter.getByRole('button', { name: 'Herunterladen' }).click(),
  ])
  await exporter.waitFor({ state: 'detached' })

  const [header, ...rows] = (await readFile(await download.path(), 'utf8')).split('\r\n').filter((row) => row !== '')
  const columns = header.replace(/^\uFEFF/, '').split(';')
  assert.deepEqual(columns.slice(11, 13), ['Flasche', 'Befund'])
  // Oldest first: the 32 % fill, then the 50 % one.
  const cells = rows.map((row) => row.split(';'))
  assert.equal(cells.length, 2)
  assert.deepEqual(cells[0].slice(11, 13), [SERIAL, ''])
  assert.equal(cells[1][11], SERIAL)
  assert.match(cells[1][12], new RegExp(`Prüfung fällig seit ${stamp(month(-1))}`))
  assert.match(cells[1][12], /nicht für Sauerstoff gereinigt/)
})

test("the cylinder's own list shows both fills with the findings of each", async () => {
  await view('Flaschen').click()
  await registerRow().getByRole('button', { name: 'Füllungen' }).click()
  const fills = dialog(page, `Füllungen der Flasche ${SERIAL}`)
  await fills.waitFor()
  const rows = fills.locator('tbody tr')
  await waitForValue(
    async () => (await rows.evaluateAll((trs) => trs.map((tr) => tr.cells[1].textContent.trim()))),
    ['50,0', '32,0'],
    { what: 'the oxygen of the fills' },
  )
  assert.equal(await rows.nth(0).locator('.finding-stop').count(), 2)
  assert.equal(await rows.nth(1).locator('.finding').count(), 0)
  await page.keyboard.press('Escape')
  await fills.waitFor({ state: 'detached' })
})

test('an import with bad lines is refused with their numbers and reasons in German; a good one is checked, then stored', async () => {
  await page.locator('.table-tools').getByRole('button', { name: 'Importieren' }).click()
  const importer = dialog(page, 'Flaschen importieren')
  await importer.waitFor()
  const importButton = importer.getByRole('button', { name: 'Importieren' })

  await importer.locator('#import-file').setInputFiles(importFile('zwölf', '2028-13'))
  await waitForText(importer.locator('.import-refused'), 'Die Datei wird abgelehnt, nichts wurde gespeichert:')
  const refused = (await importer.locator('.import-lines li').allTextContents()).map(fold)
  assert.deepEqual(refused, [
    'Zeile 2: Hydro fällig: „2028-13“ ist kein Monat (JJJJ-MM, MM/JJJJ, MM.JJJJ)',
    'Zeile 3: Volumen l: „zwölf“ ist keine Zahl',
  ])
  assert.equal(await importButton.isDisabled(), true)
  assert.equal((await station.server.api('/api/cylinders?q=IMP-')).total, 0)

  await importer.locator('#import-file').setInputFiles(importFile('12,2'))
  await waitForText(importer.locator('.import-checked'), 'Geprüft, noch nicht gespeichert: 2 neu, 0 geändert, 0 unverändert')
  assert.equal((await station.server.api('/api/cylinders?q=IMP-')).total, 0, 'the dry run stores nothing')

  await importButton.click()
  await waitForText(importer.locator('.import-done'), '✓ Gespeichert: 2 neu, 0 geändert, 0 unverändert')
  const { items } = await station.server.api('/api/cylinders?q=IMP-')
  assert.deepEqual(
    items.map(({ serial, owner, capacity, material, notes }) => [serial, owner, capacity, material, notes]),
    [
      ['IMP-1', 'Ida Import', 10, 'steel', ''],
      ['IMP-2', 'Ole Import', 12.2, 'aluminium', 'Ventil neu'],
    ],
  )
  await importer.locator('.modal-footer').getByRole('button', { name: 'Schließen' }).click()
  await importer.waitFor({ state: 'detached' })
  await waitForValue(
    async () => (await page.locator('.cylinder-register tbody tr .cylinder-serial').allTextContents()).map(fold),
    [SERIAL, 'IMP-1', 'IMP-2'],
    { what: 'the serials in the register' },
  )
})

test('on a phone-sized screen the register and its editor do not scroll sideways', async () => {
  await page.setViewportSize({ width: 360, height: 740 })
  const widths = () =>
    page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth])
  const [scrollWidth, clientWidth] = await widths()
  assert.ok(scrollWidth <= clientWidth, `the register is ${scrollWidth} px wide on a ${clientWidth} px screen`)

  await registerRow().getByRole('button', { name: 'Bearbeiten' }).click()
  const editor = dialog(page, 'Flasche bearbeiten')
  await editor.waitFor()
  const box = await editor.boundingBox()
  assert.ok(box.x >= 0 && box.x + box.width <= 360, `the editor spans ${box.x} to ${box.x + box.width} px`)
  const save = editor.getByRole('button', { name: 'Speichern' })
  await save.scrollIntoViewIfNeeded()
  const button = await save.boundingBox()
  assert.ok(button.x >= 0 && button.x + button.width <= 360, 'the save button is on screen')
  await page.keyboard.press('Escape')
  await editor.waitFor({ state: 'detached' })
})
