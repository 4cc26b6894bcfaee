import { idFromLocation, sendJson, sendJsonForAnswer } from '../api/request.js'
import { i18n } from '../i18n/index.js'

const MAX_NAME_LENGTH = 40

const t = (key, values) => i18n.global.t(key, values)

// Form values are read the way the browser converts text to a number:
// an empty text is 0, anything unreadable is NaN and fails every range.
function rangeRule(min, max) {
  return (value) => {
    const number = Number(value)
    return Number.isNaN(number) || number < min || number > max
      ? t('general.validation.invalidRange', { min, max })
      : ''
  }
}

// An optional name (a diver's certification number).
function lengthRule(value) {
  return [...String(value ?? '')].length > MAX_NAME_LENGTH
    ? t('general.validation.maxLength', { max: MAX_NAME_LENGTH })
    : ''
}

function nameRule(value) {
  if (value === null || value === undefined || String(value).trim() === '') {
    return t('general.validation.required')
  }
  return lengthRule(value)
}

export const isValidOxygen = rangeRule(0, 100)
export const isValidHelium = rangeRule(0, 100)
export const isValidTankPressure = rangeRule(1, 350)
export const isValidTankMod = rangeRule(6, 150)
export const isValidBlender = nameRule
export const isValidCustomer = nameRule
export const isValidCertification = lengthRule

export function isValidOxygenHelium(oxygen, helium) {
  return Number(oxygen) + Number(helium) > 100
    ? t('general.validation.sumLessEqThen', {
        field1: t('general.sample.oxygen'),
        field2: t('general.sample.helium'),
        lte: 100,
      })
    : ''
}

const trimmed = (name) => String(name ?? '').trim()

// An entry with an id is a correction of its user-editable fields; without one it is new.
// A cylinder id links the entry to that cylinder; without one a new entry has none and a
// corrected entry keeps its own. Resolves with a new entry's id (from the answer's Location,
// null without one).
async function saveMeasurement(
  id,
  timestamp,
  oxygen,
  helium,
  temperature,
  pressure,
  tankPressure,
  mod,
  blender,
  customer,
  cylinderId = '',
) {
  const names = { blender: trimmed(blender), customer: trimmed(customer) }
  const link = cylinderId ? { cylinderId } : {}
  if (id) {
    await sendJson('/api/measurements', 'PUT', { id, tankPressure, mod, ...names, ...link }, 200)
    return null
  }
  const entry = { timestamp, oxygen, helium, temperature, pressure, tankPressure, mod, ...names, ...link }
  const { headers } = await sendJsonForAnswer('/api/measurements', 'POST', entry, 201)
  return idFromLocation(headers)
}

export function useMeasurement() {
  return {
    saveMeasurement,
    isValidOxygen,
    isValidHelium,
    isValidOxygenHelium,
    isValidTankPressure,
    isValidTankMod,
    isValidBlender,
    isValidCustomer,
    isValidCertification,
  }
}
