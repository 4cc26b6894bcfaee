import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cylinderAnswer, jsonResponse, rulesAnswer, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

const cylinder = (id, serial, changes = {}) => cylinderAnswer({ id, serial, ...changes })
const LIST = [
  cylinder('1', 'A-1'),
  cylinder('2', 'B-2', {
    inspectionDue: '2026-12',
    findings: [{ code: 'inspection_due_soon', severity: 'note', due: '2026-12' }],
  }),
  cylinder('3', 'C-3', {
    hydroDue: '2026-11',
    material: 'composite',
    findings: [{ code: 'hydro_overdue', severity: 'stop', due: '2026-11' }],
  }),
  cylinder('4', 'D-4', { retired: true, oxygenCleanSince: '', findings: [{ code: 'retired', severity: 'stop' }] }),
]

let app
let routes
let requests

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] })
  vi.setSystemTime(new Date(2026, 11, 16, 10, 30))
  routes = {
    'GET /api/cylinders': () => jsonResponse(200, { items: LIST, total: 4 }),
    'GET /api/cylinders/rules': () => jsonResponse(200, rulesAnswer()),
    'PUT /api/cylinders': (request) => jsonResponse(200, { ...LIST[0], ...request.body }),
    'GET /api/measurements': () => jsonResponse(200, { items: [], total: 0 }),
  }
  requests = stubFetch(routes)
  app = await freshApp()
  // The register is a table from 1280 px on.
  window.happyDOM.setViewport({ width: 1280, height: 800 })
})

afterEach(() => {
  vi.useRealTimers()
  window.happyDOM.setViewport({ width: 1024, height: 768 })
})

async function mountRegister() {
  const wrapper = app.mount(await app.load('components/CylinderRegister.vue'))
  await flushPromises()
  return wrapper
}

const rows = (wrapper) => wrapper.findAll('tbody tr').map((tr) => tr.findAll('td').map((td) => td.text()))
const listUrls = () => requests.filter((r) => r.url.startsWith('/api/cylinders?')).map((r) => r.url)

