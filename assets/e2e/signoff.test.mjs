// The diver's sign-off on a touch screen: a fill saved from the live reading is signed with
// a finger straight from the save dialog, the log shows who signed it, a correction after
// the signature is marked in the log and listed in the edit dialog, and the log downloads
// as a PDF that names the diver. The tests run in order, each going on from where the one
// before left the page.
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { readFile } from 'node:fs/promises'
import { after, before, test } from 'node:test'
import { promisify } from 'node:util'
import { nitroxLine } from './support/analyzer.mjs'
import { dialog, logRow } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { waitForText, waitForValue } from './support/wait.mjs'

const TABLET = { width: 800, height: 1280 }
const PHONE = { width: 360, height: 740 }
const CUSTOMER = 'Erika Müller'
const READ_AT = new Date()

const pad = (n) => String(n).padStart(2, '0')
// "17.12.2026 14:05", as the page writes a moment in running text (in UTC here).
const germanMinute = (when) =>
  `${pad(when.getUTCDate())}.${pad(when.getUTCMonth() + 1)}.${when.getUTCFullYear()} ` +
  `${pad(when.getUTCHours())}:${pad(when.getUTCMinutes())}`
const isoDay = (when) => `${when.getUTCFullYear()}-${pad(when.getUTCMonth() + 1)}-${pad(when.getUTCDate())}`
const fold = (text) => text.replace(/\s+/g, ' ').trim()

let station
let page
let mod

before(async () => {
  station = await Station.open({ analyzer: true, viewport: TABLET, mobile: true })
  ;({ mod } = await station.server.api('/api/mod', { method: 'POST', body: { oxygen: 32, helium: 0 } }))
  page = await station.openPage()
})

after(async () => {
  await station?.close()
})

// One finger drawn through the points (fractions of the element's box) as the touch screen
// reports it: the browser makes the pointer events of a touch from these.
async function drawWithFinger(locator, points) {
  await locator.scrollIntoViewIfNeeded()
  const box = await locator.boundingBox()
  const at = ([x, y]) => ({ x: box.x + x * box.width, y: box.y + y * box.height, id: 1 })
  const touch = await page.context().newCDPSession(page)
  try {
    await touch.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(points[0])] })
    for (const point of points.slice(1)) {
      await touch.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(point)] })
    }
    await touch.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] })
  } finally {
    await touch.detach()
  }
}

// A signature's zigzag across the middle of the field, and a stroke from its top down to its
// foot (which would scroll a dialog scrolled down back up).
const ZIGZAG = Array.from({ length: 25 }, (_, i) => [0.1 + i * 0.03, i % 2 ? 0.35 : 0.65])
const DOWNWARDS = Array.from({ length: 9 }, (_, i) => [0.5, 0.1 + i * 0.1])

const fillRow = () => logRow(page, CUSTOMER)
const signDialog = () => dialog(page, 'Unterschrift des Tauchers')

test('a fill saved from the live reading offers the diver signature at once', async () => {
  await station.analyzer.sendUntilShown(
    nitroxLine(32, READ_AT),
    page.locator('.sample-item .sample-value').first().filter({ hasText: '32,0' }),
  )
  await page.getByRole('button', { name: 'Messung speichern' }).click()
  const save = dialog(page, 'Messung speichern')
  await save.waitFor()
  await save.locator('#tankPressure').fill('200')
  await save.locator('#blender').fill('Anna Blender')
  await save.locator('#customer').fill(CUSTOMER)
  await save.getByRole('button', { name: 'Speichern', exact: true }).click()

  const saved = dialog(page, 'Messung gespeichert')
  await saved.getByRole('button', { name: 'Jetzt vom Taucher unterschreiben lassen' }).click()
  await saved.waitFor({ state: 'detached' })

  const sign = signDialog()
  await sign.waitFor()
  assert.equal(
    fold(await sign.locator('.sign-statement').innerText()),
    `Ich habe das Gas in meiner Flasche selbst analysiert: 32,0 % O₂, 0,0 % He, MOD ${mod} m, 200 bar, ${germanMinute(READ_AT)}`,
  )
  // The customer need not be the diver: the name is offered with one tap, not filled in.
  const name = sign.getByLabel('Name des Tauchers')
  assert.equal(await name.inputValue(), '')
  await sign.getByRole('button', { name: `Kundenname übernehmen: ${CUSTOMER}` }).tap()
  assert.equal(await name.inputValue(), CUSTOMER)
  assert.equal(await sign.getByRole('button', { name: 'Bestätigen' }).isDisabled(), true)
})

