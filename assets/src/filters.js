import { i18n } from './i18n/index.js'

function currentLocale() {
  return i18n.global.locale.value
}

function isMissing(value) {
  return value === null || value === undefined || Number.isNaN(Number(value))
}

export function formatNumber(value, digits = 0) {
  if (isMissing(value)) return '-'
  return new Intl.NumberFormat(currentLocale(), {
    minimumFractionDigits: digits,
    maximumFractionDigits: digits,
    roundingMode: 'halfExpand',
  }).format(Number(value))
}

// An instant in seconds as a Date; null for anything that is none or lies outside the
// Date range (which must not break the view).
function instantOf(seconds) {
  if (isMissing(seconds)) return null
  const instant = new Date(Number(seconds) * 1000)
  return Number.isNaN(instant.getTime()) ? null : instant
}

export function formatDateTime(seconds) {
  const instant = instantOf(seconds)
  if (!instant) return '-'
  return new Intl.DateTimeFormat(currentLocale(), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
  }).format(instant)
}

// An instant to the minute, as a line of running text writes it: 17.12.2026 14:05,
// 12/17/2026 2:05 PM.
export function formatMinute(seconds) {
  const instant = instantOf(seconds)
  if (!instant) return '-'
  const locale = currentLocale()
  const day = new Intl.DateTimeFormat(locale, { year: 'numeric', month: '2-digit', day: '2-digit' }).format(instant)
  return `${day} ${new Intl.DateTimeFormat(locale, { timeStyle: 'short' }).format(instant)}`
}

// A calendar day "YYYY-MM-DD" in the page's way of writing dates; anything else is '-'.
export function formatDay(text) {
  const found = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(text ?? ''))
  if (!found) return '-'
  const [year, month, day] = found.slice(1).map(Number)
  const date = new Date(Date.UTC(year, month - 1, day))
  if (date.getUTCMonth() !== month - 1) return '-'
  return new Intl.DateTimeFormat(currentLocale(), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    timeZone: 'UTC',
  }).format(date)
}

export const filters = { formatNumber, formatDateTime, formatMinute, formatDay }
