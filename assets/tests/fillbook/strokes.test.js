import { describe, expect, it } from 'vitest'
import {
  MAX_POINTS,
  MAX_STROKES,
  beginStroke,
  endStroke,
  extendStroke,
  fieldPoint,
  strokesLength,
} from '../../src/fillbook/strokes.js'

describe('fieldPoint', () => {
  const rect = { left: 100, top: 50, width: 300, height: 100 }

  it.each([
    ['a point inside, rounded', [250.4, 99.6], { width: 300, height: 100 }, [150, 50]],
    ['outside the field, held at its edges', [50, 400], { width: 300, height: 100 }, [0, 100]],
    ['after the field was resized, in its first size', [250, 100], { width: 600, height: 200 }, [300, 100]],
  ])('%s', (_, [x, y], size, point) => {
    expect(fieldPoint(x, y, rect, size)).toEqual(point)
  })
})

describe('a stroke', () => {
  it('keeps only points at least 2 px from the one before', () => {
    const strokes = []
    beginStroke(strokes, [10, 10])
    const kept = [[11, 11], [12, 10], [13, 11], [12, 13]].map((point) => extendStroke(strokes, point))
    expect(kept).toEqual([null, [10, 10], null, [12, 10]])
    expect(strokes).toEqual([[[10, 10], [12, 10], [12, 13]]])
  })

  it('that never moved is dropped; one that did stays', () => {
    const strokes = []
    beginStroke(strokes, [5, 5])
    endStroke(strokes)
    expect(strokes).toEqual([])
    beginStroke(strokes, [5, 5])
    extendStroke(strokes, [5, 9])
    endStroke(strokes)
    expect(strokes).toEqual([[[5, 5], [5, 9]]])
  })

  it(`stops at ${MAX_STROKES} strokes and ${MAX_POINTS} points`, () => {
    const strokes = Array.from({ length: MAX_STROKES }, () => [[0, 0], [5, 0]])
    expect(beginStroke(strokes, [1, 1])).toBe(false)
    expect(strokes).toHaveLength(MAX_STROKES)

    const long = [Array.from({ length: MAX_POINTS - 1 }, (_, i) => [i * 2, 0])]
    expect(extendStroke(long, [MAX_POINTS * 2, 0])).not.toBeNull()
    expect(extendStroke(long, [MAX_POINTS * 2 + 4, 0])).toBeNull()
    expect(beginStroke(long, [0, 10])).toBe(false)
    expect(long[0]).toHaveLength(MAX_POINTS)
  })
})

describe('strokesLength', () => {
  it.each([
    [[], 0],
    [[[[0, 0], [3, 4]]], 5],
    [[[[0, 0], [3, 4], [3, 10]], [[100, 100], [110, 100]]], 21],
  ])('of %j is %s', (strokes, length) => {
    expect(strokesLength(strokes)).toBe(length)
  })
})
