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

// A page with an opener button and two dialogs that can be shown on top of each other; the
// first holds a button that can go away (as "New cylinder" does once one is picked), and a
// line can be added to the page behind.
function mountPage() {
  const events = []
  const shown = { first: ref(false), second: ref(false), inner: ref(true), late: ref(false) }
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
      () => [
        h('input', { id: `${name}-field` }),
        name === 'first' && shown.inner.value && h('button', { id: 'inner-opener', type: 'button' }, 'more'),
      ],
    )
  const wrapper = app.mount(
    defineComponent({
      setup: () => () => [
        h('button', { id: 'opener' }, 'open'),
        shown.late.value && h('p', { id: 'late' }, 'a row the log added'),
        dialog('first'),
        dialog('second'),
      ],
    }),
  )
  return { wrapper, events, shown }
}

function tab(shiftKey = false) {
  const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true })
  document.activeElement.dispatchEvent(event)
  return event
}

const focused = () => document.activeElement.id || document.activeElement.className || document.activeElement.textContent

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

  it('keeps Tab and Shift+Tab inside the dialog on top', async () => {
    const { wrapper, shown } = mountPage()
    shown.first.value = true
    await flushPromises()
    const [close, cancel] = [wrapper.find('.modal-close').element, wrapper.find('.btn-secondary').element]

    // From the dialog itself Shift+Tab goes to its last control, and from there Tab to its first.
    expect(tab(true).defaultPrevented).toBe(true)
    expect(document.activeElement).toBe(cancel)
    expect(tab().defaultPrevented).toBe(true)
    expect(document.activeElement).toBe(close)
    expect(tab(true).defaultPrevented).toBe(true)
    expect(document.activeElement).toBe(cancel)
    // Between its first and last control the browser moves on as usual.
    wrapper.find('#first-field').element.focus()
    expect(tab().defaultPrevented).toBe(false)
    expect(tab(true).defaultPrevented).toBe(false)

    // Focus that got out (a click on the overlay) comes back in at the first control.
    document.body.focus()
    tab()
    expect(document.activeElement).toBe(close)

    // Only the dialog on top: Tab goes round the second one.
    shown.second.value = true
    await flushPromises()
    tab()
    expect(wrapper.findAll('[role=dialog]')[1].element.contains(document.activeElement)).toBe(true)
    expect(focused()).toBe('modal-close')
  })

  it('makes the page behind inert and still, a dialog below as well, and gives it all back', async () => {
    const { wrapper, shown } = mountPage()
    const inert = () =>
      ['#opener', '#late', '.modal'].flatMap((selector) => wrapper.findAll(selector).map((found) => found.element.inert))
    const held = () => document.documentElement.classList.contains('page-held')

    shown.first.value = true
    await flushPromises()
    expect([inert(), held()]).toEqual([[true, false], true])
    // What the page adds behind an open dialog is inert too; a dialog opened on top is not.
    shown.late.value = true
    shown.second.value = true
    await flushPromises()
    expect(inert()).toEqual([true, true, true, false])

    press('Escape')
    await flushPromises()
    expect([inert(), held()]).toEqual([[true, true, false], true])
    press('Escape')
    await flushPromises()
    expect([inert(), held()]).toEqual([[false, false], false])
  })

  it('hands the focus back to the dialog below when what opened the top one is gone', async () => {
    const { wrapper, shown } = mountPage()
    shown.first.value = true
    await flushPromises()
    wrapper.find('#inner-opener').element.focus()
    shown.second.value = true
    await flushPromises()
    press('Escape')
    await flushPromises()
    expect(focused()).toBe('inner-opener')

    wrapper.find('#inner-opener').element.focus()
    shown.second.value = true
    await flushPromises()
    shown.inner.value = false
    await flushPromises()
    press('Escape')
    await flushPromises()
    expect(document.activeElement.getAttribute('aria-label')).toBe('first')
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
