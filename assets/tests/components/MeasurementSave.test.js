import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cylinderAnswer, deferred, jsonResponse, rulesAnswer, settingsRoutes, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'
import { draw, stubCanvas } from '../helpers/signaturePad.js'

const reading = { id: null, timestamp: 1714566896, oxygen: 20.94, helium: 0, temperature: 21.5, pressure: 1013, tankPressure: 0 }
const stored = { ...reading, id: '7', oxygen: 32, tankPressure: 232, mod: 33, blender: 'Bert', customer: 'Carl' }

let app
let routes
let requests
let settings
let MeasurementSave

beforeEach(async () => {
  routes = {
    ...settingsRoutes({ defaultBlender: 'Anna' }),
    'POST /api/mod': () => jsonResponse(200, { mod: 40 }),
    'POST /api/measurements': () => jsonResponse(201, { status: 'ok' }),
    'PUT /api/measurements': () => jsonResponse(200, { status: 'ok' }),
  }
  requests = stubFetch(routes)
  app = await freshApp()
  const { useSettings } = await app.module('composables/useSettings.js')
  ;({ result: settings } = await app.host(useSettings))
  MeasurementSave = await app.load('components/MeasurementSave.vue')
})

async function openDialog(dialogData) {
  const wrapper = app.mount(MeasurementSave, { props: { showDialog: true, dialogData } })
  await flushPromises()
  return wrapper
}

const value = (wrapper, id) => wrapper.find(`#${id}`).element.value
const saves = () => requests.filter((r) => r.url === '/api/measurements')

describe('a new entry', () => {
  it("opens with the server's MOD for the unrounded mix, the page's default blender and the reading with units", async () => {
    const wrapper = await openDialog(reading)
    expect(requests.at(-1).body).toEqual({ oxygen: 20.94, helium: 0 })
    expect(['tankPressure', 'mod', 'blender', 'customer'].map((id) => value(wrapper, id))).toEqual([
      '0',
      '40',
      'Anna',
      '',
    ])
    // Each value as the page formats it, its unit in an element of its own beside it.
    expect(wrapper.findAll('.form-value').map((row) => row.text())).toEqual([
      '05/01/2024, 12:34:56 PM',
      '20.9 %',
      '0.0 %',
      '21.5 °C',
      '1,013 hPa',
    ])
    expect(wrapper.findAll('.reading-value').map((value) => value.text())).toEqual(['20.9', '0.0', '21.5', '1,013'])
  })

  it('writes the typed blender into the default blender, also when cancelled', async () => {
    const wrapper = await openDialog(reading)
    await wrapper.find('#blender').setValue('Eve')
    await wrapper.find('button.btn-secondary').trigger('click')
    expect(wrapper.emitted('close')).toHaveLength(1)
    expect(settings.cfgDefaultBlender.value).toBe('Eve')

    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true })
    await flushPromises()
    expect(value(wrapper, 'blender')).toBe('Eve')
  })

  it('posts the reading with the four values and closes', async () => {
    const wrapper = await openDialog(reading)
    await wrapper.find('#tankPressure').setValue('200')
    await wrapper.find('#customer').setValue(' Bob ')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()[0].body).toEqual({
      timestamp: 1714566896,
      oxygen: 20.94,
      helium: 0,
      temperature: 21.5,
      pressure: 1013,
      tankPressure: 200,
      mod: 40,
      blender: 'Anna',
      customer: 'Bob',
    })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('warns above its buttons about a reading that has not settled, and saves it all the same', async () => {
    const cases = [
      [{ state: 'settling', silentSeconds: 0 }, 'Reading not yet stable'],
      [{ state: 'stale', silentSeconds: 14 }, 'No new readings for 14 s'],
      [{ state: 'stable', silentSeconds: 0 }, null],
    ]
    for (const [readingStatus, warning] of cases) {
      const wrapper = app.mount(MeasurementSave, { props: { showDialog: true, dialogData: reading, readingStatus } })
      await flushPromises()
      const line = wrapper.find('.reading-warning')
      expect(line.exists() ? line.text() : null, readingStatus.state).toBe(warning)
      if (warning) expect(line.element.nextElementSibling.classList.contains('modal-footer')).toBe(true)
      wrapper.unmount()
    }

    const wrapper = app.mount(MeasurementSave, {
      props: { showDialog: true, dialogData: reading, readingStatus: cases[0][0] },
    })
    await flushPromises()
    await wrapper.find('#tankPressure').setValue('200')
    await wrapper.find('#customer').setValue('Bob')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()).toHaveLength(1)
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('keeps what the user typed before the MOD answer arrived', async () => {
    const mod = deferred()
    routes['POST /api/mod'] = () => mod.promise
    const wrapper = await openDialog(reading)
    await wrapper.find('#tankPressure').setValue('200')
    await wrapper.find('#customer').setValue('Bob')
    mod.resolve(jsonResponse(200, { mod: 40 }))
    await flushPromises()
    expect([value(wrapper, 'tankPressure'), value(wrapper, 'mod'), value(wrapper, 'customer')]).toEqual([
      '200',
      '40',
      'Bob',
    ])
  })

  it('shows no earlier values and no message when the MOD request fails', async () => {
    const wrapper = await openDialog(stored)
    await wrapper.setProps({ showDialog: false })
    routes['POST /api/mod'] = () => jsonResponse(400, { mod: 0, error: 'oxygen must be between 0 and 100' })
    await wrapper.setProps({ showDialog: true, dialogData: reading })
    await flushPromises()
    expect([value(wrapper, 'tankPressure'), value(wrapper, 'mod'), value(wrapper, 'customer')]).toEqual(['0', '0', ''])
    expect(wrapper.find('.error-message').exists()).toBe(false)
  })

  it('ignores a MOD answer that arrives after the dialog was reopened for an edit', async () => {
    const mod = deferred()
    routes['POST /api/mod'] = () => mod.promise
    const wrapper = await openDialog(reading)
    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true, dialogData: stored })
    mod.resolve(jsonResponse(200, { mod: 40 }))
    await flushPromises()
    expect(value(wrapper, 'mod')).toBe('33')
  })

  it('counts a 200 answer as a failure and keeps the input', async () => {
    routes['POST /api/measurements'] = () => jsonResponse(200, { status: 'ok' })
    const wrapper = await openDialog(reading)
    await wrapper.find('#tankPressure').setValue('200')
    await wrapper.find('#customer').setValue('Bob')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.error-message').text()).toBe('Failed to save')
    expect(value(wrapper, 'customer')).toBe('Bob')
    expect(wrapper.emitted('close')).toBeUndefined()
  })
})

