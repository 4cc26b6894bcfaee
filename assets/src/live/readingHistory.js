// What the page's recent readings say: whether the gas has settled, whether the analyzer
// has gone quiet, and the trend line of each value. Pure functions over a list of
// received readings, each stamped with the page's own time of arrival in milliseconds
// (the analyzer's clock may be off, and a repeated line carries the same timestamp).

// A reading counts as settled when enough readings of the last window agree closely.
export const STABLE_WINDOW_MS = 10_000
export const STABLE_SPREAD_POINTS = 0.2
export const STABLE_MIN_READINGS = 3
// The analyzer sends about once a second; this much silence means it stopped.
export const STALE_AFTER_MS = 10_000
// How far back the trend lines reach.
export const TREND_SPAN_MS = 120_000
// The ring's bound: the trend span at five readings a second. A faster source shortens
// the trend, the page never grows.
export const RING_CAPACITY = 600
// The smallest vertical range of a trend line, so that sensor noise stays a ripple.
export const TREND_MIN_SPAN = { oxygen: 1, helium: 1, temperature: 1, pressure: 5 }

// Decimal readings such as 21.1 - 20.9 come out a hair above 0.2 in binary.
const SPREAD_TOLERANCE = 1e-9

export const systemClock = () => Date.now()

const VALUE_KEYS = Object.keys(TREND_MIN_SPAN)

// The ring with the reading added at time `at`: entries past the trend span and the
// oldest beyond the capacity are dropped.
export function addReading(ring, reading, at) {
  const entry = { at }
  for (const key of VALUE_KEYS) entry[key] = Number.isFinite(reading?.[key]) ? reading[key] : null
  const kept = ring.filter((old) => at - old.at <= TREND_SPAN_MS)
  kept.push(entry)
  return kept.length > RING_CAPACITY ? kept.slice(kept.length - RING_CAPACITY) : kept
}

function spread(values) {
  return Math.max(...values) - Math.min(...values)
}

function isSettled(window) {
  if (window.length < STABLE_MIN_READINGS) return false
  return ['oxygen', 'helium'].every((key) => {
    const values = window.map((entry) => entry[key])
    return values.every((value) => value !== null) && spread(values) <= STABLE_SPREAD_POINTS + SPREAD_TOLERANCE
  })
}

// One of: 'waiting' (no reading yet), 'stale' (silent for STALE_AFTER_MS or longer, with
// the whole seconds of silence), 'stable' or 'settling'. A reading exactly at the window's
// edge still counts.
export function readingStatus(ring, now) {
  const last = ring.at(-1)
  if (!last) return { state: 'waiting', silentSeconds: 0 }
  const silentMs = now - last.at
  const silentSeconds = Math.max(0, Math.floor(silentMs / 1000))
  if (silentMs >= STALE_AFTER_MS) return { state: 'stale', silentSeconds }
  const window = ring.filter((entry) => now - entry.at <= STABLE_WINDOW_MS)
  return { state: isSettled(window) ? 'stable' : 'settling', silentSeconds }
}

// The vertical range of a trend: the values' own, widened about its middle to minSpan.
export function trendRange(values, minSpan) {
  const low = Math.min(...values)
  const high = Math.max(...values)
  if (high - low >= minSpan) return { low, high }
  const middle = (low + high) / 2
  return { low: middle - minSpan / 2, high: middle + minSpan / 2 }
}

const round2 = (n) => Math.round(n * 100) / 100

// The points of one value's trend line in a width × height box, one per reading that
// holds the value within the trend span before the newest reading. Time runs left to
// right over the readings' own span, so the line fills the box from the second reading
// on; higher values stand higher. `pad` keeps the line's stroke inside the box.
export function trendPoints(ring, key, { width, height, pad = 0 }) {
  const newest = ring.at(-1)?.at
  const shown = ring.filter((entry) => entry[key] !== null && newest - entry.at <= TREND_SPAN_MS)
  if (shown.length === 0) return ''
  const { low, high } = trendRange(
    shown.map((entry) => entry[key]),
    TREND_MIN_SPAN[key],
  )
  const first = shown[0].at
  const span = shown.at(-1).at - first
  const usable = height - 2 * pad
  return shown
    .map((entry) => {
      const x = span > 0 ? (width * (entry.at - first)) / span : width
      const y = pad + usable * (1 - (entry[key] - low) / (high - low))
      return `${round2(x)},${round2(y)}`
    })
    .join(' ')
}
