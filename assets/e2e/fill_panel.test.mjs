// The page at the fill panel on a laptop (1280 × 800), a tablet held upright (800 × 1280,
// touch) and a phone (360 × 740, touch), in German and in English: every view and dialog a
// blender uses, opened on a log that holds what makes a page overflow (the longest names the
// program takes, a cylinder with stop findings, a signed and corrected entry). On each: no
// sideways scrolling, controls a finger can hit, the dialog's main button on screen as it
// opens, Tab kept inside the dialog, and no serious or critical finding of axe-core.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { nitroxLine } from './support/analyzer.mjs'
import { accessibilityViolations, focusEscapes, offScreen, sidewaysScrolling, smallTargets } from './support/layout.mjs'
import { Station } from './support/station.mjs'

const SIZES = [
  { name: 'laptop 1280 × 800', viewport: { width: 1280, height: 800 }, touch: false },
  { name: 'tablet 800 × 1280, touch', viewport: { width: 800, height: 1280 }, touch: true },
  { name: 'phone 360 × 740, touch', viewport: { width: 360, height: 740 }, touch: true },
]

// The longest names the program takes (40 bytes each), in long words that wrap badly.
const CUSTOMER = 'Tauchsportgemeinschaft Unterwasserwelten'
const DIVER = 'Hans-Joachim Obermeier-Wettersteinberger'
const STOP_SERIAL = 'AB-0815'

const WORDS = {
  de: {
    station: 'Füllstation',
    cylinders: 'Flaschen',
    saveReading: 'Messung speichern',
    cylinder: 'Flasche',
    saveAnyway: 'Trotzdem speichern',
    save: 'Speichern',
    edit: 'Bearbeiten',
    sign: 'Unterschreiben',
    confirm: 'Bestätigen',
    import: 'Importieren',
    importRefused: 'Die Datei wird abgelehnt',
    rules: 'Prüfregeln',
    export: 'Exportieren',
    download: 'Herunterladen',
    settings: 'Einstellungen',
    oxygen: '50,0',
  },
  en: {
    station: 'Fill station',
    cylinders: 'Cylinders',
    saveReading: 'Save measurement',
    cylinder: 'Cylinder',
    saveAnyway: 'Save anyway',
    save: 'Save',
    edit: 'Edit',
    sign: 'Sign',
    confirm: 'Confirm',
    import: 'Import',
    importRefused: 'The file is refused',
    rules: 'Test rules',
    export: 'Export',
    download: 'Download',
    settings: 'Settings',
    oxygen: '50.0',
  },
}

const pad = (n) => String(n).padStart(2, '0')
// The month `offset` months from this one, as the register writes it (YYYY-MM, UTC).
function month(offset) {
  const now = new Date()
  const index = now.getUTCFullYear() * 12 + now.getUTCMonth() + offset
  return `${Math.floor(index / 12)}-${pad((index % 12) + 1)}`
}

