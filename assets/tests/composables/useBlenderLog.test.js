import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, stubFetch, textResponse } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

const entry = (id) => ({ id: String(id), timestamp: 1714566896 + id, oxygen: 32, helium: 0, blender: 'A', customer: 'B' })

let requests
let answer
let log

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  vi.useFakeTimers()
  answer = () => jsonResponse(200, { items: [entry(1)], total: 25 })
  requests = stubFetch({ 'GET /api/measurements': () => answer() })
  const app = await freshApp()
  const { useBlenderLog } = await app.module('composables/useBlenderLog.js')
  ;({ result: log } = await app.host(useBlenderLog))
})

afterEach(() => {
  vi.useRealTimers()
})

const lastQuery = () => requests.at(-1).url.replace('/api/measurements?', '')

describe('useBlenderLog', () => {
  it('loads the first page of ten with their cylinders and signatures on mount', () => {
    expect(requests.map((r) => r.url)).toEqual(['/api/measurements?limit=10&offset=0&with=cylinder%2Csignature'])
    expect(log.blenderItems.value).toEqual([entry(1)])
    expect(log.blenderTotal.value).toBe(25)
  })

  it('sends one search 300 ms after the last key, from page 0, blanks as "+"', async () => {
    log.blenderNextPage()
    await flushPromises()
    for (const text of ['b', 'bo', 'bo b']) {
      log.blenderSearch.value = text
      log.blenderDebouncedReload()
      vi.advanceTimersByTime(299)
    }
    expect(requests).toHaveLength(2)
    vi.advanceTimersByTime(1)
    expect(requests).toHaveLength(3)
    expect(lastQuery()).toBe('limit=10&offset=0&q=bo+b&with=cylinder%2Csignature')
    expect(log.blenderPage.value).toBe(0)

    log.blenderSearch.value = ''
    log.blenderDebouncedReload()
    vi.advanceTimersByTime(300)
    expect(lastQuery()).toBe('limit=10&offset=0&with=cylinder%2Csignature')
  })

  it('pages forward and back only within the total', async () => {
    answer = () => jsonResponse(200, { items: [entry(11)], total: 11 })
    log.blenderNextPage()
    await flushPromises()
    expect(lastQuery()).toBe('limit=10&offset=10&with=cylinder%2Csignature')
    log.blenderNextPage()
    expect(requests).toHaveLength(2)
    log.blenderPrevPage()
    expect(lastQuery()).toBe('limit=10&offset=0&with=cylinder%2Csignature')
    log.blenderPrevPage()
    expect(requests).toHaveLength(3)
    expect(log.blenderPage.value).toBe(0)
  })

  it('reloads the shown page of the search when the log changes', async () => {
    log.blenderSearch.value = 'mu'
    log.blenderDebouncedReload()
    vi.advanceTimersByTime(300)
    await flushPromises()
    log.blenderNextPage()
    log.blenderNextPage()
    await flushPromises()
    const socket = FakeWebSocket.latest
    socket.serverAccepts()
    socket.serverSends('{"event":"db_updated"}')
    expect(lastQuery()).toBe('limit=10&offset=20&q=mu&with=cylinder%2Csignature')
    expect(log.blenderPage.value).toBe(2)
  })

  it.each([
    ['a 500', () => jsonResponse(500, { error: 'list failed' })],
    ['an answer that is no JSON', () => textResponse(200, 'oops')],
    ['an unreachable server', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('keeps rows and total after %s', async (_, failing) => {
    answer = failing
    log.blenderNextPage()
    await flushPromises()
    expect(log.blenderItems.value).toEqual([entry(1)])
    expect(log.blenderTotal.value).toBe(25)
    expect(log.blenderPage.value).toBe(1)
  })

  it('reads a missing list as empty and a missing total as 0', async () => {
    answer = () => jsonResponse(200, { items: null })
    log.blenderNextPage()
    await flushPromises()
    expect(log.blenderItems.value).toEqual([])
    expect(log.blenderTotal.value).toBe(0)
  })
})
