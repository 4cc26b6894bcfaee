import { flushPromises, mount } from '@vue/test-utils'
import { vi } from 'vitest'
import { defineComponent, h } from 'vue'

// The page keeps its shared state in modules; every test starts from freshly loaded ones.
// The returned loaders import from that same fresh module graph.
export async function freshApp() {
  vi.resetModules()
  const { setupApp } = await import('../../src/setupApp.js')
  const { i18n } = await import('../../src/i18n/index.js')

  const module = (path) => import(/* @vite-ignore */ `../../src/${path}`)
  const mountApp = (component, options = {}) =>
    mount(component, {
      attachTo: document.body,
      ...options,
      global: { plugins: [{ install: setupApp }], ...options.global },
    })

  return {
    i18n,
    module,
    load: async (path) => (await module(path)).default,
    mount: mountApp,
    // Runs a composable inside a mounted component and hands back what it returned.
    async host(useComposable) {
      let result
      const wrapper = mountApp(
        defineComponent({
          setup() {
            result = useComposable()
            return () => h('div')
          },
        }),
      )
      await flushPromises()
      return { result, wrapper }
    },
  }
}
