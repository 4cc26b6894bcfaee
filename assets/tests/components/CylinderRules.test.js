import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it } from 'vitest'
import { jsonResponse, rulesAnswer, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

const RULES = rulesAnswer()
const FIELDS = Object.keys(RULES)

let app
let routes
let requests

beforeEach(async () => {
  routes = {
    'GET /api/cylinders/rules': () => jsonResponse(200, RULES),
    'PUT /api/cylinders/rules': (request) => jsonResponse(200, request.body),
  }
  requests = stubFetch(routes)
  app = await freshApp()
})

async function openRules() {
  const wrapper = app.mount(await app.load('components/CylinderRules.vue'), { props: { showDialog: true } })
  await flushPromises()
  return wrapper
}

const values = (wrapper) => FIELDS.map((field) => wrapper.find(`#rules-${field}`).element.value)
const puts = () => requests.filter((r) => r.method === 'PUT')

describe('CylinderRules', () => {
  it('shows the stored rules at every opening and puts the changed ones as numbers', async () => {
    const wrapper = await openRules()
    expect(values(wrapper)).toEqual(['60', '30', '12', '40', '30'])
    await wrapper.find('#rules-hydroMonths').setValue('120')
    await wrapper.find('#rules-oxygenThreshold').setValue('36.5')
    await wrapper.find('#rules-oxygenCleanMonths').setValue('0')
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(puts()[0].body).toEqual({ ...RULES, hydroMonths: 120, oxygenThreshold: 36.5, oxygenCleanMonths: 0 })
    expect(wrapper.emitted('saved')).toHaveLength(1)
    expect(wrapper.emitted('close')).toHaveLength(1)

    routes['GET /api/cylinders/rules'] = () => jsonResponse(200, rulesAnswer({ dueSoonDays: 45 }))
    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true })
    await flushPromises()
    expect(values(wrapper).at(-1)).toBe('45')
  })

  it.each([
    ['hydroMonths', '0', 'Der Wert muss zwischen 1 und 120 liegen'],
    ['oxygenCleanMonths', '', 'Der Wert muss zwischen 0 und 60 liegen'],
    ['oxygenThreshold', '20.9', 'Der Wert muss zwischen 21 und 100 liegen'],
    ['dueSoonDays', '7.5', 'Der Wert muss eine ganze Zahl sein'],
  ])('refuses %s %j with its message and the focus', async (field, typed, message) => {
    app.i18n.global.locale.value = 'de-DE'
    const wrapper = await openRules()
    await wrapper.find(`#rules-${field}`).setValue(typed)
    press('Enter')
    await flushPromises()
    expect(wrapper.find('.field-error').text()).toBe(message)
    expect(document.activeElement.id).toBe(`rules-${field}`)
    expect(puts()).toHaveLength(0)
  })

  it("shows the server's refusal and keeps the dialog", async () => {
    routes['PUT /api/cylinders/rules'] = () =>
      jsonResponse(400, { status: 'error', error: 'oxygen threshold must be between 21 and 100' })
    const wrapper = await openRules()
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(wrapper.find('.error-message').text()).toBe('The server refused: oxygen threshold must be between 21 and 100')
    expect(wrapper.emitted('close')).toBeUndefined()
  })

  it('says when the rules cannot be loaded and saves nothing then', async () => {
    routes['GET /api/cylinders/rules'] = () => Promise.reject(new TypeError('Failed to fetch'))
    const wrapper = await openRules()
    expect(wrapper.find('.error-message').text()).toBe('The rules could not be loaded')
    expect(wrapper.find('button[type=submit]').attributes('disabled')).toBeDefined()
    press('Enter')
    await flushPromises()
    expect(puts()).toHaveLength(0)
  })
})
