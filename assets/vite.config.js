import vue from '@vitejs/plugin-vue'
import { defineConfig } from 'vite'

// Compile-time switches of Vue and vue-i18n: composition API only, no devtools hooks.
// vue-i18n compiles messages just in time into an AST (no eval), so the page works
// under a strict Content-Security-Policy.
const productionFlags = {
  __VUE_OPTIONS_API__: 'false',
  __VUE_PROD_DEVTOOLS__: 'false',
  __VUE_PROD_HYDRATION_MISMATCH_DETAILS__: 'false',
  __VUE_I18N_FULL_INSTALL__: 'false',
  __VUE_I18N_LEGACY_API__: 'false',
  __INTLIFY_PROD_DEVTOOLS__: 'false',
  __INTLIFY_DROP_MESSAGE_COMPILER__: 'false',
}

// The built page carries its Content-Security-Policy: everything from the
// server itself, and label previews as blob: images. Not in `npm run dev`,
// whose module reloading injects inline styles.
const contentSecurityPolicy = "default-src 'self'; img-src 'self' blob:"
const contentSecurityPolicyMeta = {
  name: 'content-security-policy-meta',
  apply: 'build',
  transformIndexHtml: () => [
    {
      tag: 'meta',
      attrs: { 'http-equiv': 'Content-Security-Policy', content: contentSecurityPolicy },
      injectTo: 'head-prepend',
    },
  ],
}

export default defineConfig(({ command }) => ({
  plugins: [vue(), contentSecurityPolicyMeta],
  define: command === 'build' ? productionFlags : {},
  // `npm run dev` talks to a Tankwright server running on its default port.
  server: {
    proxy: { '/api': { target: 'http://127.0.0.1:21171', ws: true } },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    // One module script and one stylesheet: nothing to preload.
    modulePreload: { polyfill: false },
  },
  test: {
    environment: 'happy-dom',
    include: ['tests/**/*.test.js'],
    setupFiles: ['tests/setup.js'],
    // Dates in the tests are written for UTC.
    env: { TZ: 'UTC' },
    restoreMocks: true,
    unstubGlobals: true,
  },
}))
