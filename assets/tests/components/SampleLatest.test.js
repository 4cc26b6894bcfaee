import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, settingsRoutes, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

const reading = { timestamp: 1714566896, oxygen: 20.94, helium: 0, temperature: 21.46, pressure: 1013.4 }

let app
let wrapper

function publish(data) {
  FakeWebSocket.latest.serverSends(JSON.stringify({ event: 'sample_data', data }))
  return flushPromises()
}

const cardValues = () => wrapper.findAll('.sample-value').map((card) => card.text())

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  stubFetch({ ...settingsRoutes(), 'POST /api/mod': () => jsonResponse(200, { mod: 40 }) })
  app = await freshApp()
  wrapper = app.mount(await app.load('components/SampleLatest.vue'))
  await flushPromises()
  FakeWebSocket.latest.serverAccepts()
})

describe('SampleLatest', () => {
  it('waits for the first reading without a save button', () => {
    expect(wrapper.text()).toContain('Waiting for measurement data...')
    expect(wrapper.find('.save-btn').exists()).toBe(false)
  })

  it('shows the four values and the time in the page language', async () => {
    await publish(reading)
    expect(cardValues()).toEqual(['20.9', '0.0', '21.5', '1,013'])
    expect(wrapper.find('.sample-time').text()).toBe('Last measurement: 05/01/2024, 12:34:56 PM')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(cardValues()).toEqual(['20,9', '0,0', '21,5', '1.013'])
    expect(wrapper.findAll('.sample-label').map((l) => l.text())).toEqual([
      'Sauerstoff',
      'Helium',
      'Temperatur',
      'Druck',
    ])
  })

  it('shows "-" for values a reading lacks and keeps the last reading when the connection drops', async () => {
    await publish({ oxygen: 21 })
    expect(cardValues()).toEqual(['21.0', '-', '-', '-'])
    expect(wrapper.find('.sample-time').text()).toBe('Last measurement: -')
    FakeWebSocket.latest.connectionFails()
    await flushPromises()
    expect(cardValues()).toEqual(['21.0', '-', '-', '-'])
  })

  it('keeps the reading of the click in the save dialog', async () => {
    await publish(reading)
    await wrapper.find('.save-btn').trigger('click')
    await flushPromises()
    await publish({ timestamp: 1714570000, oxygen: 32, helium: 10, temperature: 30, pressure: 990 })
    const dialog = wrapper.find('.modal').text()
    expect(dialog).toContain('05/01/2024, 12:34:56 PM')
    expect(dialog).toContain('20.9')
    expect(dialog).toContain('1,013')
    expect(cardValues()[0]).toBe('32.0')
    await wrapper.find('.modal .btn-secondary').trigger('click')
    expect(wrapper.find('.modal').exists()).toBe(false)
  })
})

describe('whether the reading has settled', () => {
  const air = { timestamp: 1714566896, oxygen: 20.9, helium: 0, temperature: 21.5, pressure: 1013 }
  const cue = () => wrapper.find('.reading-cue')
  const trendPointCounts = () =>
    wrapper.findAll('.trend-line polyline').map((line) => line.attributes('points').split(' ').length)

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
  })
  afterEach(() => {
    vi.useRealTimers()
  })

  // One reading a second, as the analyzer sends them.
  async function feed(...readings) {
    for (const data of readings) {
      await publish(data)
      vi.advanceTimersByTime(1000)
    }
    await flushPromises()
  }

  it('says nothing before the first reading, then settling until three agree, then stable', async () => {
    expect(cue().text()).toBe('')
    await publish(air)
    expect(cue().text()).toBe('settling …')
    expect(cue().classes()).toContain('reading-cue-settling')
    await feed(air, air)
    await publish(air)
    expect(cue().text()).toBe('stable')
    expect(cue().classes()).toContain('reading-cue-stable')
    expect(cue().attributes('aria-live')).toBe('polite')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(cue().text()).toBe('stabil')
  })

  it('goes back to settling at once when oxygen jumps', async () => {
    await feed(air, air, air)
    expect(cue().text()).toBe('stable')
    await publish({ ...air, oxygen: 22.9 })
    expect(cue().text()).toBe('settling …')
  })

  it('greys the cards after 10 s without a reading, counts on, and clears on the next reading', async () => {
    await feed(air, air)
    await publish(air)
    // The older readings leave the 10 s window first.
    vi.advanceTimersByTime(9_000)
    await flushPromises()
    expect(cue().text()).toBe('settling …')
    expect(wrapper.findAll('.sample-item-stale')).toHaveLength(0)

    // The display follows within a few milliseconds of each whole second.
    vi.advanceTimersByTime(1_010)
    await flushPromises()
    expect(cue().text()).toBe('No new readings for 10 s')
    expect(cue().classes()).toContain('reading-cue-stale')
    expect(wrapper.findAll('.sample-item-stale')).toHaveLength(4)
    vi.advanceTimersByTime(3_000)
    await flushPromises()
    expect(cue().text()).toBe('No new readings for 13 s')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(cue().text()).toBe('Keine neuen Messwerte seit 13 s')

    await publish(air)
    expect(cue().text()).toBe('stabilisiert sich …')
    expect(wrapper.findAll('.sample-item-stale')).toHaveLength(0)
  })

  it('draws one trend point per reading on each card', async () => {
    await feed(air, { ...air, oxygen: 21.4 }, air)
    expect(trendPointCounts()).toEqual([3, 3, 3, 3])
    await publish({ oxygen: 21 })
    expect(trendPointCounts()).toEqual([4, 3, 3, 3])
  })

  it.each([
    ['a settling reading', [air], 'Reading not yet stable'],
    ['a stale reading', [air, air, air, 'silence'], 'No new readings for 12 s'],
    ['a stable reading', [air, air, air], null],
  ])('opens the save dialog on %s with its warning line', async (_, steps, warning) => {
    for (const step of steps) {
      if (step === 'silence') vi.advanceTimersByTime(12_500)
      else await publish(step)
    }
    await flushPromises()
    await wrapper.find('.save-btn').trigger('click')
    await flushPromises()
    const line = wrapper.find('.modal .reading-warning')
    expect(line.exists() ? line.text() : null).toBe(warning)
    // The warning does not stop saving: the save button stays enabled.
    expect(wrapper.find('.modal button[type="submit"]').attributes('disabled')).toBeUndefined()
  })
})
