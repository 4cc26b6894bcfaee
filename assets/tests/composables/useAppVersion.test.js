import { beforeEach, describe, expect, it } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'
import { jsonResponse, stubFetch, textResponse } from '../helpers/fakeServer.js'

describe('useAppVersion', () => {
  let app
  let useAppVersion
  beforeEach(async () => {
    app = await freshApp()
    ;({ useAppVersion } = await app.module('composables/useAppVersion.js'))
  })

  it.each([
    ['a 200 answer', { 'GET /api/version': () => jsonResponse(200, { version: '2.0.0' }) }, '2.0.0'],
    ['a 500 answer', { 'GET /api/version': () => jsonResponse(500, { version: '9' }) }, ''],
    ['an answer that is no JSON', { 'GET /api/version': () => textResponse(200, 'v2') }, 'unknown'],
    ['an unreachable server', {}, 'unknown'],
  ])('shows %s as %j', async (_, routes, expected) => {
    stubFetch(routes)
    const { result } = await app.host(useAppVersion)
    expect(result.appVersion.value).toBe(expected)
  })
})
