import { describe, expect, it } from 'vitest'
import {
  RING_CAPACITY,
  TREND_SPAN_MS,
  addReading,
  readingStatus,
  trendPoints,
  trendRange,
} from '../../src/live/readingHistory.js'

const NOW = 1_000_000
const air = { oxygen: 20.9, helium: 0, temperature: 21.5, pressure: 1013 }

// A ring of readings received `ago` milliseconds before NOW, oldest first.
function ringOf(...entries) {
  return entries.reduce((ring, [ago, reading = air]) => addReading(ring, reading, NOW - ago), [])
}

describe('readingStatus', () => {
  it('waits while there is no reading', () => {
    expect(readingStatus([], NOW)).toEqual({ state: 'waiting', silentSeconds: 0 })
  })

  it.each([
    ['three agreeing readings, the oldest exactly 10 s old', [[10_000], [5_000], [0]], 'stable'],
    ['the oldest just outside the window leaves two', [[10_001], [5_000], [0]], 'settling'],
    ['two readings, however close', [[1_000], [0]], 'settling'],
    [
      'a spread of exactly 0.2 in oxygen',
      [[2_000, { ...air, oxygen: 20.9 }], [1_000, { ...air, oxygen: 21.0 }], [0, { ...air, oxygen: 21.1 }]],
      'stable',
    ],
    [
      'a spread of 0.21 in oxygen',
      [[2_000, { ...air, oxygen: 20.9 }], [1_000], [0, { ...air, oxygen: 21.11 }]],
      'settling',
    ],
    [
      'a spread of exactly 0.2 in helium',
      [[2_000, { ...air, helium: 34.8 }], [1_000, { ...air, helium: 35 }], [0, { ...air, helium: 34.9 }]],
      'stable',
    ],
    [
      'a spread of 0.21 in helium',
      [[2_000, { ...air, helium: 34.8 }], [1_000, { ...air, helium: 35.01 }], [0, { ...air, helium: 34.9 }]],
      'settling',
    ],
    ['a jump older than the window is forgotten', [[11_000, { ...air, oxygen: 32 }], [2_000], [1_000], [0]], 'stable'],
    ['a jump of 2 points within the window', [[3_000], [2_000], [1_000], [0, { ...air, oxygen: 22.9 }]], 'settling'],
    ['temperature and pressure do not count', [[2_000], [1_000], [0, { ...air, temperature: 30, pressure: 990 }]], 'stable'],
    ['a reading without oxygen', [[2_000], [1_000], [0, { ...air, oxygen: null }]], 'settling'],
  ])('%s: %s', (_, entries, state) => {
    expect(readingStatus(ringOf(...entries), NOW).state).toBe(state)
  })

  it('turns stale exactly 10 s after the last reading and counts whole seconds', () => {
    const ring = ringOf([2_000], [1_000], [0])
    expect(readingStatus(ring, NOW + 9_999)).toEqual({ state: 'settling', silentSeconds: 9 })
    expect(readingStatus(ring, NOW + 10_000)).toEqual({ state: 'stale', silentSeconds: 10 })
    expect(readingStatus(ring, NOW + 12_999)).toEqual({ state: 'stale', silentSeconds: 12 })
    expect(readingStatus(addReading(ring, air, NOW + 13_000), NOW + 13_000).state).toBe('settling')
  })
})

describe('addReading', () => {
  it('keeps the ring within its capacity, dropping the oldest, and leaves the old ring alone', () => {
    let ring = []
    for (let i = 0; i < RING_CAPACITY + 50; i += 1) ring = addReading(ring, { ...air, pressure: i }, NOW + i * 10)
    expect(ring).toHaveLength(RING_CAPACITY)
    expect(ring[0].pressure).toBe(50)
    expect(ring.at(-1)).toEqual({ ...air, pressure: RING_CAPACITY + 49, at: NOW + (RING_CAPACITY + 49) * 10 })

    const before = [...ring]
    addReading(ring, air, NOW + 1e6)
    expect(ring).toEqual(before)
  })

  it('drops readings older than the trend span, keeping one exactly at its edge', () => {
    const ring = addReading(addReading([], air, NOW), air, NOW + TREND_SPAN_MS)
    expect(ring.map((entry) => entry.at)).toEqual([NOW, NOW + TREND_SPAN_MS])
    expect(addReading(ring, air, NOW + TREND_SPAN_MS + 1).map((entry) => entry.at)).toEqual([
      NOW + TREND_SPAN_MS,
      NOW + TREND_SPAN_MS + 1,
    ])
  })

  it('keeps only the four values, a missing or unreadable one as null', () => {
    expect(addReading([], { oxygen: 21, helium: 'x', timestamp: 5, extra: 1 }, NOW)).toEqual([
      { at: NOW, oxygen: 21, helium: null, temperature: null, pressure: null },
    ])
  })
})

describe('trendRange', () => {
  it.each([
    ['a flat series is centred in the minimum span', [21, 21, 21], 1, { low: 20.5, high: 21.5 }],
    ['a narrow spread is widened about its middle', [20.8, 21.2, 21], 1, { low: 20.5, high: 21.5 }],
    ['pressure noise stays within 5 hPa', [1012, 1013, 1014], 5, { low: 1010.5, high: 1015.5 }],
    ['a wide spread keeps its own range', [18, 22, 20], 1, { low: 18, high: 22 }],
    ['a spread of exactly the minimum keeps its own range', [20, 21], 1, { low: 20, high: 21 }],
  ])('%s', (_, values, minSpan, range) => {
    const { low, high } = trendRange(values, minSpan)
    expect(low).toBeCloseTo(range.low, 9)
    expect(high).toBeCloseTo(range.high, 9)
  })
})

describe('trendPoints', () => {
  const box = { width: 100, height: 24, pad: 2 }
  const points = (text) => text.split(' ').map((pair) => pair.split(',').map(Number))

  it("draws a flat series as a level line through the middle, over the readings' own time span", () => {
    const ring = ringOf([60_000], [45_000], [0])
    expect(points(trendPoints(ring, 'pressure', box))).toEqual([
      [0, 12],
      [25, 12],
      [100, 12],
    ])
    expect(points(trendPoints(ringOf([0]), 'pressure', box))).toEqual([[100, 12]])
  })

  it('scales noise smaller than the minimum span to a part of the height', () => {
    const ring = ringOf([1_000, { ...air, oxygen: 20.9 }], [0, { ...air, oxygen: 21.1 }])
    // Range 20.5 to 21.5 over the 20 units between the pads.
    expect(points(trendPoints(ring, 'oxygen', box)).map(([, y]) => y)).toEqual([14, 10])
  })

  it('spans the full height for a change larger than the minimum span', () => {
    const ring = ringOf([1_000, { ...air, oxygen: 21 }], [0, { ...air, oxygen: 32 }])
    expect(points(trendPoints(ring, 'oxygen', box)).map(([, y]) => y)).toEqual([22, 2])
  })

  it('has one point per reading that holds the value, within the trend span before the newest', () => {
    const ring = ringOf([119_000], [5_000, { ...air, helium: null }], [0])
    expect(points(trendPoints(ring, 'helium', box))).toHaveLength(2)
    expect(points(trendPoints(ring, 'oxygen', box))).toHaveLength(3)
    const old = { at: NOW - TREND_SPAN_MS - 1, ...air }
    expect(points(trendPoints([old, ...ring], 'oxygen', box))).toHaveLength(3)
    expect(trendPoints([], 'oxygen', box)).toBe('')
  })
})
