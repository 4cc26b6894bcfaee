import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'
import { deferred, jsonResponse, stubFetch, textResponse } from '../helpers/fakeServer.js'

let shutdownState

beforeEach(async () => {
  const app = await freshApp()
  const { useShutdown } = await app.module('composables/useShutdown.js')
  shutdownState = useShutdown()
})

describe('loadShutdownAvailability', () => {
  it.each([
    [() => jsonResponse(200, { available: true }), true],
    [() => jsonResponse(200, { available: false }), false],
    [() => jsonResponse(200, { available: 'true' }), false],
    [() => jsonResponse(500, { available: true }), false],
  ])('answer %# makes it %s', async (answer, expected) => {
    stubFetch({ 'GET /api/shutdown': answer })
    await shutdownState.loadShutdownAvailability()
    expect(shutdownState.isShutdownAvailable.value).toBe(expected)
  })

  it.each([
    ['an unreachable server', {}],
    ['an answer that is no JSON', { 'GET /api/shutdown': () => textResponse(200, 'yes') }],
  ])('logs %s and hides the control', async (_, routes) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    stubFetch(routes)
    shutdownState.isShutdownAvailable.value = true
    await shutdownState.loadShutdownAvailability()
    expect(shutdownState.isShutdownAvailable.value).toBe(false)
    expect(consoleError).toHaveBeenCalledWith('Failed to load shutdown availability:', expect.anything())
  })
})

describe('shutdown', () => {
  it('closes the window on a 200 and stays in the shutting-down state', async () => {
    const close = vi.spyOn(window, 'close').mockImplementation(() => {})
    const requests = stubFetch({ 'POST /api/shutdown': () => jsonResponse(200, { status: 'ok' }) })
    await shutdownState.shutdown()
    expect(close).toHaveBeenCalledOnce()
    expect(shutdownState.isShuttingDown.value).toBe(true)
    expect(requests[0].headers['Content-Type']).toBe('application/json')
    expect(requests[0].body).toBeUndefined()
  })

  it('fails on the refusal our server gives and allows another attempt', async () => {
    stubFetch({
      'POST /api/shutdown': () => jsonResponse(501, { status: 'error', error: 'shutdown is not available' }),
    })
    await expect(shutdownState.shutdown()).rejects.toThrow('Shutdown request failed')
    expect(shutdownState.isShuttingDown.value).toBe(false)
  })

  it('logs an unreachable server and fails', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    stubFetch({})
    await expect(shutdownState.shutdown()).rejects.toThrow('Shutdown request failed')
    expect(consoleError).toHaveBeenCalledWith('Failed to shutdown:', expect.any(TypeError))
  })

  it('sends one request however often it is asked while one is under way', async () => {
    vi.spyOn(window, 'close').mockImplementation(() => {})
    const answer = deferred()
    const requests = stubFetch({ 'POST /api/shutdown': () => answer.promise })
    const first = shutdownState.shutdown()
    await shutdownState.shutdown()
    answer.resolve(jsonResponse(200, { status: 'ok' }))
    await first
    await flushPromises()
    expect(requests).toHaveLength(1)
  })
})
