import { beforeEach, describe, expect, it } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'
import { jsonResponse, stubFetch, textResponse } from '../helpers/fakeServer.js'

let app
let measurement

beforeEach(async () => {
  app = await freshApp()
  const { useMeasurement } = await app.module('composables/useMeasurement.js')
  measurement = useMeasurement()
})

const range = (min, max) => `The value must be between ${min} and ${max}`
const REQUIRED = 'This field is required'
const TOO_LONG = 'This field must not exceed 40 characters'

describe('field rules', () => {
  it.each([
    ['isValidOxygen', [0, 100, '', '100'], [-0.1, 100.1, 'abc', '1,5'], range(0, 100)],
    ['isValidHelium', [0, 100, 0.5], [-1, 101, NaN, undefined], range(0, 100)],
    ['isValidTankPressure', [1, 350, '200'], [0, 351, '', 'x'], range(1, 350)],
    ['isValidTankMod', [6, 150, 40], [5.9, 151, '', null], range(6, 150)],
  ])('%s accepts %j and refuses %j', (rule, accepted, refused, message) => {
    for (const value of accepted) expect(measurement[rule](value), String(value)).toBe('')
    for (const value of refused) expect(measurement[rule](value), String(value)).toBe(message)
  })

  it.each(['isValidBlender', 'isValidCustomer'])('%s wants a name of at most 40 characters', (rule) => {
    const check = measurement[rule]
    expect(check('Anna')).toBe('')
    expect(check(' Anna ')).toBe('')
    expect(check('é'.repeat(40))).toBe('')
    expect(check(`${'a'.repeat(39)} `)).toBe('')
    expect(check('a'.repeat(41))).toBe(TOO_LONG)
    for (const empty of ['', '   ', null, undefined]) expect(check(empty)).toBe(REQUIRED)
  })

  it('refuses a mix above 100 percent, naming both gases in the page language', () => {
    const { isValidOxygenHelium } = measurement
    expect(isValidOxygenHelium(60, 40)).toBe('')
    expect(isValidOxygenHelium('60', '40')).toBe('')
    expect(isValidOxygenHelium(60.5, 40)).toBe('The sum of  Oxygen and Helium must be less then or equal 100.')
    app.i18n.global.locale.value = 'de-DE'
    expect(isValidOxygenHelium(60, 50)).toBe(
      'Die Summe von Sauerstoff und Helium muss kleiner oder gleich 100 sein.',
    )
    expect(measurement.isValidTankMod(0)).toBe('Der Wert muss zwischen 6 und 150 liegen')
  })
})

describe('saveMeasurement', () => {
  const reading = [1714566896, 20.9, 0, 21.5, 1013]

  it('posts a new entry with trimmed names and expects 201', async () => {
    const requests = stubFetch({ 'POST /api/measurements': () => jsonResponse(201, { status: 'ok' }) })
    await measurement.saveMeasurement(null, ...reading, 200, 40, ' Anna ', ' Bob Diver ')
    expect(requests[0].headers['Content-Type']).toBe('application/json')
    expect(requests[0].body).toEqual({
      timestamp: 1714566896,
      oxygen: 20.9,
      helium: 0,
      temperature: 21.5,
      pressure: 1013,
      tankPressure: 200,
      mod: 40,
      blender: 'Anna',
      customer: 'Bob Diver',
    })
  })

  it('puts only the editable fields of an entry and expects 200', async () => {
    const requests = stubFetch({ 'PUT /api/measurements': () => jsonResponse(200, { status: 'ok' }) })
    await measurement.saveMeasurement('7', ...reading, 232, 33, 'Anna', 'Bob')
    expect(requests[0].body).toEqual({ id: '7', tankPressure: 232, mod: 33, blender: 'Anna', customer: 'Bob' })
  })

  it.each([
    ['a new entry answered 200', null, 'POST', () => jsonResponse(200, { status: 'ok' }), 'HTTP 200'],
    ['an edit answered 404', '9', 'PUT', () => jsonResponse(404, { error: 'measurement not found' }), 'HTTP 404'],
    ['a 201 carrying an error', null, 'POST', () => jsonResponse(201, { error: 'odd' }), 'HTTP 201, odd'],
    ['an answer that is no JSON', null, 'POST', () => textResponse(201, 'created'), undefined],
  ])('fails for %s', async (_, id, method, answer, message) => {
    stubFetch({ [`${method} /api/measurements`]: answer })
    await expect(measurement.saveMeasurement(id, ...reading, 200, 40, 'A', 'B')).rejects.toThrow(message)
  })
})
