import { describe, expect, it } from 'vitest'
import { usePrint } from '../../src/composables/usePrint.js'
import { jsonResponse, stubFetch } from '../helpers/fakeServer.js'

describe('usePrint', () => {
  const { allTemplates, printMeasurement } = usePrint()

  it('offers the three label templates, the blender label first', () => {
    expect(allTemplates.map((entry) => entry.template)).toEqual([
      'analyze_label',
      'tank_label_mod',
      'tank_label_owner',
    ])
  })

  it('posts the job and succeeds on 201', async () => {
    const requests = stubFetch({ 'POST /api/measurements/print': () => jsonResponse(201, { status: 'ok' }) })
    await printMeasurement('tank_label_mod', '7', 1714566896, 32, 0, 200, 33, 'Bob')
    expect(requests[0].body).toEqual({
      template: 'tank_label_mod',
      id: '7',
      timestamp: 1714566896,
      oxygen: 32,
      helium: 0,
      tankPressure: 200,
      mod: 33,
      customer: 'Bob',
    })
  })

  it.each([
    ['/api/print/jobs?id=12', '12'],
    [null, null],
    ['/somewhere/else', null],
  ])('resolves with the job id of Location %s', async (location, id) => {
    const headers = location === null ? {} : { Location: location }
    stubFetch({ 'POST /api/measurements/print': () => new Response('{"status":"ok"}', { status: 201, headers }) })
    await expect(printMeasurement('analyze_label', '7', 1, 32, 0, 200, 33, 'Bob')).resolves.toBe(id)
  })

  it.each([
    ['a full queue', () => jsonResponse(503, { status: 'error', error: 'print queue is full' })],
    ['a 200', () => jsonResponse(200, { status: 'ok' })],
    ['a 201 with an error', () => jsonResponse(201, { status: 'error', error: 'x' })],
  ])('fails on %s', async (_, answer) => {
    stubFetch({ 'POST /api/measurements/print': answer })
    await expect(printMeasurement('analyze_label', '7', 1, 32, 0, 200, 33, 'Bob')).rejects.toThrow()
  })
})
