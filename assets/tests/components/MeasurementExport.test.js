import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, settingsRoutes, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

let app
let BlenderLog
let downloads

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  vi.useFakeTimers({ toFake: ['Date'] })
  vi.setSystemTime(new Date(2026, 11, 16, 10, 30))
  downloads = []
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function click() {
    downloads.push({ href: this.getAttribute('href'), download: this.hasAttribute('download') })
  })
  app = await freshApp()
  BlenderLog = await app.load('components/BlenderLog.vue')
})

afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

async function openExport({ search = '', language = 'en' } = {}) {
  stubFetch({
    ...settingsRoutes({ language }),
    'GET /api/measurements': () => jsonResponse(200, { items: [], total: 0 }),
  })
  const wrapper = app.mount(BlenderLog)
  await flushPromises()
  if (search) await wrapper.find('.search-input').setValue(search)
  await wrapper.find('.export-btn').trigger('click')
  await flushPromises()
  return wrapper
}

describe('MeasurementExport', () => {
  it('opens from the log with this month and the current search, and downloads that file', async () => {
    const wrapper = await openExport({ search: 'Anna' })
    expect(wrapper.find('.export-btn').text()).toBe('Export')
    expect(wrapper.find('.modal h2').text()).toBe('Export Blender Log')
    expect(wrapper.find('#export-from').element.value).toBe('12/01/2026')
    expect(wrapper.find('#export-to').element.value).toBe('12/16/2026')
    expect(wrapper.find('#export-search').element.value).toBe('Anna')
    await wrapper.find('#export-from').setValue('11/3/2026')
    await wrapper.find('form.dialog-form').trigger('submit')
    expect(downloads).toEqual([
      { href: '/api/measurements/export?from=2026-11-03&to=2026-12-16&q=Anna', download: true },
    ])
    expect(wrapper.find('.modal').exists()).toBe(false)
  })

  it('downloads the same period and search as a PDF when that is chosen, and keeps the choice', async () => {
    const wrapper = await openExport({ search: 'Anna' })
    const formats = () => wrapper.findAll('input[name=export-format]').map((radio) => [radio.element.value, radio.element.checked])
    expect(formats()).toEqual([
      ['csv', true],
      ['pdf', false],
    ])
    expect(wrapper.find('.export-format legend').text()).toBe('Format')
    await wrapper.find('#export-pdf').setValue(true)
    await wrapper.find('form.dialog-form').trigger('submit')
    expect(downloads).toEqual([
      { href: '/api/measurements/report?from=2026-12-01&to=2026-12-16&q=Anna', download: true },
    ])

    await wrapper.find('.export-btn').trigger('click')
    await flushPromises()
    expect(formats()).toEqual([
      ['csv', false],
      ['pdf', true],
    ])
  })

  it("opens with the log's period, search and serial, and sends them", async () => {
    stubFetch({
      ...settingsRoutes(),
      'GET /api/measurements': () => jsonResponse(200, { items: [], total: 0 }),
    })
    const wrapper = app.mount(BlenderLog)
    await flushPromises()
    await wrapper.find('.search-input').setValue('Anna')
    await wrapper.find('.serial-search').setValue('ZR 47')
    await wrapper.find('#log-from').setValue('2026-10-05')
    await wrapper.find('#log-to').setValue('2026-11-20')
    await wrapper.find('.export-btn').trigger('click')
    await flushPromises()
    const fields = ['#export-from', '#export-to', '#export-search', '#export-serial']
    expect(fields.map((id) => wrapper.find(id).element.value)).toEqual(['10/05/2026', '11/20/2026', 'Anna', 'ZR 47'])
    await wrapper.find('form.dialog-form').trigger('submit')
    expect(downloads.map((d) => d.href)).toEqual([
      '/api/measurements/export?from=2026-10-05&to=2026-11-20&q=Anna&serial=ZR+47',
    ])
  })

  it('refuses a first day after the last one and downloads nothing', async () => {
    const wrapper = await openExport()
    await wrapper.find('#export-from').setValue('2026-12-17')
    await wrapper.find('form.dialog-form').trigger('submit')
    expect(wrapper.find('.field-error').text()).toBe('The first day must not be after the last day')
    expect(downloads).toEqual([])
    await wrapper.find('#export-to').setValue('2026-12-31')
    expect(wrapper.find('.field-error').exists()).toBe(false)
    press('Enter')
    await flushPromises()
    expect(downloads.map((d) => d.href)).toEqual(['/api/measurements/export?from=2026-12-17&to=2026-12-31'])
  })

  it('speaks German and closes on Escape', async () => {
    const wrapper = await openExport({ language: 'de' })
    expect(wrapper.find('.export-btn').text()).toBe('Exportieren')
    expect(wrapper.find('.modal h2').text()).toBe('Füllbuch exportieren')
    expect(wrapper.findAll('.export-format label').map((label) => label.text())).toEqual([
      'CSV für eine Tabellenkalkulation',
      'PDF zum Ausdrucken, mit den Unterschriften',
    ])
    press('Escape')
    await flushPromises()
    expect(wrapper.find('.modal').exists()).toBe(false)
    expect(downloads).toEqual([])
  })
})
