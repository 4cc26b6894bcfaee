import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it } from 'vitest'
import { deferred, jsonResponse, stubFetch, textResponse } from '../helpers/fakeServer.js'
import { freshApp } from '../helpers/freshApp.js'

const CSV = 'Seriennummer;Eigentümer;Volumen l;Betriebsdruck bar;Material;Hydro fällig;Prüfung fällig\n'
const counts = { added: 2, updated: 1, unchanged: 0 }

let app
let routes
let requests

beforeEach(async () => {
  routes = { 'POST /api/cylinders/import': () => jsonResponse(200, counts) }
  requests = stubFetch(routes)
  app = await freshApp()
})

async function openImport() {
  const wrapper = app.mount(await app.load('components/CylinderImport.vue'), { props: { showDialog: true } })
  await flushPromises()
  return wrapper
}

async function pickFile(wrapper, file) {
  const input = wrapper.find('#import-file')
  Object.defineProperty(input.element, 'files', { value: [file], configurable: true })
  await input.trigger('change')
  await flushPromises()
}

const csvFile = (text = CSV) => new File([text], 'cylinders.csv', { type: 'text/csv' })
const report = (wrapper) => wrapper.find('.import-report').text()
const importButton = (wrapper) => wrapper.find('button[type=submit]')

describe('CylinderImport', () => {
  it('checks a picked file by a dry run and stores it only when asked to', async () => {
    const wrapper = await openImport()
    expect(importButton(wrapper).attributes('disabled')).toBeDefined()
    const file = csvFile()
    await pickFile(wrapper, file)
    expect(requests).toHaveLength(1)
    expect(requests[0].url).toBe('/api/cylinders/import?dryRun=1')
    expect(requests[0].headers['Content-Type']).toBe('text/csv')
    expect(requests[0].body).toBe(file)
    expect(report(wrapper)).toBe('Checked, not stored yet: 2 new, 1 changed, 0 unchanged')
    expect(wrapper.emitted('imported')).toBeUndefined()

    routes['POST /api/cylinders/import'] = () => jsonResponse(200, { added: 2, updated: 1, unchanged: 0 })
    await importButton(wrapper).trigger('click')
    await flushPromises()
    expect(requests.map((r) => r.url)).toEqual(['/api/cylinders/import?dryRun=1', '/api/cylinders/import'])
    expect(requests[1].body).toBe(file)
    expect(report(wrapper)).toBe('✓ Stored: 2 new, 1 changed, 0 unchanged')
    expect(wrapper.emitted('imported')).toHaveLength(1)
    expect(importButton(wrapper).exists()).toBe(false)
    expect(wrapper.find('.modal-footer button').text()).toBe('Close')
  })

  it('lists the lines the server refuses, by number and reason, and imports nothing', async () => {
    routes['POST /api/cylinders/import'] = () =>
      jsonResponse(400, {
        status: 'error',
        error: 'import refused',
        lines: [
          { line: 3, code: 'not_a_number', field: 'capacity', value: 'zwölf', error: 'capacity "zwölf" is not a number' },
          { line: 5, code: 'duplicate_serial', serial: '12345', firstLine: 2, error: 'serial 12345 is on line 2 already' },
          { line: 6, error: 'a reason this page has no words for' },
        ],
      })
    const wrapper = await openImport()
    app.i18n.global.locale.value = 'de-DE'
    await pickFile(wrapper, csvFile())
    expect(wrapper.find('.import-refused').text()).toBe('Die Datei wird abgelehnt, nichts wurde gespeichert:')
    expect(wrapper.findAll('.import-lines li').map((li) => li.text())).toEqual([
      'Zeile 3: Volumen l: „zwölf“ ist keine Zahl',
      'Zeile 5: Seriennummer 12345 steht schon in Zeile 2',
      'Zeile 6: a reason this page has no words for',
    ])
    expect(importButton(wrapper).attributes('disabled')).toBeDefined()
    await wrapper.find('form').trigger('submit')
    await flushPromises()
    expect(requests).toHaveLength(1)
  })

  it('says a file over 2 MiB is too large without sending it', async () => {
    const wrapper = await openImport()
    await pickFile(wrapper, new File([new Uint8Array(2 * 1024 * 1024 + 1)], 'big.csv'))
    expect(requests).toHaveLength(0)
    expect(report(wrapper)).toBe('The file is larger than 2 MiB.')
    await pickFile(wrapper, new File([new Uint8Array(2 * 1024 * 1024)], 'edge.csv'))
    expect(requests).toHaveLength(1)
  })

  it.each([
    ['the server finds it too large', () => jsonResponse(413, { status: 'error', error: 'the file is larger than 2 MiB' }), 'The file is larger than 2 MiB.'],
    ['the server fails with its reason', () => jsonResponse(500, { status: 'error', error: 'database is locked' }), 'Import failed: database is locked'],
    ['the answer is no JSON', () => textResponse(502, 'Bad Gateway'), 'Import failed'],
  ])('reports when %s', async (_, answer, text) => {
    routes['POST /api/cylinders/import'] = answer
    const wrapper = await openImport()
    await pickFile(wrapper, csvFile())
    expect(report(wrapper)).toBe(text)
    expect(importButton(wrapper).attributes('disabled')).toBeDefined()
  })

  it('starts again without a file at the next opening, whatever an earlier check answers late', async () => {
    const late = deferred()
    routes['POST /api/cylinders/import'] = () => late.promise
    const wrapper = await openImport()
    await pickFile(wrapper, csvFile())
    expect(report(wrapper)).toBe('Checking the file …')
    expect(wrapper.find('#import-file').attributes('disabled')).toBeDefined()
    await wrapper.setProps({ showDialog: false })
    await wrapper.setProps({ showDialog: true })
    late.resolve(jsonResponse(200, counts))
    await flushPromises()
    expect(report(wrapper)).toBe('')
    expect(importButton(wrapper).attributes('disabled')).toBeDefined()
  })
})
