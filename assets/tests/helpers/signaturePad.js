import { vi } from 'vitest'

// The browser parts of a signature field that happy-dom lacks: a 2D context that records
// what is drawn, the field's box on screen, the device's pixel ratio and the resize
// observer (its callback is run by resize()).
export function stubCanvas({ width = 600, height = 240, left = 10, top = 20, ratio = 2 } = {}) {
  const box = { left, top, width, height }
  const pens = []
  const observers = []
  vi.stubGlobal('devicePixelRatio', ratio)
  vi.spyOn(HTMLCanvasElement.prototype, 'getBoundingClientRect').mockImplementation(() => ({
    ...box,
    right: box.left + box.width,
    bottom: box.top + box.height,
  }))
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function getContext() {
    const pen = { canvas: this, transform: null, lines: [], path: [] }
    Object.assign(pen, {
      setTransform: (...matrix) => {
        pen.transform = matrix
      },
      beginPath: () => {
        pen.path = []
      },
      moveTo: (x, y) => pen.path.push([x, y]),
      lineTo: (x, y) => pen.path.push([x, y]),
      stroke: () => pen.lines.push(pen.path),
    })
    pens.push(pen)
    return pen
  })
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(callback) {
        observers.push(callback)
      }
      observe() {}
      disconnect() {}
    },
  )
  return {
    // The pen of the last redraw: a redraw gets the context anew.
    get pen() {
      return pens.at(-1)
    },
    resize(width, height) {
      Object.assign(box, { width, height })
      for (const callback of observers) callback([])
    },
  }
}

export function pointer(type, [x, y], pointerId) {
  return new PointerEvent(type, { pointerId, clientX: x, clientY: y, button: 0, bubbles: true, cancelable: true })
}

// One stroke through the points, given on the page (client coordinates).
export function draw(canvas, points, { pointerId = 1 } = {}) {
  const [first, ...rest] = points
  canvas.dispatchEvent(pointer('pointerdown', first, pointerId))
  for (const point of rest) canvas.dispatchEvent(pointer('pointermove', point, pointerId))
  canvas.dispatchEvent(pointer('pointerup', points.at(-1), pointerId))
}
