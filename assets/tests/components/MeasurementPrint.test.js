import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

const entry = {
  id: '7',
  timestamp: 1714566896,
  oxygen: 32.4,
  helium: 0,
  temperature: 21.5,
  pressure: 1013,
  tankPressure: 232,
  mod: 30,
  blender: 'Anna',
  customer: 'Carl',
}

let app
let routes
let requests
let MeasurementPrint

beforeEach(async () => {
  routes = {
    // a stand-in MOD: 10 m plus 1 m per percent of oxygen, so answers show which mix they were for
    'POST /api/mod': (request) => jsonResponse(200, { mod: 10 + Number(request.body.oxygen) }),
    'POST /api/measurements/print': () => jsonResponse(201, { status: 'ok' }),
  }
  requests = stubFetch(routes)
  app = await freshApp()
  MeasurementPrint = await app.load('components/MeasurementPrint.vue')
})

async function openDialog(dialogData = entry) {
  const wrapper = app.mount(MeasurementPrint, { props: { showDialog: true, dialogData } })
  await flushPromises()
  return wrapper
}

const value = (wrapper, id) => wrapper.find(`#${id}`).element.value
const modRequests = () => requests.filter((r) => r.url === '/api/mod')
const printRequests = () => requests.filter((r) => r.url === '/api/measurements/print')
const shownFields = (wrapper) => wrapper.findAll('input').map((input) => input.element.id)

async function chooseTemplate(wrapper, template) {
  await wrapper.find('#template').setValue(template)
  await flushPromises()
}

describe('reset', () => {
  it.each([
    [{ oxygen: 32.4, helium: 0 }, ['32', '0']],
    [{ oxygen: 32.5, helium: 20.5 }, ['33', '21']],
    [{ oxygen: undefined, helium: null }, ['0', '0']],
  ])('rounds the mix %o to whole percent', async (mix, expected) => {
    const wrapper = await openDialog({ ...entry, ...mix })
    expect([value(wrapper, 'oxygen'), value(wrapper, 'helium')]).toEqual(expected)
  })

  it('asks the MOD of the rounded mix at the first opening', async () => {
    const wrapper = await openDialog()
    expect(modRequests().map((r) => r.body)).toEqual([{ oxygen: 32, helium: 0 }])
    expect(value(wrapper, 'mod')).toBe('42')
  })

  it('keeps the stored MOD when reopened for the same mix', async () => {
    const wrapper = await openDialog()
    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true })
    await flushPromises()
    expect(modRequests()).toHaveLength(1)
    expect(value(wrapper, 'mod')).toBe('30')
  })

  it('fills missing tank pressure, MOD and customer with 0 and empty', async () => {
    const wrapper = await openDialog({ id: '8', timestamp: 1, oxygen: 0, helium: 0 })
    await chooseTemplate(wrapper, 'tank_label_owner')
    expect(value(wrapper, 'customer')).toBe('')
    await chooseTemplate(wrapper, 'analyze_label')
    expect([value(wrapper, 'tankPressure'), value(wrapper, 'mod')]).toEqual(['0', '0'])
  })
})

describe('templates', () => {
  it.each([
    ['analyze_label', ['oxygen', 'helium', 'tankPressure', 'mod']],
    ['tank_label_mod', ['oxygen', 'helium', 'mod']],
    ['tank_label_owner', ['customer']],
  ])('%s shows %j', async (template, fields) => {
    const wrapper = await openDialog()
    await chooseTemplate(wrapper, template)
    expect(shownFields(wrapper)).toEqual(fields)
  })

  it('lists the templates by their names in the page language', async () => {
    app.i18n.global.locale.value = 'de-DE'
    const wrapper = await openDialog()
    expect(wrapper.findAll('#template option').map((o) => o.text())).toEqual([
      'Blenderetikett',
      'Tanketikett - MOD',
      'Tanketikett - Besitzer',
    ])
  })

  it("discards typed values on a change and asks the MOD of the entry's mix again", async () => {
    const wrapper = await openDialog()
    await wrapper.find('#oxygen').setValue('50')
    await wrapper.find('#tankPressure').setValue('100')
    await flushPromises()
    await chooseTemplate(wrapper, 'tank_label_mod')
    expect(value(wrapper, 'oxygen')).toBe('32')
    expect(value(wrapper, 'mod')).toBe('42')
    expect(modRequests().map((r) => r.body.oxygen)).toEqual([32, 50, 32])
  })

  it('sends the hidden values as the reset left them, the stored MOD included', async () => {
    const wrapper = await openDialog()
    await chooseTemplate(wrapper, 'tank_label_owner')
    await wrapper.find('#customer').setValue('Dora')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(printRequests()[0].body).toEqual({
      template: 'tank_label_owner',
      id: '7',
      timestamp: 1714566896,
      oxygen: 32,
      helium: 0,
      tankPressure: 232,
      mod: 30,
      customer: 'Dora',
    })
    expect(wrapper.emitted('close')).toHaveLength(1)
  })
})

