import { formatNumber } from '../filters.js'
import { i18n } from '../i18n/index.js'
import { isDay, isMonth } from './months.js'

// The register's field rules, the same the server applies, so that the page can say
// what is wrong before it sends anything.

export const MATERIALS = ['steel', 'aluminium', 'composite']

const t = (key, values) => i18n.global.t(key, values)
const characters = (text) => [...String(text ?? '')].length
// An empty field is no number here: for the rules 0 is a real value.
const numberOf = (value) => (value === '' || value === null || value === undefined ? NaN : Number(value))
const bound = (value) => formatNumber(value, Number.isInteger(value) ? 0 : 1)

function range(value, min, max, { whole = false, oneDecimal = false } = {}) {
  let number = numberOf(value)
  const outside = t('general.validation.invalidRange', { min: bound(min), max: bound(max) })
  if (Number.isNaN(number)) return outside
  if (whole && !Number.isInteger(number)) return t('general.validation.wholeNumber')
  // The server keeps one decimal and checks the rounded value.
  if (oneDecimal) number = Math.round(number * 10) / 10
  return number < min || number > max ? outside : ''
}

const longerThan = (text, most) => (characters(text) > most ? t('general.validation.maxLength', { max: most }) : '')

// One message per field ('' where the field is fine), in the order of the form.
export function cylinderErrors(form) {
  const serial = String(form.serial ?? '').trim()
  return {
    serial: serial === '' ? t('general.validation.required') : longerThan(serial, 40),
    owner: longerThan(String(form.owner ?? '').trim(), 40),
    capacity: range(form.capacity, 0.1, 50, { oneDecimal: true }),
    workingPressure: range(form.workingPressure, 1, 350, { whole: true }),
    material: MATERIALS.includes(form.material) ? '' : t('general.validation.required'),
    hydroDue: isMonth(form.hydroDue) ? '' : t('dateField.invalidMonth'),
    inspectionDue: isMonth(form.inspectionDue) ? '' : t('dateField.invalidMonth'),
    oxygenCleanSince: !form.oxygenCleanSince || isDay(form.oxygenCleanSince) ? '' : t('dateField.invalidDay'),
    notes: longerThan(form.notes, 200),
  }
}

export function rulesErrors(rules) {
  return {
    hydroMonths: range(rules.hydroMonths, 1, 120, { whole: true }),
    inspectionMonths: range(rules.inspectionMonths, 1, 120, { whole: true }),
    oxygenCleanMonths: range(rules.oxygenCleanMonths, 0, 60, { whole: true }),
    oxygenThreshold: range(rules.oxygenThreshold, 21, 100, { oneDecimal: true }),
    dueSoonDays: range(rules.dueSoonDays, 0, 365, { whole: true }),
  }
}
