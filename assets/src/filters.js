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

export const filters = { formatNumber, formatDateTime }
