import { describe, expect, it } from 'vitest'
import { useMod } from '../../src/composables/useMod.js'
import { jsonResponse, stubFetch, textResponse } from '../helpers/fakeServer.js'

describe('calculateMOD', () => {
  const { calculateMOD } = useMod()

  it('posts the mix and returns the whole metres', async () => {
    const requests = stubFetch({ 'POST /api/mod': () => jsonResponse(200, { mod: 40 }) })
    await expect(calculateMOD(20.94, 0)).resolves.toBe(40)
    expect(requests[0].body).toEqual({ oxygen: 20.94, helium: 0 })
    expect(requests[0].headers['Content-Type']).toBe('application/json')
  })

  it.each([
    ['a mod of 0', () => jsonResponse(200, { mod: 0 }), 'HTTP 200'],
    ['no mod', () => jsonResponse(200, {}), 'HTTP 200'],
    ['an error beside the mod', () => jsonResponse(200, { mod: 33, error: 'odd' }), 'HTTP 200, odd'],
    ['a refusal', () => jsonResponse(400, { mod: 0, error: 'oxygen must be between 0 and 100' }), 'HTTP 400'],
    ['an answer that is no JSON', () => textResponse(200, 'forty'), undefined],
  ])('fails on %s', async (_, answer, message) => {
    stubFetch({ 'POST /api/mod': answer })
    await expect(calculateMOD(0, 0)).rejects.toThrow(message)
  })
})
