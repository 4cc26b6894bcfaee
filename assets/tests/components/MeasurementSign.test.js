import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it } from 'vitest'
import { jsonResponse, settingsRoutes, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'
import { draw, pointer, stubCanvas } from '../helpers/signaturePad.js'

const fill = {
  id: '7',
  timestamp: Date.UTC(2026, 11, 17, 14, 5, 30) / 1000,
  oxygen: 32,
  helium: 0,
  temperature: 21,
  pressure: 1013,
  tankPressure: 200,
  mod: 33,
  blender: 'Ben',
  customer: 'Anna Muster ',
  cylinder: null,
}
// The field's box on the page starts at (10, 20); a line of 40 px, drawn left to right.
const LINE = [[20, 40], [30, 40], [40, 40], [50, 40], [60, 40]]

let app
let routes
let requests
let field
let MeasurementSign

beforeEach(async () => {
  routes = {
    ...settingsRoutes(),
    'POST /api/measurements/signature': (request) =>
      jsonResponse(201, { id: request.body.id, name: request.body.name, signedAt: 1765980000 }),
  }
  requests = stubFetch(routes)
  field = stubCanvas()
  app = await freshApp()
  MeasurementSign = await app.load('components/MeasurementSign.vue')
})

// The diver's name is typed unless `name` is null.
async function openSign(entry = fill, name = 'Anna Muster') {
  const wrapper = app.mount(MeasurementSign, { props: { entry } })
  await flushPromises()
  if (name !== null) await wrapper.find('#signer-name').setValue(name)
  return wrapper
}

const canvas = (wrapper) => wrapper.find('canvas').element
const confirmButton = (wrapper) => wrapper.find('button[type=submit]')
// Whether `later` comes after `earlier` in the page.
const follows = (earlier, later) =>
  (earlier.element.compareDocumentPosition(later.element) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0
const posted = () => requests.filter((r) => r.url === '/api/measurements/signature')

describe('the statement', () => {
  it.each([
    [
      fill,
      'I analysed the gas in my cylinder myself: 32.0 % O₂, 0.0 % He, MOD 33 m, 200 bar, 12/17/2026 2:05 PM',
      'Ich habe das Gas in meiner Flasche selbst analysiert: 32,0 % O₂, 0,0 % He, MOD 33 m, 200 bar, 17.12.2026 14:05',
    ],
    [
      { ...fill, oxygen: 20.94, helium: 35.25, mod: 56, tankPressure: 232, cylinder: { id: '3', serial: '12345' } },
      'I analysed the gas in my cylinder myself: 20.9 % O₂, 35.3 % He, MOD 56 m, 232 bar, cylinder 12345, 12/17/2026 2:05 PM',
      'Ich habe das Gas in meiner Flasche selbst analysiert: 20,9 % O₂, 35,3 % He, MOD 56 m, 232 bar, Flasche 12345, 17.12.2026 14:05',
    ],
  ])('says what the diver confirms, in the page language', async (entry, english, german) => {
    const wrapper = await openSign(entry)
    expect(wrapper.find('.sign-statement').text()).toBe(english)
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(wrapper.find('.sign-statement').text()).toBe(german)
    expect(wrapper.find('[role=dialog]').attributes('aria-label')).toBe('Unterschrift des Tauchers')
  })
})

describe('the stop findings the blender saw', () => {
  const cylinder = {
    id: '3',
    serial: '12345',
    findings: [
      { code: 'inspection_overdue', severity: 'stop', due: '2026-11' },
      { code: 'hydro_due_soon', severity: 'note', due: '2027-01' },
      { code: 'oxygen_service', severity: 'stop' },
    ],
  }

  it('are named above the name and the signature, in the page language', async () => {
    const wrapper = await openSign({ ...fill, cylinder })
    const shown = () => [wrapper.find('.sign-findings > p').text(), ...wrapper.findAll('.sign-findings .finding').map((f) => f.text())]
    expect(shown()).toEqual([
      'The blender saw these findings for this fill:',
      'Stop Inspection due since 11/2026',
      'Stop not oxygen clean – 32.0 % O₂',
    ])
    expect(follows(wrapper.find('.sign-findings'), wrapper.find('#signer-name'))).toBe(true)
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(shown()).toEqual([
      'Der Blender hat bei dieser Füllung diese Befunde gesehen:',
      'Stopp Prüfung fällig seit 11/2026',
      'Stopp nicht für Sauerstoff gereinigt – 32,0 % O₂',
    ])
  })

  it.each([
    ['notes only', { ...cylinder, findings: [cylinder.findings[1]] }],
    ['no findings stored', { id: '3', serial: '12345' }],
    ['no cylinder', null],
  ])('are left out with %s', async (_, linked) => {
    const wrapper = await openSign({ ...fill, cylinder: linked })
    expect(wrapper.find('.sign-findings').exists()).toBe(false)
  })
})

describe('signing', () => {
  it("offers the customer's name with one tap and posts the name, the field size and the strokes as drawn, then closes", async () => {
    const wrapper = await openSign(fill, null)
    // A customer (a dive school) need not be the diver: the name is offered, not filled in.
    expect(wrapper.find('#signer-name').element.value).toBe('')
    const take = wrapper.find('.take-customer')
    expect(take.text()).toBe('Use the customer name: Anna Muster')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(take.text()).toBe('Kundenname übernehmen: Anna Muster')
    await take.trigger('click')
    expect(wrapper.find('#signer-name').element.value).toBe('Anna Muster')
    await wrapper.find('#signer-certification').setValue(' PADI 1234 ')
    draw(canvas(wrapper), LINE)
    // A tap draws no line and is not sent.
    draw(canvas(wrapper), [[300, 100]])
    draw(canvas(wrapper), [[100, 100], [100.5, 101], [100, 130]])
    await flushPromises()
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(posted()).toHaveLength(1)
    expect(posted()[0].body).toEqual({
      id: '7',
      name: 'Anna Muster',
      certification: 'PADI 1234',
      width: 600,
      height: 240,
      strokes: [
        [[10, 20], [20, 20], [30, 20], [40, 20], [50, 20]],
        [[90, 80], [90, 110]],
      ],
    })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })

  it('allows Confirm once the lines are 30 px long, and not again after Clear', async () => {
    const wrapper = await openSign()
    expect(confirmButton(wrapper).attributes('disabled')).toBeDefined()
    expect(confirmButton(wrapper).text()).toBe('Confirm')

    draw(canvas(wrapper), [[20, 40], [48, 40]])
    await flushPromises()
    expect(confirmButton(wrapper).attributes('disabled')).toBeDefined()
    draw(canvas(wrapper), [[20, 60], [22, 60]])
    await flushPromises()
    expect(confirmButton(wrapper).attributes('disabled')).toBeUndefined()

    await wrapper.find('.signature-clear').trigger('click')
    expect(confirmButton(wrapper).attributes('disabled')).toBeDefined()
    expect(field.pen.lines).toEqual([])
    press('Enter')
    await flushPromises()
    expect(wrapper.find('.error-message').text()).toBe('Please sign in the field first')
    expect(posted()).toHaveLength(0)

    draw(canvas(wrapper), LINE)
    await flushPromises()
    expect(wrapper.find('.error-message').exists()).toBe(false)
    press('Enter')
    await flushPromises()
    expect(posted()[0].body.strokes).toEqual([[[10, 20], [20, 20], [30, 20], [40, 20], [50, 20]]])
  })

  it.each([
    ['signer-name', '  ', 'This field is required'],
    ['signer-name', 'x'.repeat(41), 'This field must not exceed 40 characters'],
    ['signer-certification', 'x'.repeat(41), 'This field must not exceed 40 characters'],
  ])('refuses %s %j with its message and the focus', async (id, typed, message) => {
    const wrapper = await openSign()
    draw(canvas(wrapper), LINE)
    await wrapper.find(`#${id}`).setValue(typed)
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.field-error').text()).toBe(message)
    expect(document.activeElement.id).toBe(id)
    expect(posted()).toHaveLength(0)
  })

  it.each([
    [() => jsonResponse(409, { status: 'error', error: 'measurement is already signed' }), 'The server refused: measurement is already signed', 'Der Server hat abgelehnt: measurement is already signed'],
    [() => Promise.reject(new TypeError('Failed to fetch')), 'The signature could not be saved', 'Die Unterschrift konnte nicht gespeichert werden'],
  ])('shows why it was not stored and stays open', async (answer, english, german) => {
    routes['POST /api/measurements/signature'] = answer
    const wrapper = await openSign()
    draw(canvas(wrapper), LINE)
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.error-message').text()).toBe(english)
    app.i18n.global.locale.value = 'de-DE'
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.error-message').text()).toBe(german)
    expect(wrapper.emitted('close')).toBeUndefined()
  })
})

describe('the signature field', () => {
  it('draws sharp on a dense screen, follows one pointer, and keeps the strokes when resized', async () => {
    const wrapper = await openSign()
    const pad = canvas(wrapper)
    expect([pad.width, pad.height]).toEqual([1200, 480])
    expect(field.pen.transform).toEqual([2, 0, 0, 2, 0, 0])
    expect(wrapper.find('.signature-pad').attributes('aria-labelledby')).toBe('signature-pad-label')

    // A second finger while the first draws is ignored; the first is captured.
    pad.dispatchEvent(pointer('pointerdown', [20, 40], 1))
    expect(pad.hasPointerCapture(1)).toBe(true)
    pad.dispatchEvent(pointer('pointerdown', [200, 200], 2))
    pad.dispatchEvent(pointer('pointermove', [210, 200], 2))
    pad.dispatchEvent(pointer('pointermove', [40, 40], 1))
    pad.dispatchEvent(pointer('pointerup', [210, 200], 2))
    pad.dispatchEvent(pointer('pointermove', [60, 40], 1))
    pad.dispatchEvent(pointer('pointerup', [60, 40], 1))
    expect(field.pen.lines).toEqual([
      [[10, 20], [30, 20]],
      [[30, 20], [50, 20]],
    ])

    // Turned to half the size: the bitmap follows, the strokes keep their coordinates.
    field.resize(300, 120)
    expect([pad.width, pad.height]).toEqual([600, 240])
    expect(field.pen.transform).toEqual([1, 0, 0, 1, 0, 0])
    expect(field.pen.lines).toEqual([[[10, 20], [30, 20], [50, 20]]])
    draw(pad, [[10, 20], [40, 20]])
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(posted()[0].body).toMatchObject({
      width: 600,
      height: 240,
      strokes: [
        [[10, 20], [30, 20], [50, 20]],
        [[0, 0], [60, 0]],
      ],
    })
  })
})
