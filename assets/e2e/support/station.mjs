import assert from 'node:assert/strict'
import { mkdir, mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { chromium } from 'playwright-core'
import { Analyzer } from './analyzer.mjs'
import { installStandInCups } from './cups.mjs'
import { TankwrightServer } from './server.mjs'

const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium'
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  // Containers often have a tiny /dev/shm; the browser then keeps its shared memory in /tmp.
  '--disable-dev-shm-usage',
]

// One test suite's fill station: the program on a fresh database and a free port, a
// fresh browser profile, and on request an analyzer on a pseudo-terminal and stand-in
// CUPS tools, and on request a limit of open files for the program (soft and hard).
// Everything lives in one temporary directory, removed by close().
export class Station {
  static async open({ simulate = false, analyzer = false, cups = false, viewport, mobile = false, openFileLimit } = {}) {
    const station = new Station(await mkdtemp(join(tmpdir(), 'tankwright-e2e-')))
    try {
      await station.#open({ simulate, analyzer, cups, viewport, mobile, openFileLimit })
    } catch (error) {
      await station.close().catch(() => {})
      throw error
    }
    return station
  }

  pageErrors = []

  constructor(dir) {
    this.dir = dir
  }

  async #open({ simulate, analyzer, cups, viewport, mobile, openFileLimit }) {
    if (cups) this.cups = await installStandInCups(join(this.dir, 'cups'))
    this.server = await TankwrightServer.start({
      dir: this.dir,
      simulate,
      pathFirst: cups ? [this.cups.bin] : [],
      launcher: openFileLimit ? ['/usr/bin/prlimit', `--nofile=${openFileLimit}:${openFileLimit}`, '--'] : [],
    })
    if (analyzer) await this.#plugInAnalyzer()

    await mkdir(join(this.dir, 'profile'))
    this.browser = await chromium.launchPersistentContext(join(this.dir, 'profile'), {
      executablePath: CHROMIUM,
      args: CHROMIUM_FLAGS,
      // Dates on the page are checked as UTC; the page's language comes from the settings.
      timezoneId: 'UTC',
      locale: 'en-US',
      viewport: viewport ?? { width: 1280, height: 900 },
      // A phone honours the page's viewport declaration and has a touch screen.
      isMobile: mobile,
      hasTouch: mobile,
    })
    this.browser.setDefaultTimeout(15_000)
  }

  // The analyzer's device is a link to a pseudo-terminal; saving it as the serial port
  // makes the program open it in place of the default device.
  async #plugInAnalyzer() {
    const device = join(this.dir, 'ttyANALYZER')
    this.analyzer = await Analyzer.plugIn(device)
    const mark = this.server.logMark()
    await this.server.updateSettings({ serialPort: device })
    await this.server.waitForLog(`Serial reader started on ${device}`, { from: mark })
  }

  // A new tab showing the page once its settings are applied (the document's language
  // attribute then names the configured language).
  async openPage({ language = 'de' } = {}) {
    const unused = this.browser.pages().find((page) => page.url() === 'about:blank')
    const page = unused ?? (await this.browser.newPage())
    page.on('pageerror', (error) => this.pageErrors.push(error))
    await page.goto(this.server.url)
    await page.waitForFunction((lang) => document.documentElement.lang === lang, language)
    return page
  }

  async close() {
    try {
      await this.browser?.close()
      await this.analyzer?.unplug()
      // How the program ends is the subject of a test of its own (live_reading).
      await this.server?.stop()
      assert.deepEqual(this.pageErrors, [], 'no uncaught errors on the page')
    } finally {
      await rm(this.dir, { recursive: true, force: true })
    }
  }
}
