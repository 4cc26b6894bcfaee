import { beforeEach, describe, expect, it } from 'vitest'
import de from '../src/i18n/de.js'
import en from '../src/i18n/en.js'
import { freshApp } from './helpers/freshApp.js'

function flatten(tree, prefix = '') {
  return Object.entries(tree).flatMap(([key, value]) =>
    typeof value === 'object' ? flatten(value, `${prefix}${key}.`) : [[`${prefix}${key}`, value]],
  )
}

const placeholders = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort()

describe('message catalogue', () => {
  it('holds the same 320 keys in German and English, with the same placeholders', () => {
    const german = Object.fromEntries(flatten(de))
    const english = Object.fromEntries(flatten(en))
    expect(Object.keys(english)).toHaveLength(320)
    expect(Object.keys(german).sort()).toEqual(Object.keys(english).sort())
    for (const [key, text] of Object.entries(english)) {
      expect(placeholders(german[key]), key).toEqual(placeholders(text))
    }
  })

  describe('lookup', () => {
    let i18n
    beforeEach(async () => {
      ;({ i18n } = await freshApp())
    })

    it('starts in English and finds the German set through the de-DE tag', () => {
      const { t, locale } = i18n.global
      expect(t('blenderLog.title')).toBe('Blender Log Entries')
      locale.value = 'de-DE'
      expect(t('blenderLog.title')).toBe('Füllbuch Einträge')
    })

    it('fills named placeholders, numbers included', () => {
      const { t } = i18n.global
      expect(t('general.validation.invalidRange', { min: 0, max: 100 })).toBe(
        'The value must be between 0 and 100',
      )
      expect(t('general.validation.sumLessEqThen', { field1: 'Oxygen', field2: 'Helium', lte: 100 })).toBe(
        'The sum of  Oxygen and Helium must be less then or equal 100.',
      )
    })

    it('falls back to English for a text German lacks, and shows an unknown key as itself', () => {
      const { t, locale, setLocaleMessage } = i18n.global
      setLocaleMessage('de', { blenderLog: { edit: 'Bearbeiten' } })
      locale.value = 'de-DE'
      expect(t('blenderLog.edit')).toBe('Bearbeiten')
      expect(t('blenderLog.title')).toBe('Blender Log Entries')
      expect(t('blenderLog.nothing')).toBe('blenderLog.nothing')
    })
  })
})
