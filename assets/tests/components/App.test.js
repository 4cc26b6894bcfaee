import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, settingsRoutes, stubFetch, textResponse } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

let app

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  app = await freshApp()
})

async function mountApp() {
  const wrapper = app.mount(await app.load('App.vue'))
  await flushPromises()
  return wrapper
}

describe('App', () => {
  it('shows header, live reading and log in the stored language over one live connection', async () => {
    const requests = stubFetch({
      ...settingsRoutes({ language: 'de' }),
      'GET /api/version': () => jsonResponse(200, { version: '2.0.0' }),
      'GET /api/shutdown': () => jsonResponse(200, { available: false }),
      'GET /api/measurements': () => jsonResponse(200, { items: [], total: 0 }),
    })
    const wrapper = await mountApp()
    const container = wrapper.find('.container')
    expect(container.find('h1').text()).toBe('🤿 Tankwright')
    expect(container.findAll('h2, h3').map((h) => h.text())).toEqual(['Aktuelle Messungen', 'Füllbuch Einträge'])
    expect(document.documentElement.lang).toBe('de')
    expect(FakeWebSocket.instances).toHaveLength(1)
    expect(requests.filter((r) => r.url === '/api/settings')).toHaveLength(1)
  })

  it('keeps working in English when every request fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    stubFetch({
      'GET /api/settings': () => textResponse(502, 'Bad Gateway'),
      'GET /api/measurements': () => textResponse(200, '<html>'),
    })
    const wrapper = await mountApp()
    expect(wrapper.text()).toContain('Waiting for measurement data...')
    expect(wrapper.text()).toContain('No entries found')
    FakeWebSocket.latest.serverAccepts()
    FakeWebSocket.latest.serverSends('{"event":"sample_data","data":{"oxygen":21}}')
    await flushPromises()
    expect(wrapper.findAll('.sample-value').map((v) => v.text())).toEqual(['21.0', '-', '-', '-'])
  })

  it('switches between the fill station and the cylinders from the header, keeping the station alive', async () => {
    stubFetch({
      ...settingsRoutes({ language: 'en' }),
      'GET /api/version': () => jsonResponse(200, { version: '2.0.0' }),
      'GET /api/shutdown': () => jsonResponse(200, { available: false }),
      'GET /api/measurements': () => jsonResponse(200, { items: [], total: 0 }),
      'GET /api/cylinders': () => jsonResponse(200, { items: [], total: 0 }),
    })
    const wrapper = await mountApp()
    const nav = wrapper.find('nav')
    expect(nav.attributes('aria-label')).toBe('View')
    const [station, cylinders] = nav.findAll('button')
    expect([station.text(), station.attributes('aria-current')]).toEqual(['Fill station', 'page'])

    await cylinders.trigger('click')
    await flushPromises()
    expect(cylinders.attributes('aria-current')).toBe('page')
    expect(station.attributes('aria-current')).toBeUndefined()
    expect(wrapper.find('.cylinder-register h2').text()).toBe('Cylinders')
    expect(wrapper.find('.sample-latest').isVisible()).toBe(false)
    expect(FakeWebSocket.instances).toHaveLength(1)

    await station.trigger('click')
    expect(wrapper.find('.cylinder-register').exists()).toBe(false)
    expect(wrapper.find('.sample-latest').isVisible()).toBe(true)
  })
})
