import { describe, expect, it } from 'vitest'
import { useExport } from '../../src/composables/useExport.js'

const { defaultRange, isValidRange, exportUrl } = useExport()

describe('useExport', () => {
  it.each([
    [new Date(2024, 1, 29, 23, 59), { from: '2024-02-01', to: '2024-02-29' }],
    [new Date(2026, 0, 1, 0, 0), { from: '2026-01-01', to: '2026-01-01' }],
    [new Date(2026, 11, 16, 12), { from: '2026-12-01', to: '2026-12-16' }],
  ])('defaults to the first of the month up to today (%s)', (now, range) => {
    expect(defaultRange(now)).toEqual(range)
  })

  it('sends only what is set, the search encoded like the list', () => {
    expect(exportUrl({ from: '2024-01-01', to: '2024-01-31', search: 'Mü ller&x' })).toBe(
      '/api/measurements/export?from=2024-01-01&to=2024-01-31&q=M%C3%BC+ller%26x',
    )
    expect(exportUrl({ from: '', to: '2024-01-31', search: '' })).toBe('/api/measurements/export?to=2024-01-31')
    expect(exportUrl({ from: '', to: '', search: '' })).toBe('/api/measurements/export')
  })

  it('asks the report for a PDF with the same parameters', () => {
    expect(exportUrl({ from: '2024-01-01', to: '2024-01-31', search: 'Anna', format: 'pdf' })).toBe(
      '/api/measurements/report?from=2024-01-01&to=2024-01-31&q=Anna',
    )
    expect(exportUrl({ from: '', to: '', search: '', format: 'pdf' })).toBe('/api/measurements/report')
  })

  it.each([
    ['2024-01-01', '2024-01-01', true],
    ['2024-01-02', '2024-01-01', false],
    ['2023-12-31', '2024-01-01', true],
    ['', '2024-01-01', true],
    ['2024-01-01', '', true],
  ])('%s to %s is a range: %s', (from, to, valid) => {
    expect(isValidRange(from, to)).toBe(valid)
  })
})
