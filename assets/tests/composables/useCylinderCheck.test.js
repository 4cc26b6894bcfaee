import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it } from 'vitest'
import { nextTick, ref } from 'vue'
import { deferred, jsonResponse, stubFetch } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'

const oxygen = { code: 'oxygen_service', severity: 'stop' }
const pressure = { code: 'over_working_pressure', severity: 'stop' }

let app
let answers
let fill
let check

beforeEach(async () => {
  answers = []
  stubFetch({
    'GET /api/cylinders/check': () => {
      const answer = deferred()
      answers.push(answer)
      return answer.promise
    },
  })
  app = await freshApp()
  fill = ref(null)
  const { useCylinderCheck } = await app.module('composables/useCylinderCheck.js')
  ;({ result: check } = await app.host(() => useCylinderCheck(() => fill.value)))
})

describe('useCylinderCheck', () => {
  it('asks nothing without a cylinder, and keeps the newest answer when an older one comes late', async () => {
    expect(answers).toHaveLength(0)
    expect(check.state.value).toBe('idle')

    fill.value = { id: '3', oxygen: 50, tankPressure: 200 }
    await nextTick()
    fill.value = { id: '3', oxygen: 50, tankPressure: 300 }
    await nextTick()
    expect(check.state.value).toBe('checking')
    let settled = false
    check.settled().then(() => (settled = true))

    answers[1].resolve(jsonResponse(200, { findings: [oxygen, pressure] }))
    answers[0].resolve(jsonResponse(200, { findings: [oxygen] }))
    await flushPromises()
    expect(settled).toBe(true)
    expect(check.findings.value).toEqual([oxygen, pressure])
    expect(check.state.value).toBe('done')
  })

  it('settles only with the answer for the fill as it is by then', async () => {
    fill.value = { id: '3', oxygen: 50, tankPressure: 200 }
    await nextTick()
    let settled = false
    check.settled().then(() => (settled = true))
    fill.value = { id: '3', oxygen: 50, tankPressure: 300 }
    await nextTick()
    answers[0].resolve(jsonResponse(200, { findings: [] }))
    await flushPromises()
    expect(settled).toBe(false)
    answers[1].resolve(jsonResponse(200, { findings: [pressure] }))
    await flushPromises()
    expect(settled).toBe(true)
  })

  it('shows no findings once the check fails or the cylinder is gone', async () => {
    fill.value = { id: '3', oxygen: 50, tankPressure: 200 }
    await nextTick()
    answers[0].resolve(jsonResponse(200, { findings: [oxygen] }))
    await flushPromises()
    fill.value = { id: '3', oxygen: 50, tankPressure: 210 }
    await nextTick()
    answers[1].resolve(jsonResponse(404, { status: 'error', error: 'cylinder not found' }))
    await flushPromises()
    expect([check.state.value, check.findings.value]).toEqual(['failed', []])

    fill.value = null
    await nextTick()
    expect([check.state.value, check.findings.value]).toEqual(['idle', []])
  })
})
