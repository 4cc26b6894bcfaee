import { flushPromises } from '@vue/test-utils'
import { beforeEach, describe, expect, it } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { freshApp } from '../helpers/freshApp.js'
import { press } from '../helpers/keys.js'

let app
let ModalDialog

beforeEach(async () => {
  app = await freshApp()
  ModalDialog = await app.load('components/ModalDialog.vue')
})

// A page with an opener button and two dialogs that can be shown on top of each other.
function mountPage() {
  const events = []
  const shown = { first: ref(false), second: ref(false) }
  const dialog = (name) =>
    shown[name].value &&
    h(
      ModalDialog,
      {
        title: name,
        submitLabel: 'OK',
        cancelLabel: 'Cancel',
        onSubmit: () => events.push(`${name} submit`),
        onClose: () => {
          events.push(`${name} close`)
          shown[name].value = false
        },
      },
      () => h('input', { id: `${name}-field` }),
    )
  const wrapper = app.mount(
    defineComponent({
      setup: () => () => [h('button', { id: 'opener' }, 'open'), dialog('first'), dialog('second')],
    }),
  )
  return { wrapper, events, shown }
}

describe('ModalDialog', () => {
  it('gives Escape and Enter only to the dialog on top', async () => {
    const { events, shown } = mountPage()
    shown.first.value = true
    await flushPromises()
    shown.second.value = true
    await flushPromises()

    press('Enter')
    press('Escape')
    await flushPromises()
    expect(events).toEqual(['second submit', 'second close'])

    press('Escape')
    await flushPromises()
    expect(events.at(-1)).toBe('first close')
    expect(press('Enter').defaultPrevented).toBe(false)
  })

  it('leaves a key alone that a control inside already used', async () => {
    const { events, shown, wrapper } = mountPage()
    shown.first.value = true
    await flushPromises()
    const field = wrapper.find('#first-field').element
    field.addEventListener('keydown', (event) => event.preventDefault())
    press('Enter', field)
    press('Escape', field)
    expect(events).toEqual([])
  })

  it('takes the focus into the dialog and hands it back to the opener on close', async () => {
    const { wrapper, shown } = mountPage()
    wrapper.find('#opener').element.focus()
    shown.first.value = true
    await flushPromises()
    expect(document.activeElement.getAttribute('role')).toBe('dialog')
    expect(document.activeElement.getAttribute('aria-label')).toBe('first')
    await wrapper.find('.modal-close').trigger('click')
    await flushPromises()
    expect(document.activeElement.id).toBe('opener')
  })

  it('names its close button in the page language', async () => {
    const { wrapper, shown } = mountPage()
    shown.first.value = true
    await flushPromises()
    expect(wrapper.find('.modal-close').attributes('aria-label')).toBe('Close')
    app.i18n.global.locale.value = 'de-DE'
    await flushPromises()
    expect(wrapper.find('.modal-close').attributes('aria-label')).toBe('Schließen')
  })
})
