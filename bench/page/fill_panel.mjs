// How soon the page shows what the blender looks at, on a tablet held upright (800 × 1280,
// touch) with Chromium's CPU slowed four times (CDP Emulation.setCPUThrottlingRate): the
// program on a log of 100,000 entries (tankwright_sample_db), an analyzer on a
// pseudo-terminal writing a reading every 100 ms. Each round opens the page in a fresh
// browser context (nothing cached) and takes, in the page's own clock:
//   - the first reading on the cards, from the start of the navigation;
//   - the log's first page (its entries as the list answers them), from the same start;
//   - a page change: from the tap on "Nächste" to the entries of page 2 on screen.
// Each moment is taken at the first animation frame after the page's DOM holds it.
//   TANKWRIGHT_BIN=build/src/tankwright TANKWRIGHT_PTY_FEEDER=build/tests/frontend/tankwright_pty_feeder \
//   TANKWRIGHT_SAMPLE_DB=build/bench/tankwright_sample_db node bench/page/fill_panel.mjs [--rounds=5] [--entries=100000] [--cpu-slowdown=4]
import { execFileSync } from 'node:child_process'
import { mkdir, mkdtemp, rm } from 'node:fs/promises'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { parseArgs } from 'node:util'
import { Analyzer, nitroxLine } from '../../assets/e2e/support/analyzer.mjs'
import { TankwrightServer } from '../../assets/e2e/support/server.mjs'

const { chromium } = createRequire(join(import.meta.dirname, '..', '..', 'assets', 'package.json'))('playwright-core')

const { values: options } = parseArgs({
  options: {
    rounds: { type: 'string', default: '5' },
    entries: { type: 'string', default: '100000' },
    'cpu-slowdown': { type: 'string', default: '4' },
  },
})
const ROUNDS = Number(options.rounds)
const ENTRIES = Number(options.entries)
const SLOWDOWN = Number(options['cpu-slowdown'])
const SAMPLE_DB = process.env.TANKWRIGHT_SAMPLE_DB
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium'
const TABLET = { width: 800, height: 1280 }
const BUDGETS = { reading: 1500, firstPage: 1500, pageChange: 300 }

if (!SAMPLE_DB) throw new Error('TANKWRIGHT_SAMPLE_DB must name the tankwright_sample_db tool')

// The customers of a page of the log in the order the list answers them; the page shows
// that page once its text names them in that order.
async function customersOf(server, offset) {
  const { items } = await server.api(`/api/measurements?limit=10&offset=${offset}`)
  return items.map(({ customer }) => customer)
}

// Runs in the page before its own script: notes the moments the cards show a reading and
// the log shows each expected page (at the next animation frame), and the moment of the tap.
function watchThePage({ firstPage, secondPage }) {
  const names = [...new Set([...firstPage, ...secondPage])]
  const pattern = new RegExp(names.map((name) => name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('|'), 'g')
  const marks = {}
  window.benchMarks = marks
  const mark = (name) => {
    if (name in marks) return
    marks[name] = null
    requestAnimationFrame(() => {
      marks[name] = performance.now()
    })
  }
  const shows = (page) => {
    const log = document.querySelector('.blender-log')
    return log !== null && (log.textContent.match(pattern) ?? []).join('\n') === page.join('\n')
  }
  new MutationObserver(() => {
    const values = document.querySelectorAll('.sample-item .sample-value')
    if (!('reading' in marks) && [...values].some((value) => /\d/.test(value.textContent))) mark('reading')
    if (!('firstPage' in marks) && shows(firstPage)) mark('firstPage')
    if ('tap' in marks && shows(secondPage)) mark('secondPage')
  }).observe(document, { childList: true, subtree: true, characterData: true })
  document.addEventListener('click', () => (marks.tap ??= performance.now()), { capture: true })
}

async function round(browser, server, pages) {
  const context = await browser.newContext({ viewport: TABLET, isMobile: true, hasTouch: true, timezoneId: 'UTC' })
  try {
    const page = await context.newPage()
    const cdp = await context.newCDPSession(page)
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: SLOWDOWN })
    await page.addInitScript(watchThePage, pages)
    await page.goto(server.url)
    const marked = (names) => page.waitForFunction((wanted) => wanted.every((name) => window.benchMarks[name] > 0), names)
    await marked(['reading', 'firstPage'])
    // The page's language is applied by now; the tap is on German "Nächste".
    await page.waitForFunction(() => document.documentElement.lang === 'de')
    await page.locator('.blender-log').getByRole('button', { name: 'Nächste', exact: true }).tap()
    await marked(['tap', 'secondPage'])
    const marks = await page.evaluate(() => window.benchMarks)
    return { reading: marks.reading, firstPage: marks.firstPage, pageChange: marks.secondPage - marks.tap }
  } finally {
    await context.close()
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  const middle = Math.floor(sorted.length / 2)
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2
}

const dir = await mkdtemp(join(tmpdir(), 'tankwright-page-bench-'))
let server
let analyzer
let feeding
let browser
try {
  await mkdir(join(dir, 'db'))
  const making = performance.now()
  execFileSync(SAMPLE_DB, [join(dir, 'db'), String(ENTRIES)], { stdio: 'inherit' })
  console.log(`log of ${ENTRIES} entries made in ${Math.round(performance.now() - making)} ms`)

  server = await TankwrightServer.start({ dir })
  const device = join(dir, 'ttyANALYZER')
  analyzer = await Analyzer.plugIn(device)
  const mark = server.logMark()
  await server.updateSettings({ serialPort: device, language: 'de' })
  await server.waitForLog(`Serial reader started on ${device}`, { from: mark })
  feeding = setInterval(() => analyzer.send(nitroxLine(32)), 100)

  const pages = { firstPage: await customersOf(server, 0), secondPage: await customersOf(server, 10) }
  browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run', '--disable-background-networking'],
  })
  const results = []
  for (let i = 1; i <= ROUNDS; i += 1) {
    const result = await round(browser, server, pages)
    results.push(result)
    const shown = Object.entries(result).map(([name, ms]) => `${name} ${Math.round(ms)} ms`)
    console.log(`round ${i} of ${ROUNDS}: ${shown.join(', ')}`)
  }
  const figures = [
    ['the first reading on the cards after navigation', 'reading'],
    [`the log's first page (${ENTRIES} entries)`, 'firstPage'],
    ['a page change', 'pageChange'],
  ]
  console.log(`800 × 1280, touch, CPU throttled ${SLOWDOWN}×; median (lowest–highest) of ${ROUNDS} rounds:`)
  for (const [what, key] of figures) {
    const values = results.map((result) => result[key])
    const range = `${Math.round(Math.min(...values))}–${Math.round(Math.max(...values))}`
    console.log(`  ${what}: ${Math.round(median(values))} ms (${range}), budget ${BUDGETS[key]} ms`)
  }
} finally {
  clearInterval(feeding)
  await browser?.close()
  await analyzer?.unplug()
  await server?.stop()
  await rm(dir, { recursive: true, force: true })
}
