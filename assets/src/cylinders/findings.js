import { formatNumber } from '../filters.js'
import { i18n } from '../i18n/index.js'
import { cleaningHoldsUntil, daysLeftInMonth, isDay, isMonth, monthText } from './months.js'

const t = (...args) => i18n.global.t(...args)

export const isStop = (finding) => finding.severity === 'stop'
export const hasStop = (findings) => Array.isArray(findings) && findings.some(isStop)

// The words of a finding. figures holds what the page knows of the fill: the reading's
// oxygen and the cylinder's working pressure; a figure it lacks is left out of the words.
export function findingText(finding, { oxygen, workingPressure } = {}) {
  const month = monthText(finding.due)
  switch (finding.code) {
    case 'retired':
      return t('findings.retired')
    case 'hydro_overdue':
      return t('findings.hydroOverdue', { month })
    case 'inspection_overdue':
      return t('findings.inspectionOverdue', { month })
    case 'oxygen_service':
      return typeof oxygen === 'number'
        ? t('findings.oxygenServiceAt', { oxygen: formatNumber(oxygen, 1) })
        : t('findings.oxygenService')
    case 'over_working_pressure':
      return typeof workingPressure === 'number'
        ? t('findings.overWorkingPressureOf', { pressure: workingPressure })
        : t('findings.overWorkingPressure')
    case 'hydro_due_soon':
      return t('findings.hydroDueSoon', { month })
    case 'inspection_due_soon':
      return t('findings.inspectionDueSoon', { month })
    default:
      // A finding of a newer server still says something.
      return String(finding.code)
  }
}

export function findingsText(findings, figures) {
  return findings.map((finding) => findingText(finding, figures)).join('; ')
}

// Where a cylinder stands today, from the server's findings for today:
// retired, overdue, due soon (with the days left in test) or in test.
export function cylinderStatus(cylinder, today) {
  const findings = Array.isArray(cylinder.findings) ? cylinder.findings : []
  if (cylinder.retired || findings.some((f) => f.code === 'retired')) return { kind: 'retired' }
  if (findings.some((f) => f.code === 'hydro_overdue' || f.code === 'inspection_overdue')) return { kind: 'overdue' }
  const soon = findings.filter((f) => (f.code === 'hydro_due_soon' || f.code === 'inspection_due_soon') && isMonth(f.due))
  if (soon.length === 0) return { kind: 'ok' }
  const days = Math.min(...soon.map((f) => daysLeftInMonth(f.due, today)))
  return { kind: 'soon', days: Math.max(days, 0) }
}

export function statusText({ kind, days }) {
  return kind === 'soon' ? t('cylinders.status.soon', { days }, days) : t(`cylinders.status.${kind}`)
}

// The day a cylinder's oxygen cleaning ran out, as "YYYY-MM-DD", once it has (the last day
// it held, by the shop's rules); '' while it holds, when it holds for ever (0 months) and
// for a cylinder that was never cleaned. today is the browser's local date.
export function cleaningExpired(cylinder, rules, today) {
  const months = rules?.oxygenCleanMonths
  if (!isDay(cylinder.oxygenCleanSince) || !Number.isInteger(months) || months <= 0) return ''
  const until = cleaningHoldsUntil(cylinder.oxygenCleanSince, months)
  const pad = (value) => String(value).padStart(2, '0')
  const day = `${String(today.getFullYear()).padStart(4, '0')}-${pad(today.getMonth() + 1)}-${pad(today.getDate())}`
  return day > until ? until : ''
}