describe('MOD follows the mix', () => {
  it('asks once per change of oxygen or helium and takes the last answer', async () => {
    const wrapper = await openDialog()
    await wrapper.find('#oxygen').setValue('3')
    await wrapper.find('#oxygen').setValue('36')
    await wrapper.find('#helium').setValue('10')
    await flushPromises()
    expect(modRequests().map((r) => r.body)).toEqual([
      { oxygen: 32, helium: 0 },
      { oxygen: 3, helium: 0 },
      { oxygen: 36, helium: 0 },
      { oxygen: 36, helium: 10 },
    ])
    expect(value(wrapper, 'mod')).toBe('46')
  })

  it('keeps the MOD field when the request fails', async () => {
    const wrapper = await openDialog()
    routes['POST /api/mod'] = () => jsonResponse(400, { mod: 0, error: 'oxygen must be between 0 and 100' })
    await wrapper.find('#oxygen').setValue('')
    await flushPromises()
    expect(value(wrapper, 'mod')).toBe('42')
    expect(wrapper.find('.error-message').exists()).toBe(false)
  })
})

describe('checks before printing', () => {
  async function printWith(wrapper) {
    await wrapper.find('form').trigger('submit')
    await flushPromises()
  }

  it('puts the sum message on both gases and focuses oxygen', async () => {
    const wrapper = await openDialog()
    await wrapper.find('#oxygen').setValue('60')
    await wrapper.find('#helium').setValue('50')
    await flushPromises()
    await printWith(wrapper)
    const message = 'The sum of  Oxygen and Helium must be less then or equal 100.'
    expect(wrapper.findAll('.field-error').map((e) => e.text())).toEqual([message, message])
    expect(document.activeElement.id).toBe('oxygen')
    expect(printRequests()).toHaveLength(0)
  })

  it('focuses the first failing field in field order', async () => {
    const wrapper = await openDialog()
    await wrapper.find('#tankPressure').setValue('0')
    await wrapper.find('#oxygen').setValue('101')
    await flushPromises()
    await printWith(wrapper)
    expect(document.activeElement.id).toBe('oxygen')
  })

  it.each([
    ['analyze_label', { customer: '' }],
    ['tank_label_mod', { tankPressure: undefined }],
  ])('with %s, a failing hidden field %o gets no focus and no message of its own', async (template, broken) => {
    const wrapper = await openDialog({ ...entry, ...broken })
    await chooseTemplate(wrapper, template)
    document.body.focus()
    await printWith(wrapper)
    expect(wrapper.find('.error-message').text()).toBe('Please fill in all required fields')
    expect(wrapper.find('.field-error').exists()).toBe(false)
    expect(document.activeElement).toBe(document.body)
    expect(printRequests()).toHaveLength(0)
  })

  it('focuses the customer once the owner label shows it', async () => {
    const wrapper = await openDialog({ ...entry, customer: undefined })
    await chooseTemplate(wrapper, 'tank_label_owner')
    await printWith(wrapper)
    expect(document.activeElement.id).toBe('customer')
    expect(wrapper.find('.field-error').text()).toBe('This field is required')
  })

  it('lets oxygen 0 through to the server', async () => {
    const wrapper = await openDialog({ ...entry, oxygen: 0 })
    await printWith(wrapper)
    expect(printRequests()[0].body.oxygen).toBe(0)
  })
})

