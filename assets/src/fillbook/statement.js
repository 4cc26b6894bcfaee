import { formatMinute, formatNumber } from '../filters.js'
import { i18n } from '../i18n/index.js'

const t = (key, values) => i18n.global.t(key, values)

// What the diver confirms with the signature, in the page's language: the fill's gas,
// MOD, pressure, cylinder (where it has one) and time.
export function signatureStatement({ timestamp, oxygen, helium, mod, tankPressure, cylinder }) {
  const values = {
    oxygen: formatNumber(oxygen, 1),
    helium: formatNumber(helium, 1),
    mod: formatNumber(mod, 0),
    tankPressure: formatNumber(tankPressure, 0),
    time: formatMinute(timestamp),
  }
  return cylinder?.serial
    ? t('measurementSign.statementCylinder', { ...values, serial: cylinder.serial })
    : t('measurementSign.statement', values)
}
