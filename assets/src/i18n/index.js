import { createI18n } from 'vue-i18n'
import de from './de.js'
import en from './en.js'

// Locale tags (de-DE, en-US) find their message set through the language part.
export const i18n = createI18n({
  legacy: false,
  locale: 'en-US',
  fallbackLocale: 'en-US',
  messages: { de, en },
  // de-DE -> de is the normal lookup path here, not worth a warning.
  fallbackWarn: false,
})

export function localeTagFor(language) {
  return language === 'de' ? 'de-DE' : 'en-US'
}
