import { describe, expect, it } from 'vitest'
import { addMonths, cleaningHoldsUntil, daysLeftInMonth, isDay, isMonth, monthText } from '../../src/cylinders/months.js'

describe('months and days', () => {
  it('knows a month and a day when it sees one', () => {
    for (const month of ['2029-05', '0001-01', '2026-12']) expect(isMonth(month), month).toBe(true)
    for (const month of ['2029-13', '2029-00', '2029-5', '05/2029', '2029-05-01', '', null]) {
      expect(isMonth(month), String(month)).toBe(false)
    }
    for (const day of ['2026-02-01', '2028-02-29', '0099-12-31']) expect(isDay(day), day).toBe(true)
    for (const day of ['2026-02-29', '2026-04-31', '2026-2-1', '01.02.2026', '', undefined]) {
      expect(isDay(day), String(day)).toBe(false)
    }
  })

  it.each([
    ['2024-05', 60, '2029-05'],
    ['2024-12', 1, '2025-01'],
    ['2024-08', 30, '2027-02'],
    ['2021-11', 120, '2031-11'],
    ['2025-01', -1, '2024-12'],
  ])('%s plus %i months is %s', (month, count, due) => {
    expect(addMonths(month, count)).toBe(due)
  })

  it.each([
    ['2026-12', new Date(2026, 11, 16, 23, 59), 15],
    ['2026-12', new Date(2026, 11, 31, 0, 1), 0],
    ['2026-12', new Date(2027, 0, 1), -1],
    ['2027-01', new Date(2026, 11, 16), 46],
    ['2028-02', new Date(2028, 1, 1), 28],
    ['2027-02', new Date(2027, 1, 1), 27],
  ])('%s has its last day in test %i days from %s', (month, today, days) => {
    expect(daysLeftInMonth(month, today)).toBe(days)
  })

  it('writes a month as a test stamp reads, and nothing for what is no month', () => {
    expect(monthText('2026-03')).toBe('03/2026')
    expect(monthText(undefined)).toBe('')
  })
})

describe('cleaningHoldsUntil', () => {
  it.each([
    ['2026-04-01', 6, '2026-10-01'],
    ['2026-08-31', 6, '2027-02-28'],
    ['2027-08-31', 6, '2028-02-29'],
    ['2024-02-29', 12, '2025-02-28'],
    ['2026-12-15', 1, '2027-01-15'],
  ])('a cleaning of %s for %i months holds through %s', (since, months, until) => {
    expect(cleaningHoldsUntil(since, months)).toBe(until)
  })
})
