import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

const request = {
  template: 'tank_label_mod',
  id: '42',
  timestamp: 1714566896,
  oxygen: 32,
  helium: 0,
  tankPressure: 200,
  mod: 33,
  customer: 'Jörg Müller',
}

let app
let jobs
let requests
let nextId

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  nextId = 8
  requests = stubFetch({
    'POST /api/measurements/print': () =>
      new Response('{"status":"ok"}\n', {
        status: 201,
        headers: { 'Content-Type': 'application/json', Location: `/api/print/jobs?id=${nextId++}` },
      }),
  })
  app = await freshApp()
  jobs = (await app.module('composables/usePrintJobs.js')).usePrintJobs()
})

afterEach(() => {
  vi.useRealTimers()
})

async function mountStrip(language = 'en') {
  app.i18n.global.locale.value = language
  const wrapper = app.mount(await app.load('components/PrintJobStrip.vue'))
  await flushPromises()
  FakeWebSocket.latest.serverAccepts()
  return wrapper
}

async function event(id, state, detail = '') {
  const job = { id, template: 'tank_label_mod', measurementId: '42', customer: 'Jörg Müller', printer: 'Label' }
  FakeWebSocket.latest.serverSends(`${JSON.stringify({ event: 'print_job', data: { ...job, state, detail } })}\n`)
  await flushPromises()
}

const rows = (wrapper) =>
  wrapper.findAll('.print-job').map((row) => [row.find('.print-job-name').text(), row.find('.print-job-state').text()])

describe('PrintJobStrip', () => {
  it.each([
    [
      'de',
      [
        ['queued', '', 'wird gedruckt …'],
        ['printing', '', 'wird gedruckt …'],
        ['sent', '', 'wird gedruckt …'],
        ['waiting', 'Out of labels', 'wartet: Out of labels'],
        ['done', '', 'gedruckt ✓'],
        ['failed', 'lp command failed: exit status 1', 'fehlgeschlagen: lp command failed: exit status 1'],
      ],
    ],
    [
      'en',
      [
        ['waiting', 'Printer offline', 'waiting: Printer offline'],
        ['sent', '', 'printing …'],
        ['done', '', 'printed ✓'],
        ['failed', 'job-canceled-by-user', 'failed: job-canceled-by-user'],
      ],
    ],
  ])('says each state in words (%s)', async (language, steps) => {
    const wrapper = await mountStrip(language)
    expect(wrapper.find('.print-jobs').exists()).toBe(false)
    jobs.track('7', request)
    await flushPromises()
    for (const [state, detail, text] of steps) {
      await event('7', state, detail)
      expect(rows(wrapper)).toEqual([['Jörg Müller', text]])
    }
  })

  it("shows only this page's jobs, newest first, and takes an event that came before the answer", async () => {
    const wrapper = await mountStrip()
    await event('5', 'done')
    await event('6', 'failed', 'no paper')
    jobs.track('6', { ...request, customer: '', template: 'analyze_label' })
    jobs.track('7', request)
    await flushPromises()
    expect(rows(wrapper)).toEqual([
      ['Jörg Müller', 'printing …'],
      ['Blender Label', 'failed: no paper'],
    ])
  })

  it('prints a failed job again with the same request and drops it once the new job is sent', async () => {
    const wrapper = await mountStrip()
    jobs.track('7', request)
    await event('7', 'failed', 'printing failed: lp command failed: exit status 1 (output: no printer)')
    const failed = wrapper.find('[data-job="7"]')
    expect(failed.find('.print-job-retry').text()).toBe('Print again')
    await failed.find('.print-job-retry').trigger('click')
    await flushPromises()
    expect(requests.map((r) => [r.url, r.body])).toEqual([['/api/measurements/print', request]])
    expect(wrapper.findAll('.print-job').map((row) => row.attributes('data-job'))).toEqual(['8'])
    await event('8', 'done')
    expect(rows(wrapper)).toEqual([['Jörg Müller', 'printed ✓']])
  })

  it('keeps a failed job when printing again fails, until dismissed', async () => {
    stubFetch({ 'POST /api/measurements/print': () => jsonResponse(503, { status: 'error', error: 'print queue is full' }) })
    const wrapper = await mountStrip('de')
    jobs.track('7', request)
    await event('7', 'failed', 'no paper')
    await wrapper.find('.print-job-retry').trigger('click')
    await flushPromises()
    expect(rows(wrapper)).toEqual([['Jörg Müller', 'fehlgeschlagen: no paper']])
    expect(wrapper.find('.print-job-retry-failed').text()).toBe('Drucken fehlgeschlagen')
    expect(wrapper.find('.print-job-retry').text()).toBe('Erneut drucken')
    await wrapper.find('.print-job-dismiss').trigger('click')
    await flushPromises()
    expect(wrapper.find('.print-jobs').exists()).toBe(false)
  })

  it('lets printed jobs fade after 30 s and keeps failed ones', async () => {
    vi.useFakeTimers()
    const wrapper = await mountStrip()
    jobs.track('7', request)
    jobs.track('8', request)
    await event('7', 'failed', 'no paper')
    await event('8', 'done')
    await vi.advanceTimersByTimeAsync(29999)
    expect(wrapper.findAll('.print-job')).toHaveLength(2)
    await vi.advanceTimersByTimeAsync(1)
    expect(wrapper.findAll('.print-job').map((row) => row.attributes('data-job'))).toEqual(['7'])
    await vi.advanceTimersByTimeAsync(600000)
    expect(wrapper.findAll('.print-job').map((row) => row.attributes('data-job'))).toEqual(['7'])
  })
})
