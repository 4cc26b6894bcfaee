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

export function formatDateTime(seconds) {
  if (isMissing(seconds)) return '-'
  const instant = new Date(Number(seconds) * 1000)
  // A timestamp far outside the Date range must not break the view.
  if (Number.isNaN(instant.getTime())) return '-'
  return new Intl.DateTimeFormat(currentLocale(), {
    year: 'numeric',
    month: '2-digit',
    day: '2-digit',
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
  }).format(instant)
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

export const filters = { formatNumber, formatDateTime, formatDay }
