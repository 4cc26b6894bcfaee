import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'
import { jsonResponse, settingsAnswer, settingsRoutes, stubFetch, textResponse } from '../helpers/fakeServer.js'

let app
let useSettings

beforeEach(async () => {
  app = await freshApp()
  ;({ useSettings } = await app.module('composables/useSettings.js'))
  document.documentElement.lang = 'en'
})

const hostSettings = () => app.host(useSettings)

describe('one-time load', () => {
  it('fetches settings and value lists once however many components mount', async () => {
    const requests = stubFetch(settingsRoutes({ printer: 'Zebra', labelWidth: 62 }))
    const first = await hostSettings()
    const second = await hostSettings()
    expect(requests.map((r) => r.url)).toEqual(['/api/settings', '/api/settings/values'])
    expect(second.result.cfgLabelWidth).toBe(first.result.cfgLabelWidth)
    expect(first.result.cfgLabelWidth.value).toBe(62)
    expect(first.result.cannotPrint.value).toBe(false)
  })

  it.each([
    ['', 'fr-FR', 'en-US', 'en', 'Blender Log Entries'],
    ['', 'de-AT', 'de-DE', 'de', 'Füllbuch Einträge'],
    ['fr', 'de-DE', 'en-US', 'fr', 'Blender Log Entries'],
    ['de', 'en-US', 'de-DE', 'de', 'Füllbuch Einträge'],
  ])('stored language %j, browser %s: locale %s, document language %s', async (stored, browser, tag, lang, text) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(browser)
    stubFetch(settingsRoutes({ language: stored }))
    const { result } = await hostSettings()
    expect(result.cfgLanguage.value).toBe(stored || lang)
    expect(app.i18n.global.locale.value).toBe(tag)
    expect(document.documentElement.lang).toBe(lang)
    expect(app.i18n.global.t('blenderLog.title')).toBe(text)
  })

  it('sorts the value lists naturally and ignores a field that is no list', async () => {
    stubFetch({
      ...settingsRoutes(),
      'GET /api/settings/values': () =>
        jsonResponse(200, { serialPorts: ['/dev/ttyUSB10', '/dev/ttyUSB2', '/dev/ttyACM0'], printers: 'Zebra' }),
    })
    const { result } = await hostSettings()
    expect(result.allSerialPorts.value).toEqual(['/dev/ttyACM0', '/dev/ttyUSB2', '/dev/ttyUSB10'])
    expect(result.allPrinters.value).toEqual([])
  })

  it.each([
    ['a 500 answer', () => jsonResponse(500, { status: 'error', error: 'read failed' }), 'fetch failed'],
    ['an answer that is no JSON', () => textResponse(200, '<html>'), undefined],
  ])('a settings fetch with %s keeps the start values, skips the lists and stays English', async (_, answer, message) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    const requests = stubFetch({ ...settingsRoutes(), 'GET /api/settings': answer })
    const { result } = await hostSettings()
    expect(requests).toHaveLength(1)
    expect(result.cfgLanguage.value).toBe('de')
    expect(result.cannotPrint.value).toBe(true)
    expect(app.i18n.global.locale.value).toBe('en-US')
    expect(consoleError).toHaveBeenCalledWith('Error fetching settings:', expect.any(Error))
    if (message) expect(consoleError.mock.calls[0][1].message).toBe(message)
  })

  it('a failed value-list fetch keeps the copied settings but does not apply the language', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    stubFetch({ ...settingsRoutes({ language: 'de' }), 'GET /api/settings/values': () => jsonResponse(503, {}) })
    const { result } = await hostSettings()
    expect(result.cfgPrinter.value).toBe('Zebra')
    expect(result.allSerialPorts.value).toEqual([])
    expect(app.i18n.global.locale.value).toBe('en-US')
    expect(consoleError.mock.calls[0][1].message).toBe('HTTP 503')
  })

  it('an unreachable server leaves the page in English without printing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    stubFetch({})
    const { result } = await hostSettings()
    expect(result.cannotPrint.value).toBe(true)
    expect(app.i18n.global.locale.value).toBe('en-US')
  })

  it('takes the start value for fields that are missing or of the wrong type', async () => {
    stubFetch({
      ...settingsRoutes(),
      'GET /api/settings': () => jsonResponse(200, { language: 'en', printer: null, labelWidth: '62' }),
    })
    const { result } = await hostSettings()
    expect(result.cfgPrinter.value).toBe('')
    expect(result.cfgLabelWidth.value).toBe(0)
    expect(result.cfgSerialPort.value).toBe('')
  })
})

describe('saveSettings', () => {
  async function loadedSettings(saveAnswer) {
    const requests = stubFetch({ ...settingsRoutes({ language: 'de' }), 'PUT /api/settings': saveAnswer })
    const { result } = await hostSettings()
    return { requests, settings: result }
  }

  it('sends the seven values and takes them, language included, on a 200', async () => {
    const { requests, settings } = await loadedSettings(() => jsonResponse(200, { status: 'ok' }))
    await settings.saveSettings('en', '/dev/ttyUSB0', '', undefined, 62, 29.5, '')
    const put = requests.at(-1)
    expect(put.headers['Content-Type']).toBe('application/json')
    expect(put.body).toEqual({
      language: 'en',
      serialPort: '/dev/ttyUSB0',
      printer: '',
      printerFooter: '',
      labelWidth: 62,
      labelHeight: 29.5,
      defaultBlender: '',
    })
    expect(settings.cfgSerialPort.value).toBe('/dev/ttyUSB0')
    expect(settings.cfgLabelHeight.value).toBe(29.5)
    expect(settings.cannotPrint.value).toBe(true)
    expect(app.i18n.global.locale.value).toBe('en-US')
    expect(document.documentElement.lang).toBe('en')
  })

  it.each([
    ['a 400', () => jsonResponse(400, { status: 'error', error: 'label width must be positive' }), 'HTTP 400'],
    ['a 200 with an error', () => jsonResponse(200, { error: 'odd' }), 'HTTP 200, odd'],
    ['a 201', () => jsonResponse(201, { status: 'ok' }), 'HTTP 201'],
  ])('fails on %s and leaves the shared state and language alone', async (_, answer, message) => {
    const { settings } = await loadedSettings(answer)
    await expect(settings.saveSettings('en', '/dev/ttyUSB0', '', '', 62, 29, '')).rejects.toThrow(message)
    expect(settings.cfgLanguage.value).toBe('de')
    expect(settings.cfgSerialPort.value).toBe(settingsAnswer().serialPort)
    expect(app.i18n.global.locale.value).toBe('de-DE')
  })

  it('fails when the answer is no JSON', async () => {
    const { settings } = await loadedSettings(() => textResponse(200, 'ok'))
    await expect(settings.saveSettings('en', 'x', '', '', 1, 1, '')).rejects.toThrow()
    expect(settings.cfgLanguage.value).toBe('de')
  })
})
