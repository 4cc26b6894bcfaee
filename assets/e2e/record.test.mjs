// The fill book as a record: a page of another web site cannot change it, our own page
// still can, and the settings dialog hands out a complete copy of the database.
import assert from 'node:assert/strict'
import { execFile } from 'node:child_process'
import { once } from 'node:events'
import { createServer } from 'node:http'
import { after, before, test } from 'node:test'
import { promisify } from 'node:util'
import { dialog } from './support/page.mjs'
import { Station } from './support/station.mjs'

const run = promisify(execFile)

const entry = (n) => ({
  timestamp: Date.UTC(2024, 4, n, 10, 0, 0) / 1000,
  oxygen: 32,
  helium: 0,
  temperature: 21.5,
  pressure: 1008,
  tankPressure: 200,
  mod: 33,
  blender: 'Anna',
  customer: `Kunde ${n}`,
})

let station
let page
let elsewhere // a web site on another port, as any page the shop opens could be

// Its page sends the requests a browser lets any site send without asking first: POSTs
// of plain text (a PUT would need the server's consent in a preflight, which it never gives).
function attackPage(target) {
  const requests = [
    ['POST', '/api/measurements', entry(9)],
    ['POST', '/api/settings', { language: 'en', serialPort: '/dev/evil', printer: 'Evil', labelWidth: 10, labelHeight: 10 }],
    ['POST', '/api/measurements/print', { ...entry(1), template: 'tank_label_owner', id: '1', customer: 'Mallory' }],
  ]
  return `<!doctype html><title>elsewhere</title><script>
    Promise.allSettled(${JSON.stringify(requests)}.map(([method, path, body]) =>
      fetch(${JSON.stringify(target)} + path, {
        method, mode: 'no-cors', headers: { 'Content-Type': 'text/plain' }, body: JSON.stringify(body),
      }))).then(() => { document.title = 'sent' })
  </script>`
}

before(async () => {
  station = await Station.open()
  for (const n of [1, 2, 3]) await station.server.api('/api/measurements', { method: 'POST', body: entry(n) })
  // With a printer set, a print request that got through would leave a job's line in the log.
  await station.server.updateSettings({ printer: 'Label' })
  page = await station.openPage()
  elsewhere = createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' })
    response.end(attackPage(station.server.url))
  })
  elsewhere.listen(0, '127.0.0.1')
  await once(elsewhere, 'listening')
})

after(async () => {
  elsewhere?.close()
  await station?.close()
})

test('a page of another origin changes neither the fill book nor the settings', async () => {
  const settings = await station.server.api('/api/settings')
  const before = await station.server.api('/api/measurements')
  const origin = `http://127.0.0.1:${elsewhere.address().port}`
  const mark = station.server.logMark()

  const other = await station.browser.newPage()
  await other.goto(origin)
  await other.waitForFunction(() => document.title === 'sent')
  await other.close()

  for (const request of ['POST /api/measurements', 'POST /api/settings', 'POST /api/measurements/print']) {
    await station.server.waitForLog(`cross-origin request refused: ${request} from "${origin}"`, { from: mark })
  }
  assert.deepEqual(await station.server.api('/api/measurements'), before)
  assert.deepEqual(await station.server.api('/api/settings'), settings)
  assert.doesNotMatch(station.server.log.slice(mark), /(INFO|ERROR): print/, 'no print job')
})

test('our own page sends the same kind of request and it goes through', async () => {
  const status = await page.evaluate(
    async (body) =>
      (await fetch('/api/measurements', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body })).status,
    JSON.stringify(entry(4)),
  )
  assert.equal(status, 201)
  assert.equal((await station.server.api('/api/measurements')).total, 4)
})

test('the settings dialog downloads a sound copy of the whole database', async () => {
  await page.getByRole('button', { name: 'Einstellungen' }).click()
  const settings = dialog(page, 'Einstellungen')
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    settings.getByRole('link', { name: 'Datensicherung herunterladen' }).click(),
  ])
  assert.match(download.suggestedFilename(), /^tankwright-\d{8}-\d{6}\.db$/)
  const file = await download.path()

  const sql = async (statement) => (await run('sqlite3', ['-readonly', file, statement])).stdout.trim()
  assert.equal(await sql('PRAGMA integrity_check'), 'ok')
  assert.equal(await sql('SELECT COUNT(*) FROM measurements'), '4')
  assert.equal(await sql("SELECT customer FROM measurements ORDER BY id LIMIT 1"), 'Kunde 1')
  assert.equal(await sql("SELECT value FROM settings WHERE key = 'language'"), 'de')
  await page.keyboard.press('Escape')
  await settings.waitFor({ state: 'detached' })
})