// A register with a cylinder whose inspection is overdue (its change in the trail) and one in
// test; five fills, the newest two on the overdue cylinder for the long-named customer: one
// at 50 % and 240 bar (three stop findings), one signed by the long-named diver and corrected
// afterwards.
async function addFixture(server) {
  const cylinder = (fields) => ({
    capacity: 12,
    workingPressure: 232,
    material: 'steel',
    hydroDue: month(24),
    inspectionDue: month(6),
    ...fields,
  })
  await server.api('/api/cylinders', { method: 'POST', body: cylinder({ serial: 'OK-4711', owner: 'Erika Taucher' }) })
  await server.api('/api/cylinders', { method: 'POST', body: cylinder({ serial: STOP_SERIAL, owner: CUSTOMER }) })
  const [stopCylinder] = (await server.api(`/api/cylinders?q=${STOP_SERIAL}`)).items
  const [inTest] = (await server.api('/api/cylinders?q=OK-4711')).items
  await server.api('/api/cylinders', { method: 'PUT', body: { ...stopCylinder, inspectionDue: month(-1) } })

  const now = Math.floor(Date.now() / 1000)
  const fills = [
    { oxygen: 32, tankPressure: 200, customer: 'Erika Taucher', cylinderId: inTest.id },
    { oxygen: 28, tankPressure: 210, customer: 'Peter Schmidt' },
    { oxygen: 30, tankPressure: 220, customer: 'Laura Hoffmann' },
    { oxygen: 50, tankPressure: 240, customer: CUSTOMER, cylinderId: stopCylinder.id },
    { oxygen: 32, tankPressure: 200, customer: CUSTOMER, cylinderId: stopCylinder.id },
  ]
  for (const [i, fill] of fills.entries()) {
    const { mod } = await server.api('/api/mod', { method: 'POST', body: { oxygen: fill.oxygen, helium: 0 } })
    await server.api('/api/measurements', {
      method: 'POST',
      body: { timestamp: now - 600 + i * 60, helium: 0, temperature: 21, pressure: 1013.2, mod, blender: 'Anna Blender', ...fill },
    })
  }

  const [newest] = (await server.api('/api/measurements?limit=1')).items
  const zigzag = Array.from({ length: 20 }, (_, i) => [30 + i * 25, i % 2 ? 60 : 140])
  await server.api('/api/measurements/signature', {
    method: 'POST',
    body: { id: newest.id, name: DIVER, certification: 'PADI 1234567-AOWD', width: 600, height: 200, strokes: [zigzag] },
  })
  await server.api('/api/measurements', { method: 'PUT', body: { ...newest, tankPressure: 230 } })
}

const CSV_WITH_BAD_LINES = [
  'Seriennummer;Eigentümer;Volumen l;Betriebsdruck bar;Material;Hydro fällig;Prüfung fällig;Sauerstoffrein seit;Notizen',
  `IMP-1;${CUSTOMER};zwölf;300;Stahl;${month(30)};${month(20)};;`,
  `IMP-2;Ole Import;10;232;Stahl;2028-13;${month(20)};;`,
  `IMP-3;Ida Import;10;232;Holz;${month(30)};${month(20)};;`,
  '',
].join('\r\n')

// Every view and dialog, each opened from the page as a blender would. A view without a
// dialog names no main button.
const VIEWS = [
  { name: 'the fill station', view: 'station', reading: true },
  {
    name: 'the save dialog with a stop finding',
    view: 'station',
    reading: true,
    main: 'saveAnyway',
    async open(page, words) {
      await page.getByRole('button', { name: words.saveReading, exact: true }).click()
      const picker = page.getByRole('dialog').getByRole('combobox', { name: words.cylinder, exact: true })
      await picker.pressSequentially(STOP_SERIAL.toLowerCase())
      await page.getByRole('option', { name: new RegExp(STOP_SERIAL) }).waitFor()
      await picker.press('ArrowDown')
      await picker.press('Enter')
    },
  },
  {
    name: 'the correction dialog of a signed entry',
    view: 'station',
    main: 'save',
    async open(page, words) {
      await page.locator('.blender-log').getByRole('button', { name: words.edit, exact: true }).first().click()
    },
    // Its corrections are loaded once it is open.
    ready: (dialog) => dialog.getByText(/200 → 230/).waitFor(),
  },
  {
    name: 'the sign dialog',
    view: 'station',
    main: 'confirm',
    async open(page, words) {
      await page.locator('.blender-log').getByRole('button', { name: words.sign, exact: true }).first().click()
    },
  },
  { name: 'the register', view: 'cylinders' },
  {
    name: "the register's editor",
    view: 'cylinders',
    main: 'save',
    async open(page, words) {
      await page.locator('.cylinder-register').getByRole('button', { name: words.edit, exact: true }).first().click()
    },
    // The cylinder's changes are loaded once it is open.
    ready: (dialog) => dialog.getByText(/→/).first().waitFor(),
  },
  {
    name: "the register's import with refused lines",
    view: 'cylinders',
    main: 'import',
    async open(page, words) {
      await page.locator('.cylinder-register').getByRole('button', { name: words.import, exact: true }).click()
      await page
        .getByRole('dialog')
        .locator('input[type="file"]')
        .setInputFiles({ name: 'flaschen.csv', mimeType: 'text/csv', buffer: Buffer.from(CSV_WITH_BAD_LINES) })
    },
    ready: (dialog, words) => dialog.getByText(words.importRefused).waitFor(),
  },
  {
    name: "the register's rules",
    view: 'cylinders',
    main: 'save',
    async open(page, words) {
      await page.locator('.cylinder-register').getByRole('button', { name: words.rules, exact: true }).click()
    },
  },
  {
    name: 'the export',
    view: 'station',
    main: 'download',
    async open(page, words) {
      await page.locator('.blender-log').getByRole('button', { name: words.export, exact: true }).click()
    },
  },
  {
    name: 'the settings',
    view: 'station',
    main: 'save',
    async open(page, words) {
      await page.getByRole('banner').getByRole('button', { name: words.settings, exact: true }).click()
    },
  },
]

