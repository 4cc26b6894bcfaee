// A cylinder's trail in the page: a fill made on a cylinder, then the cylinder renamed and its
// hydro month moved in the editor; the editor lists that change, the cylinder's fills say the
// serial the fill was made under, and a new cylinder whose serial is the same one written
// otherwise is refused with the serial as registered. The tests run in order, each going on
// from where the one before left the register.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { dialog } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { waitForText, waitForValue } from './support/wait.mjs'

const TYPED = 'zr 4711'
const RENAMED = 'ZR-4711'

const pad = (n) => String(n).padStart(2, '0')
const fold = (text) => text.replace(/\s+/g, ' ').trim()

// The month `offset` months from this one (YYYY-MM); the program and the browser run in UTC.
function month(offset) {
  const now = new Date()
  const index = now.getUTCFullYear() * 12 + now.getUTCMonth() + offset
  return `${Math.floor(index / 12)}-${pad((index % 12) + 1)}`
}
const stamp = (yearMonth) => `${yearMonth.slice(5)}/${yearMonth.slice(0, 4)}`
const germanMinute = (when) =>
  `${pad(when.getUTCDate())}.${pad(when.getUTCMonth() + 1)}.${when.getUTCFullYear()} ` +
  `${pad(when.getUTCHours())}:${pad(when.getUTCMinutes())}`

const CYLINDER = {
  serial: TYPED,
  owner: 'Erika Taucher',
  capacity: 12,
  workingPressure: 232,
  material: 'steel',
  hydroDue: month(24),
  inspectionDue: month(12),
  oxygenCleanSince: '',
  notes: '',
  retired: false,
}

let station
let page

before(async () => {
  station = await Station.open()
  const { id } = await station.server.api('/api/cylinders', { method: 'POST', body: CYLINDER })
  await station.server.api('/api/measurements', {
    method: 'POST',
    body: {
      timestamp: Math.floor(Date.now() / 1000),
      oxygen: 32,
      helium: 0,
      temperature: 21.5,
      pressure: 1013,
      tankPressure: 200,
      mod: 33,
      blender: 'Anna',
      customer: CYLINDER.owner,
      cylinderId: id,
    },
  })
  page = await station.openPage()
  await page.getByRole('navigation').getByRole('button', { name: 'Flaschen', exact: true }).click()
})

after(async () => {
  await station?.close()
})

const registerRow = (serial) =>
  page.locator('.cylinder-register tbody tr').filter({ has: page.locator('.cylinder-serial', { hasText: serial }) })

async function openEditor(serial) {
  await registerRow(serial).getByRole('button', { name: 'Bearbeiten' }).click()
  const editor = dialog(page, 'Flasche bearbeiten')
  await editor.waitFor()
  return editor
}

test('a cylinder renamed in the editor lists the change under its form the next time', async () => {
  let editor = await openEditor(TYPED)
  await editor.locator('#cylinder-serial').fill(RENAMED)
  await editor.locator('#cylinder-hydro-due').fill(month(60))
  const changedAt = new Date()
  await editor.getByRole('button', { name: 'Speichern' }).click()
  await editor.waitFor({ state: 'detached' })

  editor = await openEditor(RENAMED)
  const lines = editor.locator('.revisions li')
  await lines.first().waitFor()
  assert.equal(fold(await editor.locator('.revisions h3').textContent()), 'Änderungen')
  const shown = (await lines.allInnerTexts()).map(fold)
  assert.equal(shown.length, 1)
  // The line's minute is that of the change, which may have turned over meanwhile.
  const change = `Seriennummer ${TYPED} → ${RENAMED}; Hydro fällig ${stamp(month(24))} → ${stamp(month(60))}, von 127.0.0.1`
  assert.ok(
    [changedAt, new Date()].some((when) => shown[0] === `${germanMinute(when)} – ${change}`),
    `the change reads "${shown[0]}"`,
  )
  await page.keyboard.press('Escape')
  await editor.waitFor({ state: 'detached' })
})

test("the cylinder's fills say the serial the fill was made under", async () => {
  await registerRow(RENAMED).getByRole('button', { name: 'Füllungen' }).click()
  const fills = dialog(page, `Füllungen der Flasche ${RENAMED}`)
  await fills.waitFor()
  await waitForValue(
    async () => (await fills.locator('tbody tr .filled-as').allTextContents()).map(fold),
    [`gefüllt als ${TYPED}`],
    { what: 'the serial of the fill' },
  )
  const { items } = await station.server.api('/api/measurements?with=cylinder')
  assert.equal(items[0].cylinder.serial, TYPED)
  await page.keyboard.press('Escape')
  await fills.waitFor({ state: 'detached' })
})

test('a new cylinder with the serial written otherwise is refused with the serial as registered', async () => {
  await page.locator('.table-tools').getByRole('button', { name: 'Neue Flasche' }).click()
  const editor = dialog(page, 'Neue Flasche')
  await editor.waitFor()
  await editor.locator('#cylinder-serial').fill('ＺＲ ４７１１')
  await editor.locator('#cylinder-capacity').fill('10')
  await editor.locator('#cylinder-working-pressure').fill('300')
  await editor.locator('#cylinder-hydro-due').fill(month(30))
  await editor.locator('#cylinder-inspection-due').fill(month(20))
  await editor.getByRole('button', { name: 'Speichern' }).click()
  await waitForText(
    editor.locator('.field-error'),
    `Eine Flasche mit dieser Seriennummer gibt es schon: ${RENAMED}`,
  )
  assert.equal((await station.server.api('/api/cylinders?limit=10&offset=0')).total, 1)
  await page.keyboard.press('Escape')
  await editor.waitFor({ state: 'detached' })
})