// Whether `later` comes after `earlier` in the page.
const follows = (earlier, later) =>
  (earlier.element.compareDocumentPosition(later.element) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0

describe('an edit', () => {
  const signature = { name: 'Ben', signedAt: 1765980000, changedAfter: false }

  it.each([
    ['en-US', null, 'Correct entry', null],
    ['en-US', signature, 'Correct entry', 'This entry is signed. The change will show as made after signing.'],
    [
      'de-DE',
      signature,
      'Eintrag korrigieren',
      'Dieser Eintrag ist unterschrieben. Die Änderung wird als nach der Unterschrift gemacht angezeigt.',
    ],
  ])('is titled as a correction (%s), and says of a signed entry that the change will show', async (locale, signed, title, notice) => {
    app.i18n.global.locale.value = locale
    const wrapper = await openDialog({ ...stored, signature: signed })
    expect(wrapper.find('[role=dialog]').attributes('aria-label')).toBe(title)
    expect(wrapper.find('h2').text()).toBe(title)
    const shown = wrapper.find('.signed-notice')
    expect(shown.exists() ? shown.text() : null).toBe(notice)
    if (notice) expect(follows(shown, wrapper.find('#tankPressure'))).toBe(true)
  })

  it('starts from the entry, asks no MOD, and puts only the editable fields', async () => {
    const wrapper = await openDialog(stored)
    expect(requests.some((r) => r.url === '/api/mod')).toBe(false)
    await wrapper.find('#blender').setValue('Dora')
    expect(settings.cfgDefaultBlender.value).toBe('Anna')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()[0].method).toBe('PUT')
    expect(saves()[0].body).toEqual({ id: '7', tankPressure: 232, mod: 33, blender: 'Dora', customer: 'Carl' })
  })

  it.each([
    ['tankPressure', '', 'The value must be between 1 and 350'],
    ['tankPressure', '351', 'The value must be between 1 and 350'],
    ['mod', '', 'The value must be between 6 and 150'],
    ['mod', '151', 'The value must be between 6 and 150'],
    ['blender', '   ', 'This field is required'],
    ['customer', 'x'.repeat(41), 'This field must not exceed 40 characters'],
  ])('refuses %s %j with its message and the focus', async (field, typed, message) => {
    const wrapper = await openDialog(stored)
    await wrapper.find(`#${field}`).setValue(typed)
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.field-error').text()).toBe(message)
    expect(wrapper.find(`#${field}`).classes()).toContain('input-error')
    expect(wrapper.find('.error-message').text()).toBe('Please fill in all required fields')
    expect(document.activeElement.id).toBe(field)
    expect(saves()).toHaveLength(0)

    await wrapper.find(`#${field}`).setValue('42')
    expect(wrapper.find('.field-error').exists()).toBe(false)
    expect(wrapper.find('.error-message').exists()).toBe(false)
  })

  it('accepts the upper bounds and focuses the first of several failures', async () => {
    const wrapper = await openDialog(stored)
    await wrapper.find('#customer').setValue('')
    await wrapper.find('#mod').setValue('5')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(document.activeElement.id).toBe('mod')
    await wrapper.find('#tankPressure').setValue('350')
    await wrapper.find('#mod').setValue('150')
    await wrapper.find('#customer').setValue('c'.repeat(40))
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()).toHaveLength(1)
  })
})

