import { beforeEach, describe, expect, it } from 'vitest'
import { cylinderAnswer, rulesAnswer } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'

let app
let checks

beforeEach(async () => {
  app = await freshApp()
  checks = await app.module('cylinders/checks.js')
})

const cylinder = cylinderAnswer({ serial: ' 12345 ', oxygenCleanSince: '' })
const rules = rulesAnswer()

const range = (min, max) => `The value must be between ${min} and ${max}`
const WHOLE = 'The value must be a whole number'
const fieldsFailing = (errors) => Object.entries(errors).filter(([, message]) => message)

describe('a cylinder', () => {
  it('passes with its required fields, and at the edges of each range', () => {
    expect(fieldsFailing(checks.cylinderErrors(cylinder))).toEqual([])
    const edges = {
      ...cylinder,
      serial: 'S'.repeat(40),
      owner: 'Ö'.repeat(40),
      capacity: 0.05,
      workingPressure: 350,
      material: 'composite',
      oxygenCleanSince: '2028-02-29',
      notes: 'n'.repeat(200),
    }
    expect(fieldsFailing(checks.cylinderErrors(edges))).toEqual([])
  })

  it.each([
    ['serial', '   ', 'This field is required'],
    ['serial', 'S'.repeat(41), 'This field must not exceed 40 characters'],
    ['owner', 'o'.repeat(41), 'This field must not exceed 40 characters'],
    ['capacity', '', range('0.1', 50)],
    ['capacity', 0.04, range('0.1', 50)],
    ['capacity', 50.06, range('0.1', 50)],
    ['workingPressure', 0, range(1, 350)],
    ['workingPressure', 232.5, WHOLE],
    ['material', 'wood', 'This field is required'],
    ['hydroDue', '', 'Please enter a month as MM/YYYY'],
    ['inspectionDue', '11/2027', 'Please enter a month as MM/YYYY'],
    ['oxygenCleanSince', '2026-02-30', 'Please enter a day as MM/DD/YYYY'],
    ['notes', 'n'.repeat(201), 'This field must not exceed 200 characters'],
  ])('refuses %s %j: %s', (field, value, message) => {
    expect(fieldsFailing(checks.cylinderErrors({ ...cylinder, [field]: value }))).toEqual([[field, message]])
  })

  it('words its messages in the page language, bounds included', () => {
    app.i18n.global.locale.value = 'de-DE'
    expect(checks.cylinderErrors({ ...cylinder, capacity: 60 }).capacity).toBe(
      'Der Wert muss zwischen 0,1 und 50 liegen',
    )
  })
})

describe('the rules', () => {
  it('pass at both ends of each range', () => {
    const low = { hydroMonths: 1, inspectionMonths: 1, oxygenCleanMonths: 0, oxygenThreshold: 21, dueSoonDays: 0 }
    const high = { hydroMonths: 120, inspectionMonths: 120, oxygenCleanMonths: 60, oxygenThreshold: 100, dueSoonDays: 365 }
    for (const edge of [rules, low, high]) expect(fieldsFailing(checks.rulesErrors(edge))).toEqual([])
  })

  it.each([
    ['hydroMonths', 0, range(1, 120)],
    ['inspectionMonths', 121, range(1, 120)],
    ['oxygenCleanMonths', '', range(0, 60)],
    ['oxygenCleanMonths', 1.5, WHOLE],
    ['oxygenThreshold', 20.94, range(21, 100)],
    ['dueSoonDays', 366, range(0, 365)],
  ])('refuse %s %j: %s', (field, value, message) => {
    expect(fieldsFailing(checks.rulesErrors({ ...rules, [field]: value }))).toEqual([[field, message]])
  })
})
