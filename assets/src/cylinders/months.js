// Months ("YYYY-MM") and days ("YYYY-MM-DD") as the register writes them. A cylinder is
// in test through the last day of its due month.

const MONTH = /^(\d{4})-(\d{2})$/
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/
const DAY_MS = 24 * 60 * 60 * 1000

function parts(month) {
  const [, year, number] = MONTH.exec(month)
  return [Number(year), Number(number)]
}

export function isMonth(text) {
  const found = MONTH.exec(String(text ?? ''))
  return found !== null && Number(found[1]) >= 1 && Number(found[2]) >= 1 && Number(found[2]) <= 12
}

export function isDay(text) {
  const found = DAY.exec(String(text ?? ''))
  if (!found) return false
  const [year, month, day] = found.slice(1).map(Number)
  // setUTCFullYear, unlike Date.UTC, keeps years below 100 as they are.
  const date = new Date(0)
  date.setUTCFullYear(year, month - 1, day)
  return year >= 1 && date.getUTCMonth() === month - 1 && date.getUTCDate() === day
}

// Counted in whole months, so that no day of the month can spill into the next one.
export function addMonths(month, count) {
  const [year, number] = parts(month)
  const index = year * 12 + number - 1 + count
  const pad = (value, width) => String(value).padStart(width, '0')
  return `${pad(Math.floor(index / 12), 4)}-${pad((index % 12) + 1, 2)}`
}

// Days from today (the browser's local date) to the month's last day: 0 on that day,
// negative once it has passed.
export function daysLeftInMonth(month, today) {
  const [year, number] = parts(month)
  const lastDay = new Date(0)
  lastDay.setUTCFullYear(year, number, 0)
  const todayUtc = Date.UTC(today.getFullYear(), today.getMonth(), today.getDate())
  return Math.round((lastDay.getTime() - todayUtc) / DAY_MS)
}

// "2026-03" -> "03/2026", the way a test stamp reads in either language.
export function monthText(month) {
  if (!isMonth(month)) return ''
  const [year, number] = month.split('-')
  return `${number}/${year}`
}

// The last day an oxygen cleaning of day `since` holds when it holds `count` months: the
// same day of the month that many months on, or that month's last day where it is shorter.
export function cleaningHoldsUntil(since, count) {
  const [year, month, day] = since.split('-').map(Number)
  const last = new Date(0)
  last.setUTCFullYear(year, month - 1 + count + 1, 0)
  last.setUTCDate(Math.min(day, last.getUTCDate()))
  const pad = (value, width) => String(value).padStart(width, '0')
  return `${pad(last.getUTCFullYear(), 4)}-${pad(last.getUTCMonth() + 1, 2)}-${pad(last.getUTCDate(), 2)}`
}
