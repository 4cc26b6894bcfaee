// A signature as the server takes it: strokes of points in the field's CSS pixels, whole
// numbers. The limits keep a body well under the server's 64 KiB: 5,000 points of at most
// "[1000,1000]," are 60,000 bytes.

export const MAX_STROKES = 50
export const MAX_POINTS = 5000
// Points closer than this to the previous one add nothing a reader could see.
export const MIN_STEP = 2
// Less line than this is a dot or a slip, not a signature.
export const MIN_LENGTH = 30

const distance = ([x1, y1], [x2, y2]) => Math.hypot(x2 - x1, y2 - y1)
const pointCount = (strokes) => strokes.reduce((count, stroke) => count + stroke.length, 0)
const clamp = (value, most) => Math.min(Math.max(Math.round(value), 0), most)

// The point of a pointer at (clientX, clientY) in a field whose box on screen is rect,
// in the coordinates of size (the field's size when its first stroke began).
export function fieldPoint(clientX, clientY, rect, size) {
  return [
    clamp(((clientX - rect.left) * size.width) / rect.width, size.width),
    clamp(((clientY - rect.top) * size.height) / rect.height, size.height),
  ]
}

// Starts a new stroke at point; false once the field holds as much as the server takes.
export function beginStroke(strokes, point) {
  if (strokes.length >= MAX_STROKES || pointCount(strokes) >= MAX_POINTS) return false
  strokes.push([point])
  return true
}

// Adds point to the last stroke and returns the point it continues from (to draw the
// segment), or null when it is too close to that one or the field is full.
export function extendStroke(strokes, point) {
  const stroke = strokes.at(-1)
  const previous = stroke.at(-1)
  if (distance(previous, point) < MIN_STEP || pointCount(strokes) >= MAX_POINTS) return null
  stroke.push(point)
  return previous
}

// A stroke that never moved draws no line and is dropped.
export function endStroke(strokes) {
  if (strokes.at(-1)?.length < 2) strokes.pop()
}

export function strokesLength(strokes) {
  let length = 0
  for (const stroke of strokes) {
    for (let i = 1; i < stroke.length; i += 1) length += distance(stroke[i - 1], stroke[i])
  }
  return length
}