describe('keys', () => {
  it('saves on Enter even with the focus on Cancel', async () => {
    const wrapper = await openDialog(stored)
    wrapper.find('button.btn-secondary').element.focus()
    const event = press('Enter')
    await flushPromises()
    expect(event.defaultPrevented).toBe(true)
    expect(saves()).toHaveLength(1)
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('closes on Escape without saving, also while a save is under way', async () => {
    const answer = deferred()
    routes['PUT /api/measurements'] = () => answer.promise
    const wrapper = await openDialog(stored)
    press('Escape')
    expect(wrapper.emitted('close')).toHaveLength(1)
    expect(saves()).toHaveLength(0)

    await wrapper.find('form').trigger('submit')
    expect(wrapper.find('button[type=submit]').text()).toBe('Saving...')
    const ignored = press('Enter')
    expect(ignored.defaultPrevented).toBe(false)
    press('Escape')
    expect(wrapper.emitted('close')).toHaveLength(2)
    expect(saves()).toHaveLength(1)
    answer.resolve(jsonResponse(200, { status: 'ok' }))
    await flushPromises()
  })

  it('stops listening once hidden', async () => {
    const wrapper = await openDialog(stored)
    await wrapper.setProps({ showDialog: false })
    press('Enter', document.body)
    press('Escape', document.body)
    await flushPromises()
    expect(saves()).toHaveLength(0)
    expect(wrapper.emitted('close')).toBeUndefined()
  })
})

describe('a cylinder', () => {
  const anna = cylinderAnswer({ inspectionDue: '2026-11', oxygenCleanSince: '' })
  const nitrox = { ...reading, oxygen: 50 }
  const overdue = { code: 'inspection_overdue', severity: 'stop', due: '2026-11' }
  const oxygen = { code: 'oxygen_service', severity: 'stop' }
  const soon = { code: 'hydro_due_soon', severity: 'note', due: '2027-01' }

  let found

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    found = () => []
    routes['GET /api/cylinders'] = () => jsonResponse(200, { items: [anna], total: 1 })
    routes['GET /api/cylinders/check'] = (request) => jsonResponse(200, { findings: found(request) })
  })

  afterEach(() => {
    vi.useRealTimers()
  })

  const checks = () => requests.filter((r) => r.url.startsWith('/api/cylinders/check')).map((r) => r.url)
  const shownFindings = (wrapper) => wrapper.findAll('.finding').map((f) => [f.classes()[1], f.text()])
  const submitButton = (wrapper) => wrapper.find('button[type=submit]')

  async function pick(wrapper, text = '123') {
    const input = wrapper.find('#cylinder')
    input.element.focus()
    await input.setValue(text)
    vi.advanceTimersByTime(300)
    await flushPromises()
    press('ArrowDown', input.element)
    const enter = press('Enter', input.element)
    await flushPromises()
    return enter
  }

  it('is picked by keyboard without saving, names an empty customer, is checked and posted', async () => {
    const wrapper = await openDialog(reading)
    await pick(wrapper)
    expect(saves()).toHaveLength(0)
    expect(value(wrapper, 'cylinder')).toBe('12345')
    expect(value(wrapper, 'customer')).toBe('Anna Muster')
    expect(checks()).toEqual(['/api/cylinders/check?id=3&oxygen=20.94&tankPressure=0'])
    expect(wrapper.find('.cylinder-clean').text()).toBe('✓ No finding')

    await wrapper.find('#tankPressure').setValue('200')
    await flushPromises()
    expect(checks().at(-1)).toBe('/api/cylinders/check?id=3&oxygen=20.94&tankPressure=200')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()[0].body).toMatchObject({ tankPressure: 200, customer: 'Anna Muster', cylinderId: '3' })
  })

  it('refuses typed words that name no picked cylinder, and saves without one once they are gone', async () => {
    const wrapper = await openDialog(reading)
    await wrapper.find('#tankPressure').setValue('200')
    await wrapper.find('#customer').setValue('Bob')
    await wrapper.find('#cylinder').setValue('12345')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.field-error').text()).toBe('Please pick a cylinder from the list or clear the field')
    expect(wrapper.find('#cylinder').classes()).toContain('input-error')
    expect(document.activeElement.id).toBe('cylinder')
    expect(saves()).toHaveLength(0)

    await wrapper.find('#cylinder').setValue('')
    expect(wrapper.find('.field-error').exists()).toBe(false)
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()[0].body).not.toHaveProperty('cylinderId')
  })

  it('leaves a typed customer as it is', async () => {
    const wrapper = await openDialog(reading)
    await wrapper.find('#customer').setValue('Bob')
    await pick(wrapper)
    expect(value(wrapper, 'customer')).toBe('Bob')
  })

  it('shows notes in amber and saves as usual', async () => {
    found = () => [soon]
    const wrapper = await openDialog(nitrox)
    await pick(wrapper)
    expect(shownFindings(wrapper)).toEqual([['finding-note', 'Note Hydro due 01/2027']])
    expect(submitButton(wrapper).text()).toBe('Save')
    expect(submitButton(wrapper).attributes('disabled')).toBeUndefined()
  })

  it('with a stop finding saves anyway only once the finding is ticked as seen', async () => {
    found = () => [overdue, oxygen]
    const wrapper = await openDialog(nitrox)
    await pick(wrapper)
    await wrapper.find('#tankPressure').setValue('200')
    await flushPromises()
    expect(shownFindings(wrapper)).toEqual([
      ['finding-stop', 'Stop Inspection due since 11/2026'],
      ['finding-stop', 'Stop not oxygen clean – 50.0 % O₂'],
    ])
    expect(submitButton(wrapper).text()).toBe('Save anyway')
    expect(submitButton(wrapper).attributes('disabled')).toBeDefined()

    press('Enter')
    await flushPromises()
    expect(saves()).toHaveLength(0)
    expect(wrapper.find('.error-message').text()).toBe('Please confirm first that you have seen the finding')
    expect(document.activeElement.id).toBe('finding-seen')

    await wrapper.find('#finding-seen').setValue(true)
    expect(submitButton(wrapper).attributes('disabled')).toBeUndefined()
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()[0].body).toMatchObject({ cylinderId: '3' })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('hands the stop findings seen on to the diver who signs the fill', async () => {
    stubCanvas()
    routes['POST /api/measurements'] = () =>
      new Response(JSON.stringify({ status: 'ok' }), {
        status: 201,
        headers: { 'Content-Type': 'application/json', Location: '/api/measurements/history?id=42' },
      })
    found = () => [overdue, soon]
    const wrapper = await openDialog(nitrox)
    await pick(wrapper)
    await wrapper.find('#tankPressure').setValue('200')
    await flushPromises()
    await wrapper.find('#finding-seen').setValue(true)
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    await submitButton(wrapper).trigger('click')
    await flushPromises()
    expect(wrapper.findAll('.sign-findings .finding').map((f) => f.text())).toEqual(['Stop Inspection due since 11/2026'])
  })

  it('asks for the tick again when the stop findings change, not when they stay', async () => {
    const overPressure = { code: 'over_working_pressure', severity: 'stop' }
    found = (request) => (request.url.endsWith('tankPressure=300') ? [oxygen, overPressure] : [oxygen])
    const wrapper = await openDialog(nitrox)
    await pick(wrapper)
    await wrapper.find('#finding-seen').setValue(true)
    await wrapper.find('#tankPressure').setValue('200')
    await flushPromises()
    expect(wrapper.find('#finding-seen').element.checked).toBe(true)
    await wrapper.find('#tankPressure').setValue('300')
    await flushPromises()
    expect(shownFindings(wrapper).at(-1)).toEqual(['finding-stop', 'Stop above working pressure 232 bar'])
    expect(wrapper.find('#finding-seen').element.checked).toBe(false)
  })

  it('decides on the answer for the fill as it is, even when saving comes first', async () => {
    const answer = deferred()
    routes['GET /api/cylinders/check'] = () => answer.promise.then(() => jsonResponse(200, { findings: [oxygen] }))
    const wrapper = await openDialog(nitrox)
    await pick(wrapper)
    await wrapper.find('#tankPressure').setValue('200')
    await wrapper.find('form').trigger('submit')
    answer.resolve()
    await flushPromises()
    expect(saves()).toHaveLength(0)
    expect(wrapper.find('.error-message').text()).toBe('Please confirm first that you have seen the finding')
  })

  it('adds a cylinder that is not registered yet and picks it', async () => {
    routes['GET /api/cylinders'] = () => jsonResponse(200, { items: [], total: 0 })
    routes['GET /api/cylinders/rules'] = () => jsonResponse(200, rulesAnswer())
    routes['POST /api/cylinders'] = (request) =>
      jsonResponse(201, { id: '9', ...request.body, created: 1, changed: 1, findings: [] })
    const wrapper = await openDialog(reading)
    await wrapper.find('#cylinder').setValue(' NEW-1 ')
    vi.advanceTimersByTime(300)
    await flushPromises()
    expect(wrapper.find('.picker-empty').text()).toBe('No cylinder found')

    await wrapper.find('.btn-quiet').trigger('click')
    await flushPromises()
    const editor = wrapper.findAll('[role=dialog]').at(-1)
    expect(editor.attributes('aria-label')).toBe('New cylinder')
    expect(value(wrapper, 'cylinder-serial')).toBe('NEW-1')
    await wrapper.find('#cylinder-owner').setValue('Dora')
    await wrapper.find('#cylinder-capacity').setValue('11.1')
    await wrapper.find('#cylinder-working-pressure').setValue('207')
    await wrapper.find('#cylinder-last-hydro').setValue('2024-05')
    await wrapper.find('#cylinder-last-inspection').setValue('2026-01')
    press('Enter', wrapper.find('#cylinder-owner').element)
    await flushPromises()

    expect(wrapper.findAll('[role=dialog]')).toHaveLength(1)
    expect(value(wrapper, 'cylinder')).toBe('NEW-1')
    expect(value(wrapper, 'customer')).toBe('Dora')
    expect(checks()).toEqual(['/api/cylinders/check?id=9&oxygen=20.94&tankPressure=0'])
    expect(saves()).toHaveLength(0)
  })

  it('of an edited entry stays linked unless another one is picked', async () => {
    const linked = { ...stored, cylinder: { id: '5', serial: '12400', findings: [oxygen] } }
    const wrapper = await openDialog(linked)
    expect(value(wrapper, 'cylinder')).toBe('12400')
    expect(checks()).toEqual([])
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()[0].body).not.toHaveProperty('cylinderId')

    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true, dialogData: linked })
    await pick(wrapper)
    expect(value(wrapper, 'customer')).toBe('Carl')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(saves()[1].body).toEqual({ id: '7', tankPressure: 232, mod: 33, blender: 'Bert', customer: 'Carl', cylinderId: '3' })
  })
})