for (const size of SIZES) {
  describe(size.name, () => {
    let station
    let page
    let language

    before(async () => {
      station = await Station.open({ analyzer: true, viewport: size.viewport, mobile: size.touch })
      await addFixture(station.server)
      page = await station.openPage()
      language = 'de'
      // The touch sizes are what a coarse pointer gets: the emulation must say so.
      assert.equal(await page.evaluate(() => matchMedia('(pointer: coarse)').matches), size.touch)
    })

    after(async () => {
      await station?.close()
    })

    async function showLanguage(wanted) {
      if (language === wanted) return
      await station.server.updateSettings({ language: wanted })
      await page.reload()
      await page.waitForFunction((lang) => document.documentElement.lang === lang, wanted)
      language = wanted
    }

    // Closes what a test left open and shows the view.
    async function showView(view, words) {
      const open = page.getByRole('dialog')
      if ((await open.count()) > 0) {
        await page.keyboard.press('Escape')
        await open.first().waitFor({ state: 'detached' })
      }
      await page
        .getByRole('navigation')
        .getByRole('button', { name: words[view], exact: true })
        .click()
    }

    for (const lang of ['de', 'en']) {
      for (const shown of VIEWS) {
        test(`${lang}: ${shown.name}`, async () => {
          const words = WORDS[lang]
          await showLanguage(lang)
          await showView(shown.view, words)
          if (shown.reading) {
            await station.analyzer.sendUntilShown(
              nitroxLine(50),
              page.locator('.sample-item .sample-value').first().filter({ hasText: words.oxygen }),
            )
          }
          if (shown.view === 'cylinders') await page.locator('.cylinder-register').getByText(STOP_SERIAL).first().waitFor()
          else await page.locator('.blender-log').getByText(CUSTOMER).first().waitFor()

          let dialog = null
          let main = null
          if (shown.open) {
            await shown.open(page, words)
            const button = { name: words[shown.main], exact: true }
            dialog = page.getByRole('dialog').filter({ has: page.getByRole('button', button) })
            main = dialog.getByRole('button', button)
            await dialog.waitFor()
            await shown.ready?.(dialog, words)
          }

          const problems = []
          const note = (what, found) => {
            if (found.length > 0) problems.push(`${what}:\n    ${found.join('\n    ')}`)
          }
          note('sideways scrolling', await sidewaysScrolling(page))
          if (size.touch) note('controls smaller than 44 × 44 px', await smallTargets(dialog ?? page.locator('body')))
          if (dialog) note('the main button is not on screen', await offScreen(page, main))
          note('axe-core, serious and critical', await accessibilityViolations(page))
          if (dialog) note('Tab leaves the dialog', await focusEscapes(page, dialog))
          assert.ok(problems.length === 0, `${size.name}, ${lang}, ${shown.name}:\n  ${problems.join('\n  ')}`)
        })
      }
    }
  })
}
