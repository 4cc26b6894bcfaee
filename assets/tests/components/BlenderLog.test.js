import { flushPromises } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, settingsRoutes, stubFetch } from '../helpers/fakeServer.js'
import { FakeWebSocket } from '../helpers/fakeWebSocket.js'
import { freshApp } from '../helpers/freshApp.js'
import { stubCanvas } from '../helpers/signaturePad.js'

const entry = {
  id: '7',
  timestamp: 1714566896,
  helium: 35,
  oxygen: 21,
  temperature: 23.4,
  pressure: 987,
  tankPressure: 232,
  mod: 56,
  blender: 'Anna',
  customer: 'Müller',
}

let app
let BlenderLog

async function mountLog({ printer = 'Zebra', list = { items: [entry], total: 1 } } = {}) {
  stubFetch({
    ...settingsRoutes({ printer }),
    'GET /api/measurements': () => jsonResponse(200, list),
    'POST /api/mod': () => jsonResponse(200, { mod: 56 }),
  })
  const wrapper = app.mount(BlenderLog)
  await flushPromises()
  return wrapper
}

beforeEach(async () => {
  FakeWebSocket.reset()
  vi.stubGlobal('WebSocket', FakeWebSocket)
  app = await freshApp()
  BlenderLog = await app.load('components/BlenderLog.vue')
})

