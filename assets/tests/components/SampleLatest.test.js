import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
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
