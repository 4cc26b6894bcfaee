import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { deferred, jsonResponse, settingsAnswer, settingsRoutes, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

let app
let routes
let requests
let AppSettings

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  routes = {
    ...settingsRoutes({ language: 'de', defaultBlender: 'Anna' }),
    'GET /api/version': () => jsonResponse(200, { version: '2.0.0' }),
    'PUT /api/settings': () => jsonResponse(200, { status: 'ok' }),
  }
  requests = stubFetch(routes)
  app = await freshApp()
  AppSettings = await app.load('components/AppSettings.vue')
})

async function openSettings() {
  const wrapper = app.mount(AppSettings, { props: { showDialog: true } })
  await flushPromises()
  return wrapper
}

const value = (wrapper, id) => wrapper.find(`#${id}`).element.value
const puts = () => requests.filter((r) => r.method === 'PUT')

async function submit(wrapper) {
  await wrapper.find('form').trigger('submit')
  await flushPromises()
}

describe('form', () => {
  it('shows the start values until the first load arrives, then the stored ones', async () => {
    const settings = deferred()
    routes['GET /api/settings'] = () => settings.promise
    const wrapper = await openSettings()
    expect(value(wrapper, 'labelWidth')).toBe('0')
    expect(wrapper.find('#lang').element.value).toBe('de')
    settings.resolve(jsonResponse(200, settingsAnswer({ language: 'de', labelWidth: 62 })))
    await flushPromises()
    expect(value(wrapper, 'labelWidth')).toBe('62')
    expect(value(wrapper, 'serial-port')).toBe('/dev/ttyACM0')
    expect(wrapper.find('#printer option').text()).toBe('Kein Drucker')
  })

  it('keeps unsaved edits over a cancel until a shared value changes', async () => {
    const wrapper = await openSettings()
    await wrapper.find('#printer-footer').setValue('Dive Shop')
    press('Escape')
    expect(wrapper.emitted('close')).toHaveLength(1)
    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true })
    expect(value(wrapper, 'printer-footer')).toBe('Dive Shop')

    const { useSettings } = await app.module('composables/useSettings.js')
    const { result } = await app.host(useSettings)
    result.cfgDefaultBlender.value = 'Eve'
    await flushPromises()
    expect(value(wrapper, 'printer-footer')).toBe('')
    expect(value(wrapper, 'default-blender')).toBe('Eve')
  })

  it('shows a stored language it has no entry for as no selection', async () => {
    routes['GET /api/settings'] = () => jsonResponse(200, settingsAnswer({ language: 'fr' }))
    const wrapper = await openSettings()
    expect(wrapper.find('#lang').element.selectedIndex).toBe(-1)
  })

  it('names the author with the version and follows the live connection', async () => {
    const wrapper = await openSettings()
    expect(wrapper.text()).toContain('Autor: Vaskel. Aktuelle Version: 2.0.0.')
    expect(wrapper.find('.connection-status').text()).toBe('Getrennt')
    FakeWebSocket.latest.serverAccepts()
    await flushPromises()
    expect(wrapper.find('.connection-status').text()).toBe('Verbunden')
    FakeWebSocket.latest.connectionFails()
    await flushPromises()
    expect(wrapper.find('.connection-status').classes()).toContain('disconnected')
  })
})

describe('backup', () => {
  it('offers the database copy as a download, in the page language', async () => {
    const wrapper = await openSettings()
    const link = wrapper.find('a.backup-link')
    expect(link.attributes('href')).toBe('/api/backup')
    expect(link.attributes('download')).toBeDefined()
    expect(link.text()).toBe('Datensicherung herunterladen')
    app.i18n.global.locale.value = 'en-US'
    await flushPromises()
    expect(link.text()).toBe('Download backup')
  })
})

describe('checks', () => {
  it.each([
    ['labelWidth', '', 'Dieses Feld ist erforderlich'],
    ['labelHeight', '-1', 'Dieses Feld ist erforderlich'],
    ['default-blender', 'b'.repeat(41), 'Dieses Feld darf maximal 40 Zeichen enthalten'],
  ])('refuses %s %j on Enter with its message and the focus', async (id, typed, message) => {
    const wrapper = await openSettings()
    await wrapper.find(`#${id}`).setValue(typed)
    const event = press('Enter', wrapper.find(`#${id}`).element)
    await flushPromises()
    expect(event.defaultPrevented).toBe(true)
    expect(wrapper.find('.field-error').text()).toBe(message)
    expect(wrapper.find(`#${id}`).classes()).toContain('input-error')
    expect(wrapper.find('.error-message').text()).toBe('Bitte füllen Sie alle erforderlichen Felder aus')
    expect(document.activeElement.id).toBe(id)
    expect(puts()).toHaveLength(0)
  })

  it('focuses the language first when it and the label height fail', async () => {
    routes['GET /api/settings'] = () => jsonResponse(200, settingsAnswer({ language: '  ', labelHeight: 0 }))
    const wrapper = await openSettings()
    await submit(wrapper)
    expect(wrapper.findAll('.field-error')).toHaveLength(2)
    expect(document.activeElement.id).toBe('lang')
  })

  it('sends what only the server refuses: a fractional width, an empty default blender', async () => {
    routes['PUT /api/settings'] = () => jsonResponse(400, { status: 'error', error: 'invalid json' })
    const wrapper = await openSettings()
    await wrapper.find('#labelWidth').setValue('100.5')
    await wrapper.find('#default-blender').setValue('')
    press('Enter')
    await flushPromises()
    expect(puts()[0].body).toMatchObject({ labelWidth: 100.5, defaultBlender: '' })
    expect(wrapper.find('.error-message').text()).toBe('Speichern fehlgeschlagen')
    expect(wrapper.emitted('close')).toBeUndefined()
  })
})

describe('saving', () => {
  it('sends the seven values, closes, and turns the page English', async () => {
    const wrapper = await openSettings()
    expect(app.i18n.global.locale.value).toBe('de-DE')
    await wrapper.find('#lang').setValue('en')
    await wrapper.find('#printer').setValue('Zebra')
    await submit(wrapper)
    expect(puts()[0].body).toEqual({
      language: 'en',
      serialPort: '/dev/ttyACM0',
      printer: 'Zebra',
      printerFooter: '',
      labelWidth: 100,
      labelHeight: 160,
      defaultBlender: 'Anna',
    })
    expect(wrapper.emitted('close')).toHaveLength(1)
    expect(app.i18n.global.locale.value).toBe('en-US')
    expect(wrapper.find('h2').text()).toBe('Settings')
  })

  it('shows "Saving..." and ignores Enter while the request is under way', async () => {
    const answer = deferred()
    routes['PUT /api/settings'] = () => answer.promise
    const wrapper = await openSettings()
    await wrapper.find('form').trigger('submit')
    expect(wrapper.find('button[type=submit]').text()).toBe('Speichern...')
    expect(press('Enter').defaultPrevented).toBe(false)
    answer.resolve(jsonResponse(500, {}))
    await flushPromises()
    expect(puts()).toHaveLength(1)
    expect(wrapper.find('button[type=submit]').text()).toBe('Speichern')
    expect(wrapper.find('.error-message').text()).toBe('Speichern fehlgeschlagen')
  })
})