describe('BlenderLog', () => {
  it('shows each entry in the page language', async () => {
    const wrapper = await mountLog()
    const cells = () => wrapper.findAll('tbody td').map((cell) => cell.text())
    expect(cells().slice(0, 6)).toEqual(['05/01/2024, 12:34:56 PM', '21.0', '35.0', '232', 'Anna', 'Müller'])
    expect(wrapper.findAll('th').map((th) => th.text())[1]).toBe('Oxygen %')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(cells().slice(0, 4)).toEqual(['01.05.2024, 12:34:56', '21,0', '35,0', '232'])
  })

  it.each([
    ['a printer', 'Zebra', false],
    ['no printer', '', true],
  ])('with %s the print buttons are disabled: %s; edit stays enabled', async (_, printer, disabled) => {
    const wrapper = await mountLog({ printer })
    expect(wrapper.find('.print-btn').attributes('disabled') !== undefined).toBe(disabled)
    expect(wrapper.find('.edit-btn').attributes('disabled')).toBeUndefined()
    expect(wrapper.find('.print-btn').attributes('title')).toBe('Print Label')
  })

  it('shows one spanning row when the page is empty, and Next only when more entries exist', async () => {
    const empty = await mountLog({ list: {} })
    const row = empty.find('tbody td')
    expect(row.text()).toBe('No entries found')
    expect(row.attributes('colspan')).toBe('8')
    const [previous, next] = empty.findAll('.pager button')
    expect(previous.attributes('disabled')).toBeDefined()
    expect(next.attributes('disabled')).toBeDefined()
    expect(empty.find('.page-label').text()).toBe('Page 1')
    empty.unmount()

    const more = await mountLog({ list: { items: Array(10).fill(entry).map((e, i) => ({ ...e, id: String(i) })), total: 11 } })
    expect(more.findAll('.pager button')[1].attributes('disabled')).toBeUndefined()
  })

  it('opens the edit dialog with the whole entry, temperature and pressure included', async () => {
    const wrapper = await mountLog()
    await wrapper.find('.edit-btn').trigger('click')
    await flushPromises()
    const dialog = wrapper.find('.modal')
    expect(dialog.text()).toContain('Correct entry')
    expect(dialog.text()).toContain('23.4')
    expect(dialog.text()).toContain('987')
    expect(wrapper.find('#customer').element.value).toBe('Müller')
    await wrapper.find('.modal-close').trigger('click')
    expect(wrapper.find('.modal').exists()).toBe(false)
  })

  it('opens the print dialog for the entry', async () => {
    const wrapper = await mountLog()
    await wrapper.find('.print-btn').trigger('click')
    await flushPromises()
    expect(wrapper.find('.modal').text()).toContain('Print Measurement')
    expect(wrapper.find('#oxygen').element.value).toBe('21')
    expect(wrapper.find('#helium').element.value).toBe('35')
  })

  it('shows the cylinder under the customer and marks a fill saved with stop findings, in words', async () => {
    const stops = [
      { code: 'inspection_overdue', severity: 'stop', due: '2026-11' },
      { code: 'oxygen_service', severity: 'stop' },
      { code: 'hydro_due_soon', severity: 'note', due: '2027-01' },
    ]
    const items = [
      { ...entry, id: '9', oxygen: 50, cylinder: { id: '3', serial: '12345', findings: stops } },
      { ...entry, id: '8', cylinder: { id: '3', serial: '12345', findings: [stops[2]] } },
      { ...entry, id: '7' },
    ]
    const wrapper = await mountLog({ list: { items, total: 3 } })
    const customerCells = wrapper.findAll('tbody tr').map((row) => row.findAll('td')[5])
    expect(customerCells.map((cell) => cell.find('.log-cylinder').exists())).toEqual([true, true, false])
    expect(customerCells[1].find('.log-cylinder').text()).toBe('12345')
    const mark = customerCells[0].find('.finding-mark')
    const listed = 'Inspection due since 11/2026; not oxygen clean – 50.0 % O₂; Hydro due 01/2027'
    expect(mark.attributes('title')).toBe(listed)
    expect(mark.find('.visually-hidden').text()).toBe(`: ${listed}`)
    expect(mark.text().startsWith('⚠ Finding')).toBe(true)
    expect(customerCells[1].find('.finding-mark').exists()).toBe(false)

    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(mark.text().startsWith('⚠ Befund')).toBe(true)

    await wrapper.findAll('.edit-btn')[0].trigger('click')
    await flushPromises()
    expect(wrapper.find('#cylinder').element.value).toBe('12345')
  })

  describe('the signature column', () => {
    const signedAt = Date.UTC(2026, 11, 17, 14, 5) / 1000
    const items = [
      { ...entry, id: '9', signature: { name: 'Anna Muster', signedAt, changedAfter: true } },
      { ...entry, id: '8', signature: { name: 'Ben', signedAt, changedAfter: false } },
      { ...entry, id: '7' },
    ]
    const cell = (wrapper, row) => wrapper.findAll('tbody tr')[row].findAll('td')[6]
    const pointerOver = (type) => new PointerEvent(type, { pointerType: 'mouse', bubbles: true })

    it('marks signed entries with ✓ and the name, corrections after signing, and unsigned ones in words', async () => {
      const wrapper = await mountLog({ list: { items, total: 3 } })
      expect(wrapper.findAll('th')[6].text()).toBe('Signature')
      const texts = () =>
        [0, 1, 2].map((row) =>
          ['.signature-toggle', '.changed-after', '.unsigned'].map((part) => {
            const found = cell(wrapper, row).find(part)
            return found.exists() ? found.text() : null
          }),
        )
      expect(texts()).toEqual([
        ['✓ Signed by Anna Muster', 'changed after signing', null],
        ['✓ Signed by Ben', null, null],
        [null, null, 'not signed'],
      ])
      expect(wrapper.findAll('.sign-btn')).toHaveLength(1)
      expect(wrapper.findAll('tbody tr')[2].find('.sign-btn').text()).toBe('Sign')

      app.i18n.global.locale.value = 'de-DE'
      await flushPromises()
      expect(texts()).toEqual([
        ['✓ Unterschrieben von Anna Muster', 'nach Unterschrift geändert', null],
        ['✓ Unterschrieben von Ben', null, null],
        [null, null, 'nicht unterschrieben'],
      ])
      expect(wrapper.find('.sign-btn').attributes('title')).toBe('Unterschreiben')
    })

    it('corrects a signed entry saying that the change will show as made after signing', async () => {
      const wrapper = await mountLog({ list: { items, total: 3 } })
      const notices = []
      for (const row of [1, 2]) {
        await wrapper.findAll('.edit-btn')[row].trigger('click')
        await flushPromises()
        const notice = wrapper.find('.signed-notice')
        notices.push(notice.exists() ? notice.text() : null)
        await wrapper.find('.modal-close').trigger('click')
      }
      expect(notices).toEqual(['This entry is signed. The change will show as made after signing.', null])
    })

    it('shows the signature image from a tap or a key, and while a mouse rests on the name', async () => {
      const wrapper = await mountLog({ list: { items, total: 3 } })
      const toggle = cell(wrapper, 0).find('.signature-toggle')
      expect(toggle.attributes('aria-expanded')).toBe('false')
      expect(wrapper.find('.signature-popover').exists()).toBe(false)

      await toggle.trigger('click')
      const popover = wrapper.find('.signature-popover')
      expect(toggle.attributes('aria-expanded')).toBe('true')
      expect(toggle.attributes('aria-controls')).toBe(popover.attributes('id'))
      expect(popover.find('img').attributes()).toMatchObject({
        src: '/api/measurements/signature?id=9',
        alt: 'Signature of Anna Muster',
      })
      expect(popover.text()).toBe('signed 12/17/2026 2:05 PM')
      await toggle.trigger('keydown', { key: 'Escape' })
      expect(wrapper.find('.signature-popover').exists()).toBe(false)

      // A touch rests on nothing; a mouse does.
      toggle.element.dispatchEvent(new PointerEvent('pointerenter', { pointerType: 'touch' }))
      await flushPromises()
      expect(wrapper.find('.signature-popover').exists()).toBe(false)
      toggle.element.dispatchEvent(pointerOver('pointerenter'))
      await flushPromises()
      expect(wrapper.find('.signature-popover img').exists()).toBe(true)
      toggle.element.dispatchEvent(pointerOver('pointerleave'))
      await flushPromises()
      expect(wrapper.find('.signature-popover').exists()).toBe(false)

    })

    it('places the image on the page below the name, or above it near the bottom, and follows a scroll', async () => {
      const wrapper = await mountLog({ list: { items, total: 3 } })
      const toggle = cell(wrapper, 0).find('.signature-toggle')
      let box = { top: 100, bottom: 124, left: window.innerWidth - 100 }
      vi.spyOn(toggle.element, 'getBoundingClientRect').mockImplementation(() => box)
      const style = () => {
        const { top, bottom, left } = wrapper.find('.signature-popover').element.style
        return { top, bottom, left }
      }

      await toggle.trigger('click')
      expect(style()).toEqual({ top: '128px', bottom: '', left: `${window.innerWidth - 272}px` })
      box = { top: window.innerHeight - 60, bottom: window.innerHeight - 36, left: 2 }
      wrapper.find('.table-scroll').element.dispatchEvent(new Event('scroll'))
      await flushPromises()
      expect(style()).toEqual({ top: '', bottom: '64px', left: '8px' })
      await toggle.trigger('click')
      expect(wrapper.find('.signature-popover').exists()).toBe(false)
    })

    it("opens the sign dialog for an unsigned entry with the entry's values", async () => {
      stubCanvas()
      const wrapper = await mountLog({ list: { items, total: 3 } })
      await wrapper.find('.sign-btn').trigger('click')
      await flushPromises()
      expect(wrapper.find('[role=dialog]').attributes('aria-label')).toBe("Diver's signature")
      expect(wrapper.find('.sign-statement').text()).toBe(
        'I analysed the gas in my cylinder myself: 21.0 % O₂, 35.0 % He, MOD 56 m, 232 bar, 05/01/2024 12:34 PM',
      )
      expect(wrapper.find('#signer-name').element.value).toBe('')
      await wrapper.find('.take-customer').trigger('click')
      expect(wrapper.find('#signer-name').element.value).toBe('Müller')
      await wrapper.find('.modal-close').trigger('click')
      expect(wrapper.find('.modal').exists()).toBe(false)
    })
  })

  it('reloads on input after the pause, from the search field', async () => {
    const wrapper = await mountLog()
    vi.useFakeTimers()
    try {
      await wrapper.find('input[type=search]').setValue('mü')
      vi.advanceTimersByTime(300)
    } finally {
      vi.useRealTimers()
    }
    expect(vi.mocked(fetch).mock.calls.at(-1)[0]).toBe('/api/measurements?limit=10&offset=0&q=m%C3%BC&with=cylinder%2Csignature')
  })

  describe('at the fill panel', () => {
    const stops = [
      { code: 'inspection_overdue', severity: 'stop', due: '2026-11' },
      { code: 'oxygen_service', severity: 'stop' },
    ]
    const listed = 'Inspection due since 11/2026; not oxygen clean – 50.0 % O₂'
    const items = [
      { ...entry, id: '9', oxygen: 50, cylinder: { id: '3', serial: 'ZR-4711', findings: stops } },
      { ...entry, id: '8', signature: { name: 'Ben', signedAt: 1765980300, changedAfter: false } },
    ]
    const lastUrl = () => vi.mocked(fetch).mock.calls.at(-1)[0]

    afterEach(() => {
      window.happyDOM.setViewport({ width: 1024, height: 768 })
    })

    it('opens the finding words with a tap on the mark and closes them with another', async () => {
      const wrapper = await mountLog({ list: { items, total: 2 } })
      const mark = wrapper.find('button.finding-mark')
      expect(mark.attributes('aria-expanded')).toBe('false')
      expect(wrapper.find('.finding-words').exists()).toBe(false)
      await mark.trigger('click')
      expect(mark.attributes('aria-expanded')).toBe('true')
      expect(wrapper.find('.finding-words').text()).toBe(listed)
      await mark.trigger('click')
      expect(wrapper.find('.finding-words').exists()).toBe(false)
    })

    it('below 1024 px shows each fill as a card with its findings in words and its actions as words', async () => {
      window.happyDOM.setViewport({ width: 800, height: 1280 })
      const wrapper = await mountLog({ list: { items, total: 2 } })
      expect(wrapper.find('table').exists()).toBe(false)
      const cards = wrapper.findAll('.fill-card')
      expect(cards).toHaveLength(2)
      const fields = cards[0].findAll('.card-fields > div').map((field) => [field.find('dt').text(), field.find('dd').text()])
      expect(fields.slice(0, 4)).toEqual([
        ['Oxygen', '50.0 %'],
        ['Helium', '35.0 %'],
        ['Tank Pressure', '232 bar'],
        ['Blender', 'Anna'],
      ])
      expect(fields[4][0]).toBe('Customer')
      expect(fields[4][1]).toMatch(/^Müller\s+ZR-4711\s+⚠ Finding/)
      expect(fields[5]).toEqual(['Signature', 'not signed'])
      expect(cards[0].find('.card-title').text()).toBe('05/01/2024, 12:34:56 PM')
      expect(cards[0].find('.finding-words').text()).toBe(listed)
      expect(cards[0].findAll('.actions button').map((button) => button.text())).toEqual(['Edit', 'Print', 'Sign'])
      expect(cards[1].findAll('.actions button').map((button) => button.text())).toEqual(['Edit', 'Print'])
    })

    it.each([
      [5000, '5,000 entries', 'Page 1 of 500', '5.000 Einträge', 'Seite 1 von 500'],
      [11, '11 entries', 'Page 1 of 2', '11 Einträge', 'Seite 1 von 2'],
      [1, '1 entry', 'Page 1 of 1', '1 Eintrag', 'Seite 1 von 1'],
    ])('with %i matching says "%s" and "%s" (German "%s", "%s")', async (total, count, page, anzahl, seite) => {
      const wrapper = await mountLog({ list: { items, total } })
      expect([wrapper.find('.log-total').text(), wrapper.find('.page-label').text()]).toEqual([count, page])
      app.i18n.global.locale.value = 'de-DE'
      await flushPromises()
      expect([wrapper.find('.log-total').text(), wrapper.find('.page-label').text()]).toEqual([anzahl, seite])
    })

    it('keeps to a period at once and refuses one that ends before it starts', async () => {
      const wrapper = await mountLog({ list: { items, total: 2 } })
      const calls = () => vi.mocked(fetch).mock.calls.length
      await wrapper.find('#log-from').setValue('2026-12-10')
      await wrapper.find('#log-from').trigger('change')
      expect(lastUrl()).toBe('/api/measurements?limit=10&offset=0&from=2026-12-10&with=cylinder%2Csignature')

      const before = calls()
      await wrapper.find('#log-to').setValue('2026-12-01')
      await wrapper.find('#log-to').trigger('change')
      expect(calls()).toBe(before)
      expect(wrapper.find('.period-error').text()).toBe('The first day must not be after the last day')

      await wrapper.find('#log-to').setValue('2026-12-17')
      await wrapper.find('#log-to').trigger('change')
      expect(wrapper.find('.period-error').exists()).toBe(false)
      expect(lastUrl()).toBe('/api/measurements?limit=10&offset=0&from=2026-12-10&to=2026-12-17&with=cylinder%2Csignature')
    })

    it('reads the period as the page writes days and asks nothing for a day that is none', async () => {
      const wrapper = await mountLog({ list: { items, total: 2 } })
      const calls = () => vi.mocked(fetch).mock.calls.length
      await wrapper.find('#log-from').setValue('12/10/2026')
      await wrapper.find('#log-from').trigger('change')
      expect(lastUrl()).toBe('/api/measurements?limit=10&offset=0&from=2026-12-10&with=cylinder%2Csignature')

      app.i18n.global.locale.value = 'de-DE'
      await flushPromises()
      expect(wrapper.find('#log-from').element.value).toBe('10.12.2026')
      const before = calls()
      await wrapper.find('#log-to').setValue('31.02.2026')
      await wrapper.find('#log-to').trigger('change')
      expect(calls()).toBe(before)
      expect(wrapper.find('.period-error').text()).toBe('Bitte einen Tag als TT.MM.JJJJ angeben')

      await wrapper.find('#log-to').setValue('17.12.2026')
      await wrapper.find('#log-to').trigger('change')
      expect(wrapper.find('.period-error').exists()).toBe(false)
      expect(lastUrl()).toBe('/api/measurements?limit=10&offset=0&from=2026-12-10&to=2026-12-17&with=cylinder%2Csignature')
    })

    it("searches by the cylinder's serial after the pause, beside the text search", async () => {
      const wrapper = await mountLog({ list: { items, total: 2 } })
      vi.useFakeTimers()
      try {
        await wrapper.find('input[type=search]').setValue('anna')
        await wrapper.find('.serial-search').setValue('ZR 47')
        vi.advanceTimersByTime(300)
      } finally {
        vi.useRealTimers()
      }
      expect(wrapper.find('.serial-search').attributes('aria-label')).toBe('Search by cylinder serial')
      expect(lastUrl()).toBe('/api/measurements?limit=10&offset=0&q=anna&serial=ZR+47&with=cylinder%2Csignature')
    })
  })
})
