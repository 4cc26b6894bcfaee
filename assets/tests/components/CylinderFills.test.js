import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cylinderAnswer, jsonResponse, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

// A fill on cylinder 3 as the log answers with=cylinder: the serial is the one it was made under.
const fill = (id, serial, changes = {}) => ({
  id,
  timestamp: 1714566896,
  oxygen: 32,
  helium: 0,
  temperature: 21,
  pressure: 1013,
  tankPressure: 200,
  mod: 33,
  blender: 'Bert',
  customer: 'Anna Muster',
  cylinder: { id: '3', serial, findings: [] },
  ...changes,
})

let app
let requests

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  requests = stubFetch({
    'GET /api/measurements': () =>
      jsonResponse(200, {
        items: [fill('12', 'ZR-4711'), fill('11', 'zr 4711'), fill('10', 'DE 0815', { customer: '' }), fill('9', '')],
        total: 4,
      }),
  })
  app = await freshApp()
  // In its dialog the list is a table from 1280 px on.
  window.happyDOM.setViewport({ width: 1280, height: 800 })
})

afterEach(() => {
  window.happyDOM.setViewport({ width: 1024, height: 768 })
})

async function mountFills() {
  const wrapper = app.mount(await app.load('components/CylinderFills.vue'), {
    props: { cylinder: cylinderAnswer({ serial: 'ZR-4711' }) },
  })
  await flushPromises()
  return wrapper
}

const customerCells = (wrapper) => wrapper.findAll('tbody tr').map((tr) => tr.findAll('td')[5].text())

describe('CylinderFills', () => {
  it('asks for the cylinder with each fill and says under the customer where it was filled under another serial', async () => {
    const wrapper = await mountFills()
    expect(requests.map((r) => r.url)).toEqual(['/api/measurements?limit=10&offset=0&cylinder=3&with=cylinder'])
    expect(customerCells(wrapper)).toEqual([
      'Anna Muster',
      'Anna Muster filled as zr 4711',
      'filled as DE 0815',
      'Anna Muster',
    ])

    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(wrapper.findAll('.filled-as').map((line) => line.text())).toEqual(['gefüllt als zr 4711', 'gefüllt als DE 0815'])
  })
})