describe('after saving a new entry', () => {
  beforeEach(() => {
    routes['POST /api/measurements'] = () =>
      new Response(JSON.stringify({ status: 'ok' }), {
        status: 201,
        headers: { 'Content-Type': 'application/json', Location: '/api/measurements/history?id=42' },
      })
    routes['POST /api/measurements/signature'] = (request) =>
      jsonResponse(201, { id: request.body.id, name: request.body.name, signedAt: 1765980000 })
  })

  async function saveNew() {
    const wrapper = await openDialog({ ...reading, oxygen: 32 })
    await wrapper.find('#tankPressure').setValue('200')
    await wrapper.find('#customer').setValue(' Bob ')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    return wrapper
  }

  const dialogTitle = (wrapper) => wrapper.find('[role=dialog]').attributes('aria-label')

  it('offers the diver signature of the entry the server named, in the page language', async () => {
    const wrapper = await saveNew()
    expect(saves()).toHaveLength(1)
    expect(wrapper.emitted('close')).toBeUndefined()
    expect(dialogTitle(wrapper)).toBe('Measurement saved')
    expect(wrapper.find('button[type=submit]').text()).toBe('Have the diver sign now')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(wrapper.find('button[type=submit]').text()).toBe('Jetzt vom Taucher unterschreiben lassen')
    expect(wrapper.find('.modal-footer .btn-secondary').text()).toBe('Schließen')
  })

  it('opens the sign dialog for the saved values and signs the new id', async () => {
    stubCanvas({ width: 600, height: 240 })
    const wrapper = await saveNew()
    await wrapper.find('button[type=submit]').trigger('click')
    await flushPromises()
    expect(dialogTitle(wrapper)).toBe("Diver's signature")
    expect(wrapper.find('.sign-statement').text()).toBe(
      'I analysed the gas in my cylinder myself: 32.0 % O₂, 0.0 % He, MOD 40 m, 200 bar, 05/01/2024 12:34 PM',
    )
    expect(wrapper.find('#signer-name').element.value).toBe('')
    await wrapper.find('.take-customer').trigger('click')
    expect(wrapper.find('#signer-name').element.value).toBe('Bob')
    draw(wrapper.find('canvas').element, [[20, 40], [60, 40]])
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(requests.at(-1).body).toMatchObject({ id: '42', name: 'Bob', width: 600, height: 240 })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('closes on Close or Escape without a signature, and opens as a form again', async () => {
    const wrapper = await saveNew()
    await wrapper.find('.modal-footer .btn-secondary').trigger('click')
    expect(wrapper.emitted('close')).toHaveLength(1)
    press('Escape')
    expect(wrapper.emitted('close')).toHaveLength(2)

    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true })
    await flushPromises()
    expect(dialogTitle(wrapper)).toBe('Save Measurement')
    expect(requests.some((r) => r.url === '/api/measurements/signature')).toBe(false)
  })
})