test('the diver signs with a finger; the log shows ✓ and the name, and the signature from the keyboard', async () => {
  const sign = signDialog()
  await sign.getByLabel('Brevetnummer').fill('PADI 1234')
  const field = sign.getByRole('img', { name: 'Unterschrift' })
  const confirm = sign.getByRole('button', { name: 'Bestätigen' })
  await drawWithFinger(field, ZIGZAG)
  assert.equal(await confirm.isEnabled(), true)

  // Clear takes the line away; the diver signs again.
  await sign.getByRole('button', { name: 'Löschen' }).click()
  assert.equal(await confirm.isDisabled(), true)
  await drawWithFinger(field, ZIGZAG)
  await confirm.click()
  await sign.waitFor({ state: 'detached' })

  const toggle = fillRow().getByRole('button', { name: `Unterschrieben von ${CUSTOMER}` })
  await waitForText(toggle, `✓ Unterschrieben von ${CUSTOMER}`)
  await toggle.focus()
  await page.keyboard.press('Enter')
  const image = fillRow().getByRole('img', { name: `Unterschrift von ${CUSTOMER}` })
  // Loaded under the page's Content-Security-Policy.
  await waitForValue(() => image.evaluate((img) => img.complete && img.naturalWidth > 0), true, {
    what: 'the signature image to load',
  })
  await page.keyboard.press('Escape')
  await image.waitFor({ state: 'detached' })

  const { items } = await station.server.api('/api/measurements?with=signature')
  assert.equal(items.length, 1)
  assert.equal(items[0].signature.name, CUSTOMER)
  assert.equal(items[0].signature.changedAfter, false)
  const svg = await fetch(`${station.server.url}/api/measurements/signature?id=${items[0].id}`)
  assert.equal(svg.status, 200)
  assert.match(svg.headers.get('content-type'), /^image\/svg\+xml/)
})

test('a correction after signing is announced, marked in the log and listed above the buttons', async () => {
  await fillRow().getByRole('button', { name: 'Bearbeiten' }).click()
  const edit = dialog(page, 'Eintrag korrigieren')
  await edit.waitFor()
  assert.equal(
    fold(await edit.locator('.signed-notice').innerText()),
    'Dieser Eintrag ist unterschrieben. Die Änderung wird als nach der Unterschrift gemacht angezeigt.',
  )
  await edit.locator('#tankPressure').fill('230')
  const correctedAt = new Date()
  await edit.getByRole('button', { name: 'Speichern', exact: true }).click()
  await edit.waitFor({ state: 'detached' })

  await waitForText(fillRow().locator('.changed-after'), 'nach Unterschrift geändert')

  await fillRow().getByRole('button', { name: 'Bearbeiten' }).click()
  await edit.waitFor()
  const revisions = edit.locator('.revisions li')
  await revisions.first().waitFor()
  const [listBox, footerBox] = await Promise.all([edit.locator('.revisions').boundingBox(), edit.locator('.modal-footer').boundingBox()])
  assert.ok(listBox.y + listBox.height <= footerBox.y, 'the corrections stand above the buttons')
  const lines = (await revisions.allInnerTexts()).map(fold)
  assert.equal(lines.length, 1)
  // The line's minute is that of the correction, which may have turned over meanwhile.
  const minutes = [correctedAt, new Date()].map(germanMinute)
  assert.ok(
    minutes.some((minute) => lines[0] === `${minute} – Flaschendruck 200 → 230 bar, von 127.0.0.1`),
    `the revision reads "${lines[0]}"`,
  )
  await page.keyboard.press('Escape')
  await edit.waitFor({ state: 'detached' })
})