describe('CylinderRegister', () => {
  it('shows each cylinder with its status in colour and words, in the page language', async () => {
    const wrapper = await mountRegister()
    expect(listUrls()).toEqual(['/api/cylinders?limit=20&offset=0'])
    expect(rows(wrapper)[0].slice(0, 9)).toEqual([
      'A-1',
      'in test',
      'Anna Muster',
      '05/2029',
      '11/2027',
      '02/01/2026',
      '12.0',
      '232',
      'Steel',
    ])
    const statuses = wrapper.findAll('.cylinder-status').map((s) => [s.classes()[1], s.text()])
    expect(statuses).toEqual([
      ['cylinder-status-ok', 'in test'],
      ['cylinder-status-soon', 'due in 15 days'],
      ['cylinder-status-overdue', 'overdue'],
      ['cylinder-status-retired', 'retired'],
    ])
    const details = () => wrapper.findAll('.cylinder-status-detail').map((d) => d.text())
    expect(details()).toEqual(['Inspection due 12/2026', 'Hydro due since 11/2026'])

    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(wrapper.findAll('.cylinder-status')[1].text()).toBe('fällig in 15 Tagen')
    expect(details()[0]).toBe('Prüfung fällig 12/2026')
    expect(rows(wrapper)[1].slice(3, 7)).toEqual(['05/2029', '12/2026', '01.02.2026', '12,0'])
    expect(rows(wrapper)[3][5]).toBe('-')
    expect(rows(wrapper)[2][8]).toBe('Verbund')
  })

  it('pages twenty at a time, and only when there are more', async () => {
    const wrapper = await mountRegister()
    expect(wrapper.find('.pager').exists()).toBe(false)

    routes['GET /api/cylinders'] = () => jsonResponse(200, { items: LIST, total: 21 })
    wrapper.unmount()
    const more = await mountRegister()
    await more.findAll('.pager button')[1].trigger('click')
    await flushPromises()
    expect(listUrls().at(-1)).toBe('/api/cylinders?limit=20&offset=20')
    expect(more.findAll('.pager button')[1].attributes('disabled')).toBeDefined()
  })

  it('searches serial and owner once typing pauses, from the first page', async () => {
    const wrapper = await mountRegister()
    const search = wrapper.find('input[type=search]')
    expect(search.attributes('aria-label')).toBe('Search by serial number or owner')
    await search.setValue('anna')
    vi.advanceTimersByTime(300)
    await flushPromises()
    expect(listUrls().at(-1)).toBe('/api/cylinders?limit=20&offset=0&q=anna')
  })

  it('adds and changes cylinders in the editor, and shows the list again after saving', async () => {
    const wrapper = await mountRegister()
    await wrapper.findAll('.table-tools button')[0].trigger('click')
    await flushPromises()
    expect(wrapper.find('[role=dialog]').attributes('aria-label')).toBe('New cylinder')
    expect(wrapper.find('#cylinder-serial').element.value).toBe('')
    await wrapper.find('.modal-close').trigger('click')

    const edit = wrapper.findAll('tbody tr')[0].findAll('button')[0]
    expect(edit.text()).toBe('Edit')
    await edit.trigger('click')
    await flushPromises()
    expect(wrapper.find('[role=dialog]').attributes('aria-label')).toBe('Edit cylinder')
    expect(wrapper.find('#cylinder-serial').element.value).toBe('A-1')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('[role=dialog]').exists()).toBe(false)
    expect(listUrls()).toHaveLength(2)
  })

  it("shows a cylinder's fills from the log with the findings stored at each", async () => {
    routes['GET /api/measurements'] = () =>
      jsonResponse(200, {
        items: [
          {
            id: '8',
            timestamp: 1714566896,
            oxygen: 50,
            helium: 0,
            temperature: 21,
            pressure: 1013,
            tankPressure: 200,
            mod: 22,
            blender: 'Bert',
            customer: 'Anna Muster',
            cylinder: { id: '3', serial: 'C-3', findings: [{ code: 'oxygen_service', severity: 'stop' }] },
          },
        ],
        total: 1,
      })
    const wrapper = await mountRegister()
    const fills = wrapper.findAll('tbody tr')[2].findAll('button')[1]
    expect(fills.text()).toBe('Fills')
    await fills.trigger('click')
    await flushPromises()
    const dialog = wrapper.find('[role=dialog]')
    expect(dialog.attributes('aria-label')).toBe('Fills of cylinder C-3')
    expect(requests.at(-1).url).toBe('/api/measurements?limit=10&offset=0&cylinder=3&with=cylinder')
    expect(dialog.findAll('tbody td').map((td) => td.text())).toEqual([
      '05/01/2024, 12:34:56 PM',
      '50.0',
      '0.0',
      '200',
      'Bert',
      'Anna Muster',
      'Stop not oxygen clean – 50.0 % O₂',
    ])
    await dialog.find('.modal-footer button').trigger('click')
    expect(wrapper.find('[role=dialog]').exists()).toBe(false)
  })

  it('notes an oxygen cleaning that has run out beside the status, in the page language', async () => {
    routes['GET /api/cylinders/rules'] = () => jsonResponse(200, rulesAnswer({ oxygenCleanMonths: 6 }))
    routes['GET /api/cylinders'] = () =>
      jsonResponse(200, {
        items: [
          cylinder('1', 'A-1', { oxygenCleanSince: '2026-04-01' }),
          cylinder('2', 'B-2', { oxygenCleanSince: '2026-08-31' }),
          cylinder('3', 'C-3', { oxygenCleanSince: '' }),
          { ...LIST[3], oxygenCleanSince: '2020-01-01' },
        ],
        total: 4,
      })
    const wrapper = await mountRegister()
    const notes = () => wrapper.findAll('tbody tr').map((tr) => tr.find('.cylinder-status-note').exists() && tr.find('.cylinder-status-note').text())
    expect(notes()).toEqual(['O₂ cleaning expired on 10/01/2026', false, false, false])
    expect(wrapper.findAll('.cylinder-status')[0].text()).toBe('in test')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(notes()[0]).toBe('O₂-Reinigung abgelaufen seit 01.10.2026')
  })

  it('below 1280 px shows each cylinder as a card with every field and its actions', async () => {
    window.happyDOM.setViewport({ width: 1279, height: 800 })
    const wrapper = await mountRegister()
    expect(wrapper.find('table').exists()).toBe(false)
    const cards = wrapper.findAll('.cylinder-card')
    expect(cards.map((card) => card.find('.cylinder-serial').text())).toEqual(['A-1', 'B-2', 'C-3', 'D-4'])
    expect(cards[2].find('.cylinder-status').text()).toBe('overdue')
    expect(cards[2].find('.cylinder-status-detail').text()).toBe('Hydro due since 11/2026')
    const fields = cards[0].findAll('dt').map((dt, i) => [dt.text(), cards[0].findAll('dd')[i].text()])
    expect(fields).toEqual([
      ['Owner', 'Anna Muster'],
      ['Hydro due', '05/2029'],
      ['Inspection due', '11/2027'],
      ['Oxygen clean since', '02/01/2026'],
      ['Capacity l', '12.0'],
      ['Working pressure bar', '232'],
      ['Material', 'Steel'],
    ])
    expect(cards[0].findAll('button').map((button) => button.text())).toEqual(['Edit', 'Fills'])
  })
})
