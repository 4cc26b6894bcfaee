import { beforeEach, describe, expect, it } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'

let app
let findings

beforeEach(async () => {
  app = await freshApp()
  findings = await app.module('cylinders/findings.js')
})

const stop = (code, due) => ({ code, severity: 'stop', ...(due ? { due } : {}) })
const note = (code, due) => ({ code, severity: 'note', due })

describe('findings in words', () => {
  const figures = { oxygen: 50, workingPressure: 232 }

  it.each([
    [stop('retired'), 'ausgemustert', 'retired'],
    [stop('hydro_overdue', '2026-03'), 'Hydro fällig seit 03/2026', 'Hydro due since 03/2026'],
    [stop('inspection_overdue', '2026-03'), 'Prüfung fällig seit 03/2026', 'Inspection due since 03/2026'],
    [stop('oxygen_service'), 'nicht für Sauerstoff gereinigt – 50,0 % O₂', 'not oxygen clean – 50.0 % O₂'],
    [stop('over_working_pressure'), 'über Betriebsdruck 232 bar', 'above working pressure 232 bar'],
    [note('hydro_due_soon', '2027-01'), 'Hydro fällig 01/2027', 'Hydro due 01/2027'],
    [note('inspection_due_soon', '2027-01'), 'Prüfung fällig 01/2027', 'Inspection due 01/2027'],
  ])('%j reads "%s" / "%s"', (finding, german, english) => {
    expect(findings.findingText(finding, figures)).toBe(english)
    app.i18n.global.locale.value = 'de-DE'
    expect(findings.findingText(finding, figures)).toBe(german)
  })

  it('leaves out a figure the page does not have, and names an unknown finding by its code', () => {
    expect(findings.findingText(stop('oxygen_service'))).toBe('not oxygen clean')
    expect(findings.findingText(stop('over_working_pressure'), { oxygen: 50 })).toBe('above working pressure')
    expect(findings.findingText(stop('valve_thread'))).toBe('valve_thread')
    expect(findings.findingsText([stop('retired'), note('hydro_due_soon', '2027-01')], {})).toBe(
      'retired; Hydro due 01/2027',
    )
  })

  it('finds a stop among notes only where there is one', () => {
    expect(findings.hasStop([note('hydro_due_soon', '2027-01'), stop('oxygen_service')])).toBe(true)
    expect(findings.hasStop([note('hydro_due_soon', '2027-01')])).toBe(false)
    expect(findings.hasStop(undefined)).toBe(false)
  })
})

describe('a cylinder today', () => {
  const today = new Date(2026, 11, 16)

  it.each([
    [{ retired: false, findings: [] }, { kind: 'ok' }, 'in test', 'in Prüffrist'],
    [
      { retired: false, findings: [note('inspection_due_soon', '2027-01'), note('hydro_due_soon', '2026-12')] },
      { kind: 'soon', days: 15 },
      'due in 15 days',
      'fällig in 15 Tagen',
    ],
    [
      { retired: false, findings: [stop('hydro_overdue', '2026-11'), note('inspection_due_soon', '2026-12')] },
      { kind: 'overdue' },
      'overdue',
      'überfällig',
    ],
    [{ retired: true, findings: [stop('retired'), stop('hydro_overdue', '2020-01')] }, { kind: 'retired' }, 'retired', 'ausgemustert'],
  ])('%j is %j: "%s" / "%s"', (cylinder, status, english, german) => {
    expect(findings.cylinderStatus(cylinder, today)).toEqual(status)
    expect(findings.statusText(status)).toBe(english)
    app.i18n.global.locale.value = 'de-DE'
    expect(findings.statusText(status)).toBe(german)
  })

  it('counts the last days in words of their own', () => {
    expect(findings.statusText({ kind: 'soon', days: 0 })).toBe('due today')
    expect(findings.statusText({ kind: 'soon', days: 1 })).toBe('due in 1 day')
    app.i18n.global.locale.value = 'de-DE'
    expect(findings.statusText({ kind: 'soon', days: 1 })).toBe('fällig in 1 Tag')
  })
})

describe('an expired oxygen cleaning', () => {
  const today = new Date(2026, 11, 16, 10, 30)
  it.each([
    ['2026-06-16', 6, '', 'holds through its last day'],
    ['2026-06-15', 6, '2026-12-15', 'ran out the day before'],
    ['2026-04-01', 6, '2026-10-01', 'ran out months ago'],
    ['2020-01-01', 0, '', 'holds for ever with 0 months'],
    ['', 12, '', 'was never cleaned'],
  ])('since %s for %i months: "%s" (%s)', (oxygenCleanSince, oxygenCleanMonths, expired) => {
    expect(findings.cleaningExpired({ oxygenCleanSince }, { oxygenCleanMonths }, today)).toBe(expired)
  })

  it('says nothing without the rules', () => {
    expect(findings.cleaningExpired({ oxygenCleanSince: '2020-01-01' }, null, today)).toBe('')
  })
})
