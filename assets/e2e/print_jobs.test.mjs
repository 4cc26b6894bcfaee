// A print job's outcome on the page: after Print, the job strip follows the job through
// the live channel's print_job events. The stand-in lp first refuses the job, then
// prints it again when asked. The tests run in order.
import assert from 'node:assert/strict'
import { after, before, test } from 'node:test'
import { PRINTER, failLp, waitForCall } from './support/cups.mjs'
import { dialog, logRow } from './support/page.mjs'
import { Station } from './support/station.mjs'
import { until, waitForText } from './support/wait.mjs'

const ENTRY = {
  timestamp: Date.UTC(2024, 4, 1, 12, 34, 56) / 1000,
  oxygen: 32,
  helium: 0,
  temperature: 23.4,
  pressure: 1013,
  tankPressure: 232,
  mod: 33,
  blender: 'Anna Taucher',
  customer: 'Tauchclub Nord',
}
const LP_SAYS = 'lp: Der Drucker ist nicht erreichbar'

let station
let page

before(async () => {
  station = await Station.open({ cups: true })
  await station.server.updateSettings({ printer: PRINTER, labelWidth: 62, labelHeight: 100 })
  await station.server.api('/api/measurements', { method: 'POST', body: ENTRY })
  page = await station.openPage()
  await logRow(page, ENTRY.customer).waitFor()
})

after(async () => {
  await station?.close()
})

const strip = () => page.locator('.print-jobs')

test('a job that lp refuses shows "fehlgeschlagen" with the reason', async () => {
  await failLp(station.cups, LP_SAYS)
  await logRow(page, ENTRY.customer).getByRole('button', { name: 'Label Drucken' }).click()
  const print = dialog(page, 'Messung ausdrucken')
  await print.locator('#template').selectOption({ label: 'Tanketikett - Besitzer' })
  await print.getByRole('button', { name: 'Druck' }).click()
  await print.waitFor({ state: 'detached' })

  const job = strip().locator('.print-job')
  await waitForText(
    job.locator('.print-job-state'),
    `fehlgeschlagen: printing failed: lp command failed: exit status 1 (output: ${LP_SAYS} )`,
  )
  assert.equal(await job.locator('.print-job-name').innerText(), ENTRY.customer)
  // The page says what the server keeps.
  const { jobs } = await station.server.api('/api/print/jobs')
  assert.deepEqual(
    jobs.map((j) => [j.id, j.state, j.detail]),
    [['1', 'failed', `printing failed: lp command failed: exit status 1 (output: ${LP_SAYS}\n)`]],
  )
})

test('"Erneut drucken" sends the same job again, which then prints', async () => {
  await failLp(station.cups, null)
  await strip().getByRole('button', { name: 'Erneut drucken' }).click()
  const lp = await waitForCall(station.cups.calls, 'lp')
  assert.deepEqual(lp.args.slice(0, 7), ['-d', PRINTER, '-o', 'media=Custom.62x100mm', '-o', 'landscape', '-t'])

  // The new job takes the failed one's place; CUPS cannot be asked about the stand-in's
  // job, so it stays with CUPS ("sent").
  const shown = () => strip().locator('.print-job').evaluateAll((rows) => rows.map((row) => row.dataset.job))
  await until(async () => (await shown()).join() === '2', { what: 'the failed job to give way to the new one' })
  await waitForText(strip().locator('.print-job-state'), 'wird gedruckt …')
  const { jobs } = await station.server.api('/api/print/jobs?id=2')
  assert.deepEqual(
    jobs.map((j) => [j.template, j.customer, j.state]),
    [['tank_label_owner', ENTRY.customer, 'sent']],
  )
})
