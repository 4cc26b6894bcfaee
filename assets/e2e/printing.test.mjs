// Choosing a printer in the settings dialog enables printing, and a label printed from
// the blender's log reaches CUPS (stand-in tools on the program's PATH) as a PDF. The
// tests run in order, each going on from where the one before left the page.
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { readFile } from 'node:fs/promises'
import { after, before, test } from 'node:test'
import { promisify } from 'node:util'
import { PRINTER, recordedCalls, waitForCall } from './support/cups.mjs'
import { dialog, logRow } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { until, waitForText, waitForValue } from './support/wait.mjs'

const ENTRY = {
  timestamp: Date.UTC(2024, 4, 1, 12, 34, 56) / 1000,
  oxygen: 32.4,
  helium: 0,
  temperature: 23.4,
  pressure: 1013,
  tankPressure: 232,
  mod: 33,
  blender: 'Anna Taucher',
  customer: 'Tauchclub Nord',
}

let station
let page

before(async () => {
  station = await Station.open({ cups: true })
  await station.server.api('/api/measurements', { method: 'POST', body: ENTRY })
  page = await station.openPage()
  await logRow(page, ENTRY.customer).waitFor()
})

after(async () => {
  await station?.close()
})

const row = () => logRow(page, ENTRY.customer)

test('without a printer every print button is disabled, while editing stays possible', async () => {
  assert.equal(await row().getByRole('button', { name: 'Label Drucken' }).isDisabled(), true)
  assert.equal(await row().getByRole('button', { name: 'Bearbeiten' }).isEnabled(), true)
})

test('choosing a printer and a label size in the settings enables printing', async () => {
  await page.getByRole('button', { name: 'Einstellungen' }).click()
  const settings = dialog(page, 'Einstellungen')
  await waitForText(settings.getByRole('status'), 'Verbunden')
  const { version } = await station.server.api('/api/version')
  assert.ok((await settings.innerText()).includes(`Aktuelle Version: ${version}.`), 'the version is shown')

  // The printers come from lpstat; the empty entry stands for no printer.
  const printer = settings.locator('#printer')
  const printers = async () => (await printer.locator('option').allTextContents()).map((text) => text.trim())
  await waitForValue(printers, ['Kein Drucker', PRINTER], { what: 'the printers offered' })
  await printer.selectOption(PRINTER)
  await settings.locator('#labelWidth').fill('62')
  await settings.locator('#labelHeight').fill('100')
  await settings.getByRole('button', { name: 'Speichern' }).click()
  await settings.waitFor({ state: 'detached' })

  await until(() => row().getByRole('button', { name: 'Label Drucken' }).isEnabled(), {
    what: 'the print button to be enabled',
  })
  const saved = await station.server.api('/api/settings')
  assert.deepEqual([saved.printer, saved.labelWidth, saved.labelHeight], [PRINTER, 62, 100])
})

// The preview's image as the page shows it (its blob: address and size on screen) and
// the SVG the server makes of the page's last preview request, which the page shows.
// (The page's Content-Security-Policy lets images, not scripts, read blob: addresses.)
async function previewImage(print, asked) {
  const img = print.locator('.label-preview img')
  await img.waitFor()
  const shown = await img.evaluate(async (element) => {
    await element.decode()
    return { src: element.src, width: element.naturalWidth, height: element.naturalHeight }
  })
  const answer = await fetch(`${station.server.url}/api/measurements/print/preview`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: asked.at(-1),
  })
  assert.equal(answer.headers.get('content-type'), 'image/svg+xml; charset=utf-8')
  return { ...shown, svg: await answer.text() }
}

test('the print dialog previews the label and follows the template', async () => {
  await row().getByRole('button', { name: 'Label Drucken' }).click()
  const asked = []
  page.on('request', (request) => {
    if (request.url().endsWith('/api/measurements/print/preview')) asked.push(request.postData())
  })
  const print = dialog(page, 'Messung ausdrucken')
  await print.waitFor()

  // The blender label on the 62 × 100 mm label: upright, with the mix and the MOD.
  const blender = await previewImage(print, asked)
  assert.match(blender.src, /^blob:/)
  assert.match(blender.svg, /^<svg [^>]*width="62mm" height="100mm"/)
  assert.ok(blender.svg.includes('>32 / 0</text>') && blender.svg.includes('>MOD</text>'), blender.svg)
  // Loaded under the page's Content-Security-Policy, at the label's proportions.
  assert.ok(Math.abs(blender.width / blender.height - 0.62) < 0.01, `${blender.width} x ${blender.height}`)

  await print.locator('#template').selectOption({ label: 'Tanketikett - Besitzer' })
  const owner = await until(
    async () => {
      const shown = await previewImage(print, asked)
      return shown.src !== blender.src && shown
    },
    { what: 'the preview of the owner label' },
  )
  assert.match(owner.svg, /^<svg [^>]*width="100mm" height="62mm"/)
  assert.ok(owner.svg.includes(`>${ENTRY.customer}</text>`), owner.svg)
  assert.ok(Math.abs(owner.width / owner.height - 100 / 62) < 0.02, `${owner.width} x ${owner.height}`)

  // While a field is invalid, a placeholder stands in for the label.
  await print.locator('#customer').fill('')
  await print.locator('.label-preview-placeholder').waitFor()
  assert.equal(await print.locator('.label-preview img').count(), 0)

  await print.getByRole('button', { name: 'Abbrechen' }).click()
  await print.waitFor({ state: 'detached' })
  // Previewing printed nothing.
  assert.deepEqual(await recordedCalls(station.cups.calls, 'lp'), [])
})

test('printing an owner label hands the PDF with the name typed in the dialog to lp', async () => {
  await row().getByRole('button', { name: 'Label Drucken' }).click()
  const print = dialog(page, 'Messung ausdrucken')
  await print.waitFor()
  // The blender label is the first choice, with the mix rounded to whole percent.
  assert.equal(await print.locator('#template').inputValue(), 'analyze_label')
  assert.equal(await print.locator('#oxygen').inputValue(), '32')

  await print.locator('#template').selectOption({ label: 'Tanketikett - Besitzer' })
  assert.equal(await print.locator('#oxygen').count(), 0, 'the owner label shows only the customer')
  await print.locator('#customer').fill('Jörg Müller')
  await print.getByRole('button', { name: 'Druck' }).click()
  await print.waitFor({ state: 'detached' })

  const lp = await waitForCall(station.cups.calls, 'lp')
  assert.deepEqual(lp.args.slice(0, -1), [
    '-d', PRINTER, '-o', 'media=Custom.62x100mm', '-o', 'landscape', '-t', 'Tankwright Print',
  ])
  assert.match(lp.args.at(-1), /\/tankwright_print_[^/]+\.pdf$/)
  const [lpoptions] = await recordedCalls(station.cups.calls, 'lpoptions')
  assert.deepEqual(lpoptions.args, ['-d', PRINTER, '-o', 'PageSize=Custom.62x100mm'])

  const pdf = await readFile(lp.file)
  assert.equal(pdf.subarray(0, 5).toString(), '%PDF-')
  const { stdout } = await promisify(execFile)('pdftotext', [lp.file, '-'])
  assert.equal(stdout.trim(), 'Jörg Müller')

  // Printing changes nothing stored.
  const { items } = await station.server.api('/api/measurements')
  assert.equal(items[0].customer, ENTRY.customer)
})
