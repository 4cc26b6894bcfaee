import { MATERIALS } from '../cylinders/checks.js'
import { isDay, monthText } from '../cylinders/months.js'
import { formatDay, formatMinute, formatNumber } from '../filters.js'
import { i18n } from '../i18n/index.js'

// The record's trail in words: a fill's corrections and the changes of a cylinder in the
// register, one line per revision.

const t = (key, values) => i18n.global.t(key, values)

// An empty value still has to show in "from → to".
const NOTHING = '—'

// How a value reads, by kind; a value of an unexpected kind reads as it came.
const text = (value) => (value === '' || value === null || value === undefined ? NOTHING : String(value))
const whole = (value) => formatNumber(value, 0)
const oneDecimal = (value) => formatNumber(value, 1)
const month = (value) => monthText(value) || text(value)
const day = (value) => (isDay(value) ? formatDay(value) : text(value))
const material = (value) => (MATERIALS.includes(value) ? t(`cylinders.materials.${value}`) : text(value))
const yesNo = (value) => (typeof value === 'boolean' ? t(value ? 'revisions.yes' : 'revisions.no') : text(value))

// The fields a correction of a fill can change, by their keys in the API; serialOf(id)
// names a cylinder by its serial.
const fillFields = (serialOf) => ({
  tankPressure: { label: 'general.sample.tankPressure', unit: 'general.sample.bar', shown: whole },
  mod: { label: 'general.sample.mod', unit: 'general.sample.metres', shown: whole },
  blender: { label: 'general.sample.blender', shown: text },
  customer: { label: 'general.sample.customer', shown: text },
  cylinderId: {
    label: 'general.sample.cylinder',
    shown: (id) => (id ? serialOf(id) : t('revisions.noCylinder')),
  },
})

// The fields of a cylinder in the register, with the register's way of writing them.
const CYLINDER_FIELDS = {
  serial: { label: 'cylinders.serial', shown: text },
  owner: { label: 'cylinders.owner', shown: text },
  capacity: { label: 'cylinderRevisions.capacity', unit: 'general.sample.litres', shown: oneDecimal },
  workingPressure: { label: 'cylinderRevisions.workingPressure', unit: 'general.sample.bar', shown: whole },
  material: { label: 'cylinders.material', shown: material },
  hydroDue: { label: 'cylinders.hydroDue', shown: month },
  inspectionDue: { label: 'cylinders.inspectionDue', shown: month },
  oxygenCleanSince: { label: 'cylinders.oxygenCleanSince', shown: day },
  notes: { label: 'cylinders.notes', shown: text },
  retired: { label: 'cylinders.retired', shown: yesNo },
}

function changeText({ field, from, to }, fields) {
  const known = Object.hasOwn(fields, field) ? fields[field] : null
  // A field of a newer server still says something.
  if (!known) return t('revisions.change', { field, from: text(from), to: text(to) })
  const values = { field: t(known.label), from: known.shown(from), to: known.shown(to) }
  return known.unit ? t('revisions.changeIn', { ...values, unit: t(known.unit) }) : t('revisions.change', values)
}

function revisionLine({ time, address, changes }, fields) {
  const listed = changes.map((change) => changeText(change, fields)).join('; ')
  return t('revisions.line', { time: formatMinute(time), changes: listed, address })
}

// The ids of the cylinders a fill's corrections name, each once.
export function revisionCylinderIds(revisions) {
  const ids = revisions.flatMap((revision) =>
    revision.changes.filter((change) => change.field === 'cylinderId').flatMap((change) => [change.from, change.to]),
  )
  return [...new Set(ids.filter((id) => id))]
}

// A correction of a fill: "17.12.2026 15:02 – Flaschendruck 200 → 230 bar, von 192.168.1.23".
export const correctionText = (revision, serialOf) => revisionLine(revision, fillFields(serialOf))

// A change of a cylinder: "17.12.2026 15:02 – Hydro fällig 03/2026 → 03/2031, von 192.168.1.23".
export const cylinderChangeText = (revision) => revisionLine(revision, CYLINDER_FIELDS)
