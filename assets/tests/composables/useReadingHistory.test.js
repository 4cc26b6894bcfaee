import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'

const air = { timestamp: 1714566896, oxygen: 20.9, helium: 0, temperature: 21.5, pressure: 1013 }

describe('useReadingHistory', () => {
  let clockMs
  let history
  let wrapper

  beforeEach(async () => {
    // Timers are faked, the time itself comes from the test's own clock.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    FakeWebSocket.reset()
    vi.stubGlobal('WebSocket', FakeWebSocket)
    clockMs = 5_000_000
    const app = await freshApp()
    const { useReadingHistory } = await app.module('composables/useReadingHistory.js')
    ;({ result: history, wrapper } = await app.host(() => useReadingHistory({ clock: () => clockMs })))
    FakeWebSocket.latest.serverAccepts()
  })
  afterEach(() => {
    vi.useRealTimers()
  })

  const receive = (data) => FakeWebSocket.latest.serverSends(JSON.stringify({ event: 'sample_data', data }))
  function pass(ms) {
    clockMs += ms
    vi.advanceTimersByTime(ms)
  }

  it('stamps each reading with the clock and re-reads the clock each second of silence', () => {
    expect(history.status.value.state).toBe('waiting')
    receive(air)
    pass(1_000)
    receive(air)
    expect(history.readings.value.map((entry) => entry.at)).toEqual([5_000_000, 5_001_000])

    pass(9_990)
    expect(history.status.value).toEqual({ state: 'settling', silentSeconds: 9 })
    pass(20)
    expect(history.status.value).toEqual({ state: 'stale', silentSeconds: 10 })
    pass(1_000)
    expect(history.status.value.silentSeconds).toBe(11)
  })

  it('stops ticking and listening when its component goes', () => {
    receive(air)
    wrapper.unmount()
    expect(vi.getTimerCount()).toBe(0)
    expect(FakeWebSocket.latest.closeCalls).toBe(1)
  })
})
