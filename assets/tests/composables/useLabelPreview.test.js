import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { ref } from 'vue'
import { deferred, jsonResponse, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'

const request = (customer) => ({
  template: 'tank_label_owner',
  id: '7',
  timestamp: 1714566896,
  oxygen: 32,
  helium: 0,
  tankPressure: 200,
  mod: 33,
  customer,
})
const svgAnswer = (text) => new Response(text, { status: 200, headers: { 'Content-Type': 'image/svg+xml' } })

let app
let urls
let revoked
let answers

beforeEach(async () => {
  vi.useFakeTimers()
  app = await freshApp()
  let made = 0
  urls = new Map()
  revoked = []
  vi.spyOn(URL, 'createObjectURL').mockImplementation((blob) => {
    const url = `blob:preview-${++made}`
    urls.set(url, blob)
    return url
  })
  vi.spyOn(URL, 'revokeObjectURL').mockImplementation((url) => revoked.push(url))
  answers = []
})

afterEach(() => {
  vi.useRealTimers()
})

// The server answers each preview with the next of `answers` (a function of the
// request), or with an image naming the customer.
function serve() {
  return stubFetch({
    'POST /api/measurements/print/preview': (r) => (answers.shift() ?? (() => svgAnswer(r.body.customer)))(r),
  })
}

async function preview(start) {
  const current = ref(start)
  const { module } = app
  const { useLabelPreview, PREVIEW_DELAY_MS } = await module('composables/useLabelPreview.js')
  const { result, wrapper } = await app.host(() => useLabelPreview(() => current.value))
  return { current, url: result.url, wrapper, delay: PREVIEW_DELAY_MS }
}

const shown = async (url) => (url.value ? urls.get(url.value).text() : null)

describe('useLabelPreview', () => {
  it('asks once, 300 ms after the last change, for the latest request', async () => {
    const requests = serve()
    const { current, url, delay } = await preview(request('A'))
    expect(delay).toBe(300)
    await vi.advanceTimersByTimeAsync(299)
    expect(requests).toHaveLength(0)
    await vi.advanceTimersByTimeAsync(1)
    expect(await shown(url)).toBe('A')

    current.value = request('B')
    await vi.advanceTimersByTimeAsync(200)
    current.value = request('C')
    await vi.advanceTimersByTimeAsync(200)
    current.value = request('D')
    await vi.advanceTimersByTimeAsync(299)
    expect(requests.map((r) => r.body.customer)).toEqual(['A'])
    await vi.advanceTimersByTimeAsync(1)
    expect(requests.map((r) => r.body.customer)).toEqual(['A', 'D'])
    expect(requests[1].body).toEqual(request('D'))
    expect(await shown(url)).toBe('D')
    // The image it replaced is given back.
    expect(revoked).toEqual(['blob:preview-1'])

    // The same request again costs nothing.
    current.value = request('D')
    await vi.advanceTimersByTimeAsync(1000)
    expect(requests).toHaveLength(2)
  })

  it('shows the placeholder at once while the request is invalid, and when the server refuses', async () => {
    const requests = serve()
    const { current, url } = await preview(request('A'))
    await vi.advanceTimersByTimeAsync(300)
    expect(url.value).toBe('blob:preview-1')

    current.value = null
    await flushPromises()
    expect(url.value).toBeNull()
    expect(revoked).toEqual(['blob:preview-1'])
    await vi.advanceTimersByTimeAsync(1000)
    expect(requests).toHaveLength(1)

    answers.push(() => jsonResponse(422, { status: 'error', error: 'template rendering failed: owner name is required' }))
    current.value = request(' ')
    await vi.advanceTimersByTimeAsync(300)
    expect(requests).toHaveLength(2)
    expect(url.value).toBeNull()
  })

  it('never lets an older answer replace a newer one', async () => {
    const slow = deferred()
    answers.push(() => slow.promise)
    serve()
    const { current, url } = await preview(request('old'))
    await vi.advanceTimersByTimeAsync(300)
    current.value = request('new')
    await vi.advanceTimersByTimeAsync(300)
    expect(await shown(url)).toBe('new')
    slow.resolve(svgAnswer('old'))
    await flushPromises()
    expect(await shown(url)).toBe('new')
  })

  it('gives its image back and asks nothing more once unmounted', async () => {
    const requests = serve()
    const { current, url, wrapper } = await preview(request('A'))
    await vi.advanceTimersByTimeAsync(300)
    current.value = request('B')
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(1000)
    expect(requests).toHaveLength(1)
    expect(url.value).toBeNull()
    expect(revoked).toEqual(['blob:preview-1'])
  })
})
