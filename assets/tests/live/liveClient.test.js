import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

let app
let live

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  app = await freshApp()
  live = await app.module('live/liveClient.js')
})

afterEach(() => {
  vi.useRealTimers()
})

const sockets = () => FakeWebSocket.instances

describe('socket address', () => {
  it.each([
    [{ protocol: 'https:', host: 'station.local:8443' }, 'wss://station.local:8443/api/ws'],
    [{ protocol: 'http:', host: '192.0.2.7:21171' }, 'ws://192.0.2.7:21171/api/ws'],
  ])('%o connects to %s', (location, url) => {
    expect(live.liveSocketUrl(location)).toBe(url)
  })

  it('uses the page host', () => {
    live.subscribeConnection(() => {})
    expect(sockets()[0].url).toBe(`ws://${window.location.host}/api/ws`)
  })
})

describe('reconnecting', () => {
  // Lets the socket's close event through, then moves the clock and counts sockets.
  async function socketsAfter(ms) {
    await flushPromises()
    vi.advanceTimersByTime(ms)
    return sockets().length
  }

  it('retries after 2, 4, 8, 16, 30, 30 s and starts at 2 s again after a success', async () => {
    vi.useFakeTimers()
    const states = []
    live.subscribeConnection((state) => states.push(state.connected))
    sockets()[0].serverAccepts()
    sockets()[0].connectionFails()

    let expected = 1
    for (const delay of [2000, 4000, 8000, 16000, 30000, 30000]) {
      expect(await socketsAfter(delay - 1)).toBe(expected)
      expect(await socketsAfter(1)).toBe(expected + 1)
      expected += 1
      FakeWebSocket.latest.connectionFails()
    }

    await flushPromises()
    vi.advanceTimersByTime(30000)
    FakeWebSocket.latest.serverAccepts()
    expect(states.at(-1)).toBe(true)
    FakeWebSocket.latest.connectionFails()
    const count = sockets().length
    expect(await socketsAfter(1999)).toBe(count)
    expect(await socketsAfter(1)).toBe(count + 1)
  })

  it('tells listeners about every open and close', async () => {
    vi.useFakeTimers()
    const { useWsConnected } = await app.module('composables/useWsConnected.js')
    const { result, wrapper } = await app.host(useWsConnected)
    const { wsConnected } = result
    expect(wsConnected.value).toBe(false)
    sockets()[0].serverAccepts()
    expect(wsConnected.value).toBe(true)
    sockets()[0].connectionFails()
    await flushPromises()
    expect(wsConnected.value).toBe(false)
    vi.advanceTimersByTime(2000)
    FakeWebSocket.latest.serverAccepts()
    expect(wsConnected.value).toBe(true)
    wrapper.unmount()
    expect(FakeWebSocket.latest.closeCalls).toBe(1)
  })
})

describe('subscriptions', () => {
  it('opens no second socket while one is connecting and reports connected to everyone', () => {
    const first = []
    const second = []
    live.subscribeConnection((state) => first.push(state))
    live.subscribeConnection((state) => second.push(state))
    live.subscribeSampleData(() => {})
    expect(sockets()).toHaveLength(1)
    // each later subscription tells every listener, before the socket has opened
    expect(first).toEqual([{ connected: true }, { connected: true }])
    expect(second).toEqual([{ connected: true }, { connected: true }])
    expect(first[0]).not.toBe(second[0])
  })

  it('closes the socket with the last listener and never reconnects', async () => {
    vi.useFakeTimers()
    const leaveConnection = live.subscribeConnection(() => {})
    const leaveUpdates = live.subscribeDbUpdates(() => {})
    sockets()[0].serverAccepts()
    leaveConnection()
    expect(sockets()[0].closeCalls).toBe(0)
    leaveUpdates()
    expect(sockets()[0].closeCalls).toBe(1)
    await flushPromises()
    vi.advanceTimersByTime(120000)
    expect(sockets()).toHaveLength(1)
  })

  it('cancels a pending retry when the last listener leaves', async () => {
    vi.useFakeTimers()
    const leave = live.subscribeConnection(() => {})
    sockets()[0].connectionFails()
    await flushPromises()
    leave()
    vi.advanceTimersByTime(120000)
    expect(sockets()).toHaveLength(1)
  })
})

describe('messages', () => {
  function listen() {
    const received = { samples: [], updates: [], jobs: [] }
    live.subscribeSampleData((data) => received.samples.push(data))
    live.subscribeSampleData((data) => received.samples.push(data))
    live.subscribeDbUpdates((event) => received.updates.push(event))
    live.subscribePrintJobs((job) => received.jobs.push(job))
    sockets()[0].serverAccepts()
    return received
  }

  it('hands the same reading to every sample listener', () => {
    const received = listen()
    const reading = { timestamp: 1714566896, oxygen: 20.9, helium: 0, temperature: 21.5, pressure: 1013 }
    sockets()[0].serverSends(`${JSON.stringify({ event: 'sample_data', data: reading })}\n`)
    expect(received.samples).toEqual([reading, reading])
    expect(received.samples[0]).toBe(received.samples[1])
    expect(received.updates).toEqual([])
  })

  it('hands print_job events to the print job listeners', () => {
    const received = listen()
    const job = { id: '7', state: 'failed', detail: 'no paper' }
    sockets()[0].serverSends(`${JSON.stringify({ event: 'print_job', data: job })}\n`)
    sockets()[0].serverSends('{"event":"print_job","data":null}\n')
    expect(received.jobs).toEqual([job])
    expect(received.samples).toEqual([])
  })

  it('turns db_updated into {updated: true}', () => {
    const received = listen()
    sockets()[0].serverSends('{"event":"db_updated"}\n')
    expect(received.updates).toEqual([{ updated: true }])
  })

  it.each([
    'not json',
    'null',
    '{"event":"other","data":{}}',
    '{"event":"sample_data"}',
    '{"event":"sample_data","data":null}',
    '{"data":{"oxygen":21}}',
  ])('drops %s and keeps the connection', (text) => {
    const received = listen()
    sockets()[0].serverSends(text)
    expect(received).toEqual({ samples: [], updates: [], jobs: [] })
    expect(sockets()[0].closeCalls).toBe(0)
  })
})
