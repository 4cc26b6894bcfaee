import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { jsonResponse, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

const cylinder = (id, serial, owner, retired = false) => ({ id, serial, owner, retired, findings: [] })
const MATCHES = [cylinder('3', '12345', 'Anna Muster'), cylinder('4', '12399', 'Ben Berg', true), cylinder('5', '12400', 'Carla')]

let app
let requests
let picked
let query

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  requests = stubFetch({ 'GET /api/cylinders': () => jsonResponse(200, { items: MATCHES, total: 3 }) })
  app = await freshApp()
  picked = ref(null)
  query = ref('')
})

afterEach(() => {
  vi.useRealTimers()
})

async function mountPicker() {
  const CylinderPicker = await app.load('components/CylinderPicker.vue')
  const wrapper = app.mount(
    defineComponent({
      setup: () => () =>
        h(CylinderPicker, {
          modelValue: picked.value,
          'onUpdate:modelValue': (value) => (picked.value = value),
          query: query.value,
          'onUpdate:query': (value) => (query.value = value),
          inputId: 'cylinder',
          label: 'Cylinder',
        }),
    }),
  )
  const input = wrapper.find('#cylinder')
  input.element.focus()
  return { wrapper, input }
}

async function type(input, text) {
  await input.setValue(text)
  vi.advanceTimersByTime(300)
  await flushPromises()
}

const options = (wrapper) => wrapper.findAll('[role=option]')

describe('CylinderPicker', () => {
  it('asks for eight matches once typing pauses, and lists them as a list box', async () => {
    const { wrapper, input } = await mountPicker()
    await input.setValue('1')
    vi.advanceTimersByTime(299)
    await input.setValue('12')
    vi.advanceTimersByTime(299)
    expect(requests).toHaveLength(0)
    vi.advanceTimersByTime(1)
    await flushPromises()
    expect(requests.map((r) => r.url)).toEqual(['/api/cylinders?limit=8&offset=0&q=12'])

    expect(input.attributes('aria-expanded')).toBe('true')
    const listbox = wrapper.find('[role=listbox]')
    expect(input.attributes('aria-controls')).toBe(listbox.attributes('id'))
    expect(options(wrapper).map((o) => o.text())).toEqual(['12345 Anna Muster', '12399 Ben Berg (retired)', '12400 Carla'])
    expect(options(wrapper)[1].attributes('aria-disabled')).toBe('true')
  })

  it('moves through the matches with the arrow keys, wrapping round, and picks with Enter', async () => {
    const { wrapper, input } = await mountPicker()
    await type(input, '12')
    const activeText = () => wrapper.find(`#${input.attributes('aria-activedescendant')}`).text()

    press('ArrowUp', input.element)
    await flushPromises()
    expect(activeText()).toBe('12400 Carla')
    press('ArrowDown', input.element)
    await flushPromises()
    expect(activeText()).toBe('12345 Anna Muster')
    expect(options(wrapper)[0].attributes('aria-selected')).toBe('true')

    const enter = press('Enter', input.element)
    await flushPromises()
    expect(enter.defaultPrevented).toBe(true)
    expect(picked.value).toEqual(MATCHES[0])
    expect(query.value).toBe('12345')
    expect(input.attributes('aria-expanded')).toBe('false')
  })

  it('does not pick a retired cylinder, by key or by click', async () => {
    const { wrapper, input } = await mountPicker()
    await type(input, '12')
    press('ArrowDown', input.element)
    press('ArrowDown', input.element)
    press('Enter', input.element)
    await options(wrapper)[1].trigger('click')
    expect(picked.value).toBeNull()
    await options(wrapper)[2].trigger('click')
    expect(picked.value).toEqual(MATCHES[2])
  })

  it('closes the list on Escape and keeps Escape and Enter from the page only while it is open', async () => {
    const { input } = await mountPicker()
    await type(input, '12')
    expect(press('Escape', input.element).defaultPrevented).toBe(true)
    await flushPromises()
    expect(input.attributes('aria-expanded')).toBe('false')
    expect(press('Escape', input.element).defaultPrevented).toBe(false)
    expect(press('Enter', input.element).defaultPrevented).toBe(false)
  })

  it('drops the pick when the text changes, and says when nothing matches', async () => {
    const { wrapper, input } = await mountPicker()
    await type(input, '12')
    await options(wrapper)[0].trigger('click')
    requests.length = 0
    stubFetch({ 'GET /api/cylinders': () => jsonResponse(200, { items: [], total: 0 }) })
    await type(input, '123456')
    expect(picked.value).toBeNull()
    expect(wrapper.find('[role=status]').text()).toBe('No cylinder found')
    expect(input.attributes('aria-expanded')).toBe('false')
  })

  it('keeps the newest answer when an older one comes late', async () => {
    let answerFirst
    stubFetch({
      'GET /api/cylinders': (request) =>
        request.url.endsWith('q=1')
          ? new Promise((resolve) => {
              answerFirst = () => resolve(jsonResponse(200, { items: MATCHES, total: 3 }))
            })
          : jsonResponse(200, { items: [MATCHES[2]], total: 1 }),
    })
    const { wrapper, input } = await mountPicker()
    await type(input, '1')
    await type(input, '124')
    answerFirst()
    await flushPromises()
    expect(options(wrapper).map((o) => o.text())).toEqual(['12400 Carla'])
  })
})
