import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it } from 'vitest'
import { cylinderAnswer, deferred, jsonResponse, rulesAnswer, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

const stored = cylinderAnswer()

let app
let routes
let requests
let CylinderEditor

beforeEach(async () => {
  routes = {
    'GET /api/cylinders/rules': () => jsonResponse(200, rulesAnswer()),
    'POST /api/cylinders': (request) => jsonResponse(201, { id: '9', ...request.body, findings: [] }),
    'PUT /api/cylinders': (request) => jsonResponse(200, { ...stored, ...request.body }),
  }
  requests = stubFetch(routes)
  app = await freshApp()
  CylinderEditor = await app.load('components/CylinderEditor.vue')
})

async function openEditor(props = {}) {
  const wrapper = app.mount(CylinderEditor, { props: { showDialog: true, ...props } })
  await flushPromises()
  return wrapper
}

const value = (wrapper, id) => wrapper.find(`#${id}`).element.value
const sent = () => requests.filter((r) => r.url === '/api/cylinders')

async function fillRequired(wrapper) {
  await wrapper.find('#cylinder-capacity').setValue('12')
  await wrapper.find('#cylinder-working-pressure').setValue('232')
  await wrapper.find('#cylinder-hydro-due').setValue('2029-05')
  await wrapper.find('#cylinder-inspection-due').setValue('2027-11')
}

describe('the last test helper', () => {
  it.each([
    ['cylinder-last-hydro', '05/2024', 'cylinder-hydro-due', '05/2029'],
    ['cylinder-last-hydro', '12/2021', 'cylinder-hydro-due', '12/2026'],
    ['cylinder-last-inspection', '8.2024', 'cylinder-inspection-due', '02/2027'],
    ['cylinder-last-inspection', '2025-07', 'cylinder-inspection-due', '01/2028'],
  ])('turns %s %s into %s %s with the shop rules', async (lastId, last, dueId, due) => {
    const wrapper = await openEditor({ serial: 'X' })
    await wrapper.find(`#${lastId}`).setValue(last)
    expect(value(wrapper, dueId)).toBe(due)
  })

  it('follows the rules the server has and says so', async () => {
    routes['GET /api/cylinders/rules'] = () => jsonResponse(200, rulesAnswer({ hydroMonths: 120 }))
    const wrapper = await openEditor()
    expect(wrapper.find('#cylinder-last-hydro-hint').text()).toBe('Fills the due month: month of the test + 120 months')
    await wrapper.find('#cylinder-last-hydro').setValue('02/2020')
    expect(value(wrapper, 'cylinder-hydro-due')).toBe('02/2030')
  })

  it('stays off while the page knows no rules, and the form still saves', async () => {
    routes['GET /api/cylinders/rules'] = () => jsonResponse(500, { status: 'error', error: 'database busy' })
    const wrapper = await openEditor({ serial: 'X' })
    expect(wrapper.find('#cylinder-last-inspection').attributes('disabled')).toBeDefined()
    expect(wrapper.find('#cylinder-last-inspection-hint').text()).toBe('')
    await fillRequired(wrapper)
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(sent()).toHaveLength(1)
  })

  it('leaves a due month alone while the last test is not a whole month yet', async () => {
    const wrapper = await openEditor({ cylinder: stored })
    await wrapper.find('#cylinder-last-hydro').setValue('1/202')
    expect(value(wrapper, 'cylinder-hydro-due')).toBe('05/2029')
  })
})

describe('adding', () => {
  it('starts from the typed serial and posts the fields the register keeps', async () => {
    const wrapper = await openEditor({ serial: ' 12345 ' })
    expect(wrapper.find('[role=dialog]').attributes('aria-label')).toBe('New cylinder')
    expect(value(wrapper, 'cylinder-serial')).toBe('12345')
    expect(wrapper.find('#cylinder-retired').exists()).toBe(false)
    await wrapper.find('#cylinder-owner').setValue(' Anna Muster ')
    await fillRequired(wrapper)
    await wrapper.find('#cylinder-material').setValue('aluminium')
    await wrapper.find('#cylinder-oxygen-clean-since').setValue('2026-02-01')
    await wrapper.find('form').trigger('submit')
    await flushPromises()

    expect(sent()[0].method).toBe('POST')
    expect(sent()[0].body).toEqual({
      serial: '12345',
      owner: 'Anna Muster',
      capacity: 12,
      workingPressure: 232,
      material: 'aluminium',
      hydroDue: '2029-05',
      inspectionDue: '2027-11',
      oxygenCleanSince: '2026-02-01',
      notes: '',
      retired: false,
    })
    expect(wrapper.emitted('saved')[0][0]).toMatchObject({ id: '9', serial: '12345' })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('checks the fields first: messages, the first failing field focused, nothing sent', async () => {
    const wrapper = await openEditor()
    await wrapper.find('#cylinder-capacity').setValue('60')
    press('Enter')
    await flushPromises()
    expect(wrapper.findAll('.field-error').map((e) => e.text())).toEqual([
      'This field is required',
      'The value must be between 0.1 and 50',
      'The value must be between 1 and 350',
      'Please enter a month as MM/YYYY',
      'Please enter a month as MM/YYYY',
    ])
    expect(document.activeElement.id).toBe('cylinder-serial')
    expect(wrapper.find('.error-message').text()).toBe('Please fill in all required fields')
    expect(sent()).toHaveLength(0)
  })

  it('puts a serial that is taken at its field, and shows any other refusal in the page language', async () => {
    routes['POST /api/cylinders'] = () =>
      jsonResponse(409, { status: 'error', error: 'a cylinder with this serial number exists' })
    const wrapper = await openEditor({ serial: '12345' })
    await fillRequired(wrapper)
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.field-error').text()).toBe('A cylinder with this serial number exists')
    expect(wrapper.find('.error-message').exists()).toBe(false)
    expect(document.activeElement.id).toBe('cylinder-serial')

    routes['POST /api/cylinders'] = () =>
      jsonResponse(400, {
        status: 'error',
        error: 'hydro due must be a month YYYY-MM',
        code: 'not_a_month',
        field: 'hydroDue',
        value: '2029-13',
      })
    app.i18n.global.locale.value = 'de-DE'
    await wrapper.find('#cylinder-serial').setValue('12346')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.error-message').text()).toBe(
      'Der Server hat abgelehnt: Hydro fällig: „2029-13“ ist kein Monat (JJJJ-MM, MM/JJJJ, MM.JJJJ)',
    )
    expect(wrapper.emitted('close')).toBeUndefined()
  })

  it.each([
    ['a new cylinder', 'en-US', { serial: 'zr 4711' }, 'POST', 'A cylinder with this serial number exists: ZR-4711'],
    ['a changed one', 'de-DE', { cylinder: stored }, 'PUT', 'Eine Flasche mit dieser Seriennummer gibt es schon: ZR-4711'],
  ])('names the cylinder that holds the serial as it is registered, for %s', async (_, locale, props, method, expected) => {
    routes[`${method} /api/cylinders`] = () =>
      jsonResponse(409, {
        status: 'error',
        error: 'a cylinder with this serial number exists: ZR-4711',
        code: 'serial_taken',
        serial: 'ZR-4711',
      })
    app.i18n.global.locale.value = locale
    const wrapper = await openEditor(props)
    await fillRequired(wrapper)
    await wrapper.find('#cylinder-serial').setValue('zr 4711')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(sent()[0].method).toBe(method)
    expect(wrapper.find('.field-error').text()).toBe(expected)
    expect(wrapper.find('.error-message').exists()).toBe(false)
  })
})

describe('changing', () => {
  it('starts from the cylinder, can retire it, and puts it with its id', async () => {
    const wrapper = await openEditor({ cylinder: stored })
    expect(wrapper.find('[role=dialog]').attributes('aria-label')).toBe('Edit cylinder')
    expect(
      ['serial', 'owner', 'capacity', 'working-pressure', 'hydro-due', 'inspection-due', 'oxygen-clean-since'].map(
        (field) => value(wrapper, `cylinder-${field}`),
      ),
    ).toEqual(['12345', 'Anna Muster', '12', '232', '05/2029', '11/2027', '02/01/2026'])
    await wrapper.find('#cylinder-retired').setValue(true)
    await wrapper.find('#cylinder-notes').setValue('Ventil getauscht')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(sent()[0].method).toBe('PUT')
    expect(sent()[0].body).toMatchObject({ id: '3', notes: 'Ventil getauscht', retired: true, serial: '12345' })
  })

  it('ignores Enter while the request is under way', async () => {
    const answer = deferred()
    routes['PUT /api/cylinders'] = () => answer.promise
    const wrapper = await openEditor({ cylinder: stored })
    await wrapper.find('form').trigger('submit')
    expect(wrapper.find('button[type=submit]').text()).toBe('Saving...')
    expect(press('Enter').defaultPrevented).toBe(false)
    answer.resolve(jsonResponse(200, stored))
    await flushPromises()
    expect(sent()).toHaveLength(1)
  })
})

describe('the changes of a cylinder', () => {
  const time = Date.UTC(2026, 11, 17, 15, 2) / 1000
  const history = {
    revisions: [
      { time, address: '192.168.1.23', changes: [{ field: 'hydroDue', from: '2026-03', to: '2031-03' }] },
      {
        time: time + 60,
        address: '192.168.1.24',
        changes: [
          { field: 'serial', from: 'zr 4711', to: '12345' },
          { field: 'oxygenCleanSince', from: '', to: '2026-02-01' },
        ],
      },
    ],
  }
  const historyUrls = () => requests.filter((r) => r.url.startsWith('/api/cylinders/history')).map((r) => r.url)
  const lines = (wrapper) => wrapper.findAll('.revisions li').map((li) => li.text())

  it('stand under the form of a cylinder being changed, one line each, in the page language', async () => {
    routes['GET /api/cylinders/history'] = () => jsonResponse(200, history)
    const wrapper = await openEditor({ cylinder: stored })
    expect(historyUrls()).toEqual(['/api/cylinders/history?id=3'])
    expect(wrapper.find('.revisions h3').text()).toBe('Changes')
    expect(lines(wrapper)).toEqual([
      '12/17/2026 3:02 PM – Hydro due 03/2026 → 03/2031, from 192.168.1.23',
      '12/17/2026 3:03 PM – Serial number zr 4711 → 12345; Oxygen clean since — → 02/01/2026, from 192.168.1.24',
    ])
    expect(wrapper.find('.revisions').element.previousElementSibling.classList.contains('modal-layout')).toBe(true)

    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(wrapper.find('.revisions h3').text()).toBe('Änderungen')
    expect(lines(wrapper)).toEqual([
      '17.12.2026 15:02 – Hydro fällig 03/2026 → 03/2031, von 192.168.1.23',
      '17.12.2026 15:03 – Seriennummer zr 4711 → 12345; Sauerstoffrein seit — → 01.02.2026, von 192.168.1.24',
    ])
  })

  it('are read again when the editor opens again, so that a change just saved is among them', async () => {
    let answer = { revisions: history.revisions.slice(0, 1) }
    routes['GET /api/cylinders/history'] = () => jsonResponse(200, answer)
    const wrapper = await openEditor({ cylinder: stored })
    await wrapper.find('#cylinder-notes').setValue('Ventil getauscht')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.emitted('close')).toHaveLength(1)

    const saved = { time, address: '192.168.1.23', changes: [{ field: 'notes', from: '', to: 'Ventil getauscht' }] }
    answer = { revisions: [...answer.revisions, saved] }
    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true })
    await flushPromises()
    expect(historyUrls()).toHaveLength(2)
    expect(lines(wrapper)[1]).toBe('12/17/2026 3:02 PM – Notes — → Ventil getauscht, from 192.168.1.23')
  })

  it('are left out for a cylinder without any, and said to be missing when they cannot be read', async () => {
    routes['GET /api/cylinders/history'] = () => jsonResponse(200, { revisions: [] })
    const plain = await openEditor({ cylinder: stored })
    expect(plain.find('.revisions').exists()).toBe(false)
    expect(plain.find('.revisions-failed').exists()).toBe(false)
    plain.unmount()

    routes['GET /api/cylinders/history'] = () => jsonResponse(404, { status: 'error', error: 'cylinder not found' })
    const failed = await openEditor({ cylinder: stored })
    expect(failed.find('.revisions-failed').text()).toBe('The changes could not be loaded')
  })

  it('are not asked for a new cylinder', async () => {
    await openEditor({ serial: '12345' })
    expect(historyUrls()).toEqual([])
  })
})
