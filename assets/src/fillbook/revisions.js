import { formatMinute, formatNumber } from '../filters.js'
import { i18n } from '../i18n/index.js'

const t = (key, values) => i18n.global.t(key, values)

// The fields a correction can change, by their keys in the API.
const FIELDS = {
  tankPressure: { label: 'general.sample.tankPressure', unit: 'general.sample.bar', number: true },
  mod: { label: 'general.sample.mod', unit: 'general.sample.metres', number: true },
  blender: { label: 'general.sample.blender' },
  customer: { label: 'general.sample.customer' },
  cylinderId: { label: 'general.sample.cylinder', cylinder: true },
}

// The ids of the cylinders a list of revisions names, each once.
export function revisionCylinderIds(revisions) {
  const ids = revisions.flatMap((revision) =>
    revision.changes.filter((change) => change.field === 'cylinderId').flatMap((change) => [change.from, change.to]),
  )
  return [...new Set(ids.filter((id) => id))]
}

// serialOf(id) names a cylinder by its serial.
function changeText({ field, from, to }, serialOf) {
  const known = FIELDS[field]
  // A field of a newer server still says something.
  if (!known) return t('revisions.change', { field, from: String(from), to: String(to) })
  const shown = (value) => {
    if (known.number) return formatNumber(value, 0)
    if (known.cylinder) return value ? serialOf(value) : t('revisions.noCylinder')
    return String(value)
  }
  const values = { field: t(known.label), from: shown(from), to: shown(to) }
  return known.unit ? t('revisions.changeIn', { ...values, unit: t(known.unit) }) : t('revisions.change', values)
}

// One revision in a line: "17.12.2026 15:02 – Flaschendruck 200 → 230 bar, von 192.168.1.23".
export function revisionText({ time, address, changes }, serialOf) {
  const listed = changes.map((change) => changeText(change, serialOf)).join('; ')
  return t('revisions.line', { time: formatMinute(time), changes: listed, address })
}
