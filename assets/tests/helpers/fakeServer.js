import { vi } from 'vitest'

export function jsonResponse(status, body) {
  return new Response(JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json' },
  })
}

export function textResponse(status, text) {
  return new Response(text, { status, headers: { 'Content-Type': 'text/plain' } })
}

export function deferred() {
  let resolve
  let reject
  const promise = new Promise((res, rej) => {
    resolve = res
    reject = rej
  })
  return { promise, resolve, reject }
}

// Replaces fetch with a route table keyed "METHOD /path". A handler returns a Response
// (or a promise of one); a path without a route fails like an unreachable server.
// Returns the list of requests made, with JSON bodies parsed and other bodies (a file) as sent.
export function stubFetch(routes) {
  const requests = []
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url, init = {}) => {
      const method = init.method ?? 'GET'
      const isJson = typeof init.body === 'string' && init.headers?.['Content-Type'] === 'application/json'
      const request = {
        method,
        url: String(url),
        headers: init.headers ?? {},
        body: isJson ? JSON.parse(init.body) : init.body,
      }
      requests.push(request)
      const handler = routes[`${method} ${request.url.split('?')[0]}`]
      if (!handler) throw new TypeError('Failed to fetch')
      return handler(request)
    }),
  )
  return requests
}

export const settingsAnswer = (overrides = {}) => ({
  language: 'en',
  serialPort: '/dev/ttyACM0',
  printer: 'Zebra',
  printerFooter: '',
  labelWidth: 100,
  labelHeight: 160,
  labelOrientation: '',
  defaultBlender: 'Anna',
  defaultPO2: 0,
  ...overrides,
})

export const settingsRoutes = (overrides = {}) => ({
  'GET /api/settings': () => jsonResponse(200, settingsAnswer(overrides)),
  'GET /api/settings/values': () =>
    jsonResponse(200, { serialPorts: ['/dev/ttyACM0'], printers: ['', 'Zebra'] }),
})

export const cylinderAnswer = (overrides = {}) => ({
  id: '3',
  serial: '12345',
  owner: 'Anna Muster',
  capacity: 12,
  workingPressure: 232,
  material: 'steel',
  hydroDue: '2029-05',
  inspectionDue: '2027-11',
  oxygenCleanSince: '2026-02-01',
  notes: '',
  retired: false,
  created: 1765000000,
  changed: 1765000000,
  findings: [],
  ...overrides,
})

export const rulesAnswer = (overrides = {}) => ({
  hydroMonths: 60,
  inspectionMonths: 30,
  oxygenCleanMonths: 12,
  oxygenThreshold: 40,
  dueSoonDays: 30,
  ...overrides,
})