describe('the corrections of an edited entry', () => {
  const time = Date.UTC(2026, 11, 17, 15, 2) / 1000
  const history = {
    revisions: [
      { time, address: '192.168.1.23', changes: [{ field: 'tankPressure', from: 200, to: 230 }] },
      {
        time: time + 60,
        address: '192.168.1.24',
        changes: [
          { field: 'customer', from: 'Bert', to: 'Carl' },
          { field: 'cylinderId', from: '', to: '3' },
        ],
      },
    ],
  }

  const lines = (wrapper) => wrapper.findAll('.revisions li').map((li) => li.text())

  it('stand under the form and above the buttons, one line each, cylinders by their serials', async () => {
    routes['GET /api/measurements/history'] = () => jsonResponse(200, history)
    routes['GET /api/cylinders'] = () => jsonResponse(200, cylinderAnswer())
    const wrapper = await openDialog(stored)
    expect(requests.filter((r) => r.method === 'GET').map((r) => r.url).slice(-2)).toEqual([
      '/api/measurements/history?id=7',
      '/api/cylinders?id=3',
    ])
    expect(lines(wrapper)).toEqual([
      '12/17/2026 3:02 PM – Tank Pressure 200 → 230 bar, from 192.168.1.23',
      '12/17/2026 3:03 PM – Customer Bert → Carl; Cylinder none → 12345, from 192.168.1.24',
    ])
    expect(wrapper.find('.revisions').element.previousElementSibling.classList.contains('modal-layout')).toBe(true)
    expect(follows(wrapper.find('.revisions'), wrapper.find('.modal-footer'))).toBe(true)
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(wrapper.find('.revisions h3').text()).toBe('Korrekturen')
    expect(lines(wrapper)[0]).toBe('17.12.2026 15:02 – Flaschendruck 200 → 230 bar, von 192.168.1.23')
  })

  it('are left out for an entry without any, and said to be missing when they cannot be read', async () => {
    routes['GET /api/measurements/history'] = () => jsonResponse(200, { revisions: [] })
    const plain = await openDialog(stored)
    expect(plain.find('.revisions').exists()).toBe(false)
    expect(plain.find('.revisions-failed').exists()).toBe(false)
    plain.unmount()

    routes['GET /api/measurements/history'] = () => jsonResponse(404, { status: 'error', error: 'measurement not found' })
    const failed = await openDialog(stored)
    expect(failed.find('.revisions-failed').text()).toBe('The corrections could not be loaded')
  })

  it('are not asked for a new entry', async () => {
    await openDialog(reading)
    expect(requests.some((r) => r.url.startsWith('/api/measurements/history'))).toBe(false)
  })
})
