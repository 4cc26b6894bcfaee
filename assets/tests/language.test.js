import { describe, expect, it } from 'vitest'
import { freshApp } from './helpers/freshApp.js'

describe('language choice', async () => {
  const { chooseLanguage } = await import('../src/i18n/language.js')

  it.each([
    ['de', 'en-US', 'de'],
    ['en', 'de-DE', 'en'],
    ['fr', 'de-DE', 'fr'],
    ['', 'fr-FR', 'en'],
    ['', 'de-AT', 'de'],
    ['', 'en-GB', 'en'],
    ['', 'de', 'de'],
    [undefined, undefined, 'en'],
    [42, 'de-CH', 'de'],
  ])('stored %j with browser %j gives %j', (stored, browser, expected) => {
    expect(chooseLanguage(stored, browser)).toBe(expected)
  })

  it.each([
    ['de', 'de-DE'],
    ['en', 'en-US'],
    ['fr', 'en-US'],
  ])('applying %s sets the catalogue to %s and the document language to the setting', async (language, tag) => {
    const app = await freshApp()
    const { applyLanguage } = await app.module('i18n/language.js')
    applyLanguage(language)
    expect(app.i18n.global.locale.value).toBe(tag)
    expect(document.documentElement.lang).toBe(language)
  })
})
