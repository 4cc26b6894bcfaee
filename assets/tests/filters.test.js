import { beforeEach, describe, expect, it } from 'vitest'
import { freshApp } from './helpers/freshApp.js'

let i18n
let formatNumber
let formatDateTime
let formatDay
let formatMinute

beforeEach(async () => {
  const app = await freshApp()
  i18n = app.i18n
  ;({ formatNumber, formatDateTime, formatDay, formatMinute } = await app.module('filters.js'))
})

describe('formatNumber', () => {
  it.each([
    [20.94, 1, '20.9', '20,9'],
    [0, 1, '0.0', '0,0'],
    [1013, 0, '1,013', '1.013'],
    [2.5, 0, '3', '3'],
    [-2.5, 0, '-3', '-3'],
    [20.6, undefined, '21', '21'],
  ])('formats %s with %s digits as %s / %s', (value, digits, english, german) => {
    expect(formatNumber(value, digits)).toBe(english)
    i18n.global.locale.value = 'de-DE'
    expect(formatNumber(value, digits)).toBe(german)
  })

  it.each([null, undefined, NaN, 'abc', {}])('shows %s as "-"', (value) => {
    expect(formatNumber(value, 1)).toBe('-')
  })
})

describe('formatDateTime', () => {
  it('writes the instant in the locale of the page', () => {
    expect(formatDateTime(1714566896)).toBe('05/01/2024, 12:34:56 PM')
    i18n.global.locale.value = 'de-DE'
    expect(formatDateTime(1714566896)).toBe('01.05.2024, 12:34:56')
  })

  it.each([null, undefined, NaN, 'soon', 1e20])('shows %s as "-"', (value) => {
    expect(formatDateTime(value)).toBe('-')
  })
})

describe('formatMinute', () => {
  it.each([
    [Date.UTC(2026, 11, 17, 14, 5, 59) / 1000, '12/17/2026 2:05 PM', '17.12.2026 14:05'],
    [Date.UTC(2026, 0, 2, 9, 0) / 1000, '01/02/2026 9:00 AM', '02.01.2026 09:00'],
  ])('writes %s to the minute, without a comma', (seconds, english, german) => {
    expect(formatMinute(seconds)).toBe(english)
    i18n.global.locale.value = 'de-DE'
    expect(formatMinute(seconds)).toBe(german)
  })

  it.each([null, 'soon', 1e20])('shows %s as "-"', (value) => {
    expect(formatMinute(value)).toBe('-')
  })
})

describe('formatDay', () => {
  it('writes the calendar day in the locale of the page', () => {
    expect(formatDay('2026-02-01')).toBe('02/01/2026')
    i18n.global.locale.value = 'de-DE'
    expect(formatDay('2026-02-01')).toBe('01.02.2026')
  })

  it.each(['', null, '2026-02-30', '2026-2-1', '01.02.2026'])('shows %j as "-"', (value) => {
    expect(formatDay(value)).toBe('-')
  })
})
