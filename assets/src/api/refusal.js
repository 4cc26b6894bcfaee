import { i18n } from '../i18n/index.js'

// A refusal of the server in the page's language. Answers the page's API adds carry a
// `code` with named values beside their English `error` (an import's lines likewise);
// the older answers carry only their fixed English words, which are looked up here.
// Anything else is shown as it came.

// The fixed words of those older answers and their catalogue keys.
const MESSAGES = {
  'invalid json': 'invalidJson',
  'timestamp is required': 'timestampRequired',
  'timestamp must be between 1970 and 2100': 'timestampRange',
  'oxygen must be between 0 and 100': 'oxygenRange',
  'helium must be between 0 and 100': 'heliumRange',
  'oxygen + helium cannot exceed 100%': 'gasSum',
  'temperature must be between -50 and 100': 'temperatureRange',
  'pressure must be between 0 and 10000': 'pressureRange',
  'tank pressure must be between 1 and 350': 'tankPressureRange',
  'mod must be between 6 and 150': 'modRange',
  'blender is required': 'blenderRequired',
  'blender must not exceed 40 characters': 'blenderTooLong',
  'customer is required': 'customerRequired',
  'customer must not exceed 40 characters': 'customerTooLong',
  'id required for update': 'idRequired',
  'persist failed': 'persistFailed',
  'update failed': 'updateFailed',
  'list failed': 'listFailed',
  'read failed': 'readFailed',
  'language is required for update': 'languageRequired',
  'serial port is required for update': 'serialPortRequired',
  'label width must be positive': 'labelWidthPositive',
  'label height must be positive': 'labelHeightPositive',
  'default blender must not exceed 40 characters': 'defaultBlenderTooLong',
  'Could not save settings': 'settingsNotSaved',
  'read serial ports failed': 'serialPortsFailed',
  'ID required for print': 'printIdRequired',
  'Invalid template, must be one of: analyze_label, tank_label_mod, tank_label_owner': 'invalidTemplate',
  'failed to read settings': 'settingsReadFailed',
  'failed to read measurement': 'measurementReadFailed',
  'measurement not found': 'measurementNotFound',
}

// The catalogue's names of the fields a refusal names.
const FIELDS = {
  serial: 'cylinders.serial',
  owner: 'cylinders.owner',
  capacity: 'cylinders.capacity',
  workingPressure: 'cylinders.workingPressure',
  material: 'cylinders.material',
  hydroDue: 'cylinders.hydroDue',
  inspectionDue: 'cylinders.inspectionDue',
  oxygenCleanSince: 'cylinders.oxygenCleanSince',
  notes: 'cylinders.notes',
  hydroMonths: 'cylinderRules.hydroMonths',
  inspectionMonths: 'cylinderRules.inspectionMonths',
  oxygenCleanMonths: 'cylinderRules.oxygenCleanMonths',
  oxygenThreshold: 'cylinderRules.oxygenThreshold',
  dueSoonDays: 'cylinderRules.dueSoonDays',
  name: 'measurementSign.name',
  certification: 'measurementSign.certification',
  oxygen: 'general.sample.oxygen',
  tankPressure: 'general.sample.tankPressure',
  blender: 'general.sample.blender',
  customer: 'general.sample.customer',
  cylinder: 'general.sample.cylinder',
  from: 'measurementExport.from',
  to: 'measurementExport.to',
  id: 'refusal.field.id',
  width: 'refusal.field.size',
}

// Bounds are numbers, written as the page writes numbers.
const NUMBERS = new Set(['min', 'max'])

function valuesOf(answer) {
  const { t, locale } = i18n.global
  const values = {}
  for (const [name, value] of Object.entries(answer)) {
    if (name === 'field') values.field = FIELDS[value] ? t(FIELDS[value]) : String(value)
    else if (NUMBERS.has(name) && typeof value === 'number') values[name] = new Intl.NumberFormat(locale.value).format(value)
    else values[name] = value
  }
  return values
}

// The words for an answer object ({ error, code, … }: a refused request's answer, or
// one line of a refused import); '' when it says nothing.
export function refusalText(answer) {
  const { t, te } = i18n.global
  if (answer === null || typeof answer !== 'object') return ''
  const message = typeof answer.error === 'string' ? answer.error : ''
  if (typeof answer.code === 'string' && te(`refusal.code.${answer.code}`, 'en')) {
    return t(`refusal.code.${answer.code}`, valuesOf(answer))
  }
  if (Object.hasOwn(MESSAGES, message)) return t(`refusal.message.${MESSAGES[message]}`)
  return message
}

// What a dialog says when its request failed: the server's refusal, in the page's
// language, or the dialog's own words when the server gave none.
export function refusedText(error, fallback) {
  const reason = refusalText(error?.answer)
  return reason ? i18n.global.t('general.refused', { reason }) : fallback
}
