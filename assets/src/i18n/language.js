import { i18n, localeTagFor } from './index.js'

// The stored language wins; without one the browser's language is used when we
// have texts for it, else English.
export function chooseLanguage(storedLanguage, browserLanguage) {
  if (typeof storedLanguage === 'string' && storedLanguage !== '') return storedLanguage
  const browserPart = String(browserLanguage ?? '').split('-')[0]
  return browserPart === 'de' || browserPart === 'en' ? browserPart : 'en'
}

export function applyLanguage(language) {
  i18n.global.locale.value = localeTagFor(language)
  document.documentElement.lang = language
}
