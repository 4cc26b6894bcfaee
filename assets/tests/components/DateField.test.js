import { beforeEach, describe, expect, it } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { freshApp } from '../helpers/freshApp.js'

let app
let DateField

beforeEach(async () => {
  app = await freshApp()
  DateField = await app.load('components/DateField.vue')
})

// A form holding the model, as the dialogs do.
function mountField({ value = '', month = false, locale = 'en-US' } = {}) {
  app.i18n.global.locale.value = locale
  const model = ref(value)
  const wrapper = app.mount(
    defineComponent({
      setup: () => () =>
        h(DateField, { id: 'day', month, modelValue: model.value, 'onUpdate:modelValue': (v) => (model.value = v) }),
    }),
  )
  return { wrapper, model, input: wrapper.find('#day') }
}

describe('DateField', () => {
  it.each([
    ['en-US', false, '2026-12-01', '12/01/2026', 'MM/DD/YYYY'],
    ['de-DE', false, '2026-12-01', '01.12.2026', 'TT.MM.JJJJ'],
    ['en-US', true, '2029-05', '05/2029', 'MM/YYYY'],
    ['de-DE', true, '2029-05', '05/2029', 'MM/JJJJ'],
  ])('in %s (month: %s) shows %s as %s', (locale, month, value, shown, placeholder) => {
    const { input } = mountField({ value, month, locale })
    expect(input.element.value).toBe(shown)
    expect(input.attributes('placeholder')).toBe(placeholder)
    expect(input.attributes('type')).toBe('text')
  })

  it.each([
    ['de-DE', false, '24.12.2026', '2026-12-24'],
    ['de-DE', false, '1.2.2026', '2026-02-01'],
    ['de-DE', false, '2026-02-01', '2026-02-01'],
    ['en-US', false, '12/24/2026', '2026-12-24'],
    ['en-US', false, '2/1/2026', '2026-02-01'],
    ['de-DE', true, '3/2028', '2028-03'],
    ['en-US', true, '03.2028', '2028-03'],
    ['en-US', true, '2028-03', '2028-03'],
  ])('in %s (month: %s) takes %s as %s', async (locale, month, typed, sent) => {
    const { input, model } = mountField({ month, locale })
    await input.setValue(typed)
    expect(model.value).toBe(sent)
    expect(input.attributes('aria-invalid')).toBeUndefined()
  })

  it.each([
    ['de-DE', false, '12/24/2026'],
    ['en-US', false, '24.12.2026'],
    ['en-US', false, '02/30/2026'],
    ['de-DE', false, '31.04.2026'],
    ['de-DE', false, '24.12.26'],
    ['de-DE', true, '13/2028'],
    ['en-US', true, '3/28'],
  ])('in %s (month: %s) refuses %s, which reaches the form as typed', async (locale, month, typed) => {
    const { input, model } = mountField({ month, locale })
    await input.setValue(typed)
    expect(model.value).toBe(typed)
    expect(input.attributes('aria-invalid')).toBe('true')
    expect(input.classes()).toContain('input-error')
  })

  it('empties the model when the text is cleared, and writes a short day in full', async () => {
    const { input, model } = mountField({ value: '2026-12-01', locale: 'de-DE' })
    await input.setValue('')
    expect(model.value).toBe('')
    await input.setValue('5.1.2027')
    await input.trigger('change')
    expect(input.element.value).toBe('05.01.2027')
  })

  it('writes the day anew when the page changes its language or the form its value', async () => {
    const { input, model } = mountField({ value: '2026-12-01' })
    app.i18n.global.locale.value = 'de-DE'
    await nextTick()
    expect(input.element.value).toBe('01.12.2026')
    model.value = '2027-01-31'
    await nextTick()
    expect(input.element.value).toBe('31.01.2027')
  })
})
