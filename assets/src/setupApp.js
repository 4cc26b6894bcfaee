import { filters } from './filters.js'
import { i18n } from './i18n/index.js'

// Everything an application instance needs besides its root component.
export function setupApp(app) {
  app.use(i18n)
  app.config.globalProperties.filters = filters
  return app
}
