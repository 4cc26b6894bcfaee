import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, settingsRoutes, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

let app
let routes

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  routes = {
    ...settingsRoutes(),
    'GET /api/version': () => jsonResponse(200, { version: '2.0.0' }),
    'GET /api/shutdown': () => jsonResponse(200, { available: false }),
    'POST /api/shutdown': () => jsonResponse(501, { status: 'error', error: 'shutdown is not available' }),
  }
  stubFetch(routes)
  app = await freshApp()
})

async function mountHeader() {
  const wrapper = app.mount(await app.load('components/AppHeader.vue'))
  await flushPromises()
  return wrapper
}

const shutdownButton = (wrapper) => wrapper.find('[aria-label="Shutdown Application"]')

describe('AppHeader', () => {
  it('offers no shutdown on a server that has none, and opens the settings', async () => {
    const wrapper = await mountHeader()
    expect(shutdownButton(wrapper).exists()).toBe(false)
    expect(wrapper.find('.modal').exists()).toBe(false)
    await wrapper.find('[aria-label="Settings"]').trigger('click')
    expect(wrapper.find('.modal h2').text()).toBe('Settings')
    await wrapper.find('.modal-close').trigger('click')
    expect(wrapper.find('.modal').exists()).toBe(false)
  })

  it('asks before shutting down and shows the error mode when the server refuses', async () => {
    routes['GET /api/shutdown'] = () => jsonResponse(200, { available: true })
    const wrapper = await mountHeader()
    await shutdownButton(wrapper).trigger('click')
    expect(wrapper.find('.modal').text()).toContain('Are you sure you want to close the application?')

    press('Enter')
    await flushPromises()
    const dialog = wrapper.find('.modal')
    expect(dialog.text()).toContain('Error closing the application. Please try again.')
    expect(dialog.findAll('.modal-footer button').map((b) => b.text())).toEqual(['Cancel'])
    expect(shutdownButton(wrapper).attributes('disabled')).toBeUndefined()

    const event = press('Enter')
    await flushPromises()
    expect(event.defaultPrevented).toBe(true)
    expect(wrapper.find('.modal').exists()).toBe(false)
  })

  it('keeps the button disabled after a shutdown the browser did not close for', async () => {
    vi.spyOn(window, 'close').mockImplementation(() => {})
    routes['GET /api/shutdown'] = () => jsonResponse(200, { available: true })
    routes['POST /api/shutdown'] = () => jsonResponse(200, { status: 'ok' })
    const wrapper = await mountHeader()
    await shutdownButton(wrapper).trigger('click')
    await wrapper.find('.modal-footer .btn').trigger('click')
    await flushPromises()
    expect(window.close).toHaveBeenCalledOnce()
    expect(wrapper.find('.modal').exists()).toBe(false)
    expect(shutdownButton(wrapper).attributes('disabled')).toBeDefined()
  })

  it('cancels the confirmation with Escape', async () => {
    routes['GET /api/shutdown'] = () => jsonResponse(200, { available: true })
    const wrapper = await mountHeader()
    await shutdownButton(wrapper).trigger('click')
    press('Escape')
    await flushPromises()
    expect(wrapper.find('.modal').exists()).toBe(false)
  })
})