test('the log downloads as a PDF that names the diver', async () => {
  await page.getByRole('button', { name: 'Exportieren' }).click()
  const exporter = dialog(page, 'Füllbuch exportieren')
  await exporter.waitFor()
  await exporter.getByLabel('PDF zum Ausdrucken, mit den Unterschriften').check()
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    exporter.getByRole('button', { name: 'Herunterladen' }).click(),
  ])
  await exporter.waitFor({ state: 'detached' })

  const today = new Date()
  const firstOfMonth = new Date(Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), 1))
  assert.equal(download.suggestedFilename(), `fillbook_${isoDay(firstOfMonth)}_${isoDay(today)}.pdf`)
  assert.match(download.url(), /\/api\/measurements\/report\?from=\d{4}-\d{2}-01&to=\d{4}-\d{2}-\d{2}$/)
  const answer = await fetch(download.url())
  assert.equal(answer.status, 200)
  assert.match(answer.headers.get('content-type'), /^application\/pdf/)

  const file = await download.path()
  assert.equal((await readFile(file)).subarray(0, 5).toString('latin1'), '%PDF-')
  const { stdout } = await promisify(execFile)('pdftotext', ['-layout', file, '-'])
  assert.ok(stdout.includes(CUSTOMER), `the PDF's text names ${CUSTOMER}:\n${stdout}`)
})

test('on a phone a tap shows the signature; the sign dialog fits the screen and a swipe on its field draws', async () => {
  await page.setViewportSize(PHONE)
  const assertWithinWidth = async (locator) => {
    await locator.scrollIntoViewIfNeeded()
    const { x, width } = await locator.boundingBox()
    assert.ok(x >= 0 && x + width <= PHONE.width, `${locator} spans ${Math.round(x)} to ${Math.round(x + width)} px`)
  }

  const toggle = fillRow().getByRole('button', { name: `Unterschrieben von ${CUSTOMER}` })
  await toggle.tap()
  const popover = fillRow().locator('.signature-popover')
  await popover.getByRole('img', { name: `Unterschrift von ${CUSTOMER}` }).waitFor()
  const { x, width } = await popover.boundingBox()
  assert.ok(x >= 0 && x + width <= PHONE.width, `the signature spans ${Math.round(x)} to ${Math.round(x + width)} px`)
  await toggle.tap()
  await popover.waitFor({ state: 'detached' })

  const reading = { timestamp: Math.floor(READ_AT.getTime() / 1000), oxygen: 32, helium: 0, temperature: 21, pressure: 1013.2 }
  await station.server.api('/api/measurements', {
    method: 'POST',
    body: { ...reading, tankPressure: 200, mod, blender: 'Anna Blender', customer: 'Ole Phone' },
  })
  await logRow(page, 'Ole Phone').getByRole('button', { name: 'Unterschreiben' }).tap()
  const sign = signDialog()
  await sign.waitFor()
  // The dialog's main button is in sight before anything scrolls.
  const { y: confirmTop, height: confirmHeight } = await sign.getByRole('button', { name: 'Bestätigen' }).boundingBox()
  assert.ok(confirmTop >= 0 && confirmTop + confirmHeight <= PHONE.height, `Bestätigen lies at ${Math.round(confirmTop)} px`)
  const [scrollWidth, clientWidth] = await page.evaluate(() => [
    document.documentElement.scrollWidth,
    document.documentElement.clientWidth,
  ])
  assert.ok(scrollWidth <= clientWidth, `the page is ${scrollWidth} px wide on a ${clientWidth} px screen`)
  const field = sign.getByRole('img', { name: 'Unterschrift' })
  const confirm = sign.getByRole('button', { name: 'Bestätigen' })
  for (const part of [sign, confirm, field]) await assertWithinWidth(part)

  // The dialog's form is taller than the screen, yet a swipe on the field draws instead of scrolling it.
  const scrolled = () =>
    sign.locator('.modal-body').evaluate((body) => [body.scrollTop, body.scrollHeight > body.clientHeight])
  const [before, scrollable] = await scrolled()
  assert.ok(scrollable && before > 0, 'the dialog is scrolled down to the field')
  await drawWithFinger(field, DOWNWARDS)
  assert.deepEqual(await scrolled(), [before, true])
  assert.equal(await confirm.isEnabled(), true)
  await page.keyboard.press('Escape')
  await sign.waitFor({ state: 'detached' })
})
