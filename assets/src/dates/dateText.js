import { isDay, isMonth, monthText } from '../cylinders/months.js'
import { formatDay } from '../filters.js'

// Days and months as a person types them on the page, in the page's language: a German
// page writes days as 24.12.2026, an English one as 12/24/2026; months are 12/2026 on
// both, as the register shows them. The API's own forms (2026-12-24, 2026-12) are taken
// everywhere.

const pad = (value, width) => String(value).padStart(width, '0')

// "YYYY-MM-DD" for a typed day, or null when the text is none.
export function readDay(text, locale) {
  const typed = String(text ?? '').trim()
  if (isDay(typed)) return typed
  const german = /^(\d{1,2})\.(\d{1,2})\.(\d{4})$/.exec(typed)
  const english = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(typed)
  let day = null
  if (String(locale).startsWith('de') && german) day = `${german[3]}-${pad(german[2], 2)}-${pad(german[1], 2)}`
  if (!String(locale).startsWith('de') && english) day = `${english[3]}-${pad(english[1], 2)}-${pad(english[2], 2)}`
  return day && isDay(day) ? day : null
}

// "YYYY-MM" for a typed month (MM/YYYY, MM.YYYY or YYYY-MM), or null.
export function readMonth(text) {
  const typed = String(text ?? '').trim()
  if (isMonth(typed)) return typed
  const found = /^(\d{1,2})[./](\d{4})$/.exec(typed)
  const month = found ? `${found[2]}-${pad(found[1], 2)}` : null
  return month && isMonth(month) ? month : null
}

// The page's text for a day or month of the API; '' for anything else.
export function dayText(day) {
  return isDay(day) ? formatDay(day) : ''
}

export { monthText }