describe('printing', () => {
  it('shows the failure of a full queue and keeps the values', async () => {
    routes['POST /api/measurements/print'] = () =>
      jsonResponse(503, { status: 'error', error: 'print queue is full' })
    const wrapper = await openDialog()
    await wrapper.find('#tankPressure').setValue('210')
    await flushPromises()
    press('Enter', wrapper.find('#tankPressure').element)
    await flushPromises()
    expect(wrapper.find('.error-message').text()).toBe('Failed to print')
    expect(value(wrapper, 'tankPressure')).toBe('210')
    expect(wrapper.find('button[type=submit]').text()).toBe('Print')
    expect(wrapper.emitted('close')).toBeUndefined()
  })

  it('closes on Escape and on the close mark', async () => {
    const wrapper = await openDialog()
    press('Escape')
    await wrapper.find('.modal-close').trigger('click')
    expect(wrapper.emitted('close')).toHaveLength(2)
    expect(printRequests()).toHaveLength(0)
  })
})

describe('preview', () => {
  let made
  beforeEach(() => {
    made = new Map()
    vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
      const url = `blob:label-${made.size + 1}`
      made.set(url, blob)
      return url
    })
    vi.spyOn(URL, 'revokeObjectURL').mockImplementation(() => {})
    // The stand-in label names its template and customer.
    routes['POST /api/measurements/print/preview'] = (request) =>
      new Response(`<svg>${request.body.template} ${request.body.customer}</svg>`, {
        status: 200,
        headers: { 'Content-Type': 'image/svg+xml; charset=utf-8' },
      })
  })
  afterEach(() => {
    vi.useRealTimers()
  })

  const previewRequests = () => requests.filter((r) => r.url === '/api/measurements/print/preview')
  const shownLabel = async (wrapper) => {
    const img = wrapper.find('.label-preview img')
    return img.exists() ? made.get(img.attributes('src')).text() : null
  }

  it('shows the label as an image 300 ms after the last change, and follows the template', async () => {
    vi.useFakeTimers()
    const wrapper = await openDialog()
    expect(wrapper.find('.label-preview-placeholder').text()).toBe('The preview appears once every field is valid')
    await vi.advanceTimersByTimeAsync(300)
    expect(await shownLabel(wrapper)).toBe('<svg>analyze_label Carl</svg>')
    // Exactly the request Print would send.
    expect(previewRequests().at(-1).body).toEqual({
      template: 'analyze_label',
      id: '7',
      timestamp: 1714566896,
      oxygen: 32,
      helium: 0,
      tankPressure: 232,
      mod: 42,
      customer: 'Carl',
    })
    const asked = previewRequests().length

    await chooseTemplate(wrapper, 'tank_label_owner')
    await wrapper.find('#customer').setValue('Jör')
    await vi.advanceTimersByTimeAsync(100)
    await wrapper.find('#customer').setValue('Jörg')
    await vi.advanceTimersByTimeAsync(299)
    expect(previewRequests()).toHaveLength(asked)
    await vi.advanceTimersByTimeAsync(1)
    expect(previewRequests()).toHaveLength(asked + 1)
    expect(await shownLabel(wrapper)).toBe('<svg>tank_label_owner Jörg</svg>')
  })

  it('shows the quiet placeholder while a field is invalid, without asking', async () => {
    vi.useFakeTimers()
    const wrapper = await openDialog()
    await vi.advanceTimersByTimeAsync(300)
    const asked = previewRequests().length
    await wrapper.find('#oxygen').setValue('101')
    await flushPromises()
    expect(wrapper.find('.label-preview img').exists()).toBe(false)
    expect(wrapper.find('.label-preview-placeholder').exists()).toBe(true)
    expect(wrapper.find('.error-message').exists()).toBe(false)
    await vi.advanceTimersByTimeAsync(1000)
    expect(previewRequests()).toHaveLength(asked)
  })

  it('hands the printed job to the job strip', async () => {
    routes['POST /api/measurements/print'] = () =>
      new Response('{"status":"ok"}\n', { status: 201, headers: { Location: '/api/print/jobs?id=12' } })
    const wrapper = await openDialog()
    await wrapper.find('button[type=submit]').trigger('click')
    await flushPromises()
    expect(wrapper.emitted('close')).toHaveLength(1)
    const { jobs } = (await app.module('composables/usePrintJobs.js')).usePrintJobs()
    expect(jobs.map((job) => [job.id, job.state, job.request.customer, job.request.template])).toEqual([
      ['12', 'queued', 'Carl', 'analyze_label'],
    ])
  })
})
