import { beforeEach, describe, expect, it } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'

let app
let refusalText
let refusedText

beforeEach(async () => {
  app = await freshApp()
  ;({ refusalText, refusedText } = await app.module('api/refusal.js'))
})

const inGerman = (answer) => {
  app.i18n.global.locale.value = 'de-DE'
  return refusalText(answer)
}

describe('a refusal with a code', () => {
  it.each([
    [
      { line: 4, code: 'not_a_month', field: 'hydroDue', value: '2028-13', error: 'hydro due "2028-13" is not a month' },
      'Hydro due: “2028-13” is not a month (YYYY-MM, MM/YYYY, MM.YYYY)',
      'Hydro fällig: „2028-13“ ist kein Monat (JJJJ-MM, MM/JJJJ, MM.JJJJ)',
    ],
    [
      { code: 'out_of_range', field: 'capacity', min: 0.1, max: 50, error: 'capacity must be between 0.1 and 50' },
      '“Capacity l” must be between 0.1 and 50',
      '„Volumen l“ muss zwischen 0,1 und 50 liegen',
    ],
    [
      { code: 'too_long', field: 'name', max: 40, error: 'name must not exceed 40 characters' },
      '“Diver\'s name” must not exceed 40 characters',
      '„Name des Tauchers“ darf höchstens 40 Zeichen lang sein',
    ],
    [
      { code: 'duplicate_serial', serial: 'ZR-4711', firstLine: 2, error: 'serial ZR-4711 is on line 2 already' },
      'Serial ZR-4711 is on line 2 already',
      'Seriennummer ZR-4711 steht schon in Zeile 2',
    ],
    [
      { code: 'missing_column', german: 'Hydro fällig', english: 'Hydro due', error: 'the header has no column' },
      'The header has no column “Hydro due” or “Hydro fällig”',
      'Der Kopfzeile fehlt die Spalte „Hydro fällig“ oder „Hydro due“',
    ],
    [{ code: 'cylinder_retired', error: 'cylinder is retired' }, 'The cylinder is retired', 'Die Flasche ist ausgemustert'],
    [
      { code: 'required', field: 'somethingNew', error: 'somethingNew is required' },
      '“somethingNew” must not be empty',
      '„somethingNew“ darf nicht leer sein',
    ],
  ])('%j reads in both languages', (answer, english, german) => {
    expect(refusalText(answer)).toBe(english)
    expect(inGerman(answer)).toBe(german)
  })

  it('falls back to the message for a code the page does not know', () => {
    expect(inGerman({ code: 'brand_new', error: 'something new went wrong' })).toBe('something new went wrong')
  })
})

describe('a refusal with fixed words and no code', () => {
  it.each([
    ['invalid json', 'Die Anfrage war fehlerhaft'],
    ['oxygen + helium cannot exceed 100%', 'Sauerstoff und Helium zusammen dürfen 100 % nicht überschreiten'],
    ['customer must not exceed 40 characters', 'Der Kunde darf höchstens 40 Zeichen lang sein'],
    ['Could not save settings', 'Die Einstellungen konnten nicht gespeichert werden'],
    [
      'Invalid template, must be one of: analyze_label, tank_label_mod, tank_label_owner',
      'Unbekannte Etikettenvorlage',
    ],
    ['measurement not found', 'Eintrag nicht gefunden'],
    ['database is locked', 'database is locked'],
    ['constructor', 'constructor'],
  ])('%s reads in German as %s', (error, german) => {
    expect(inGerman({ status: 'error', error })).toBe(german)
  })

  it('says nothing for an answer without words', () => {
    expect(refusalText({})).toBe('')
    expect(refusalText(null)).toBe('')
    expect(refusalText('invalid json')).toBe('')
  })
})

describe('refusedText', () => {
  it("wraps the server's reason, and uses the dialog's own words without one", () => {
    app.i18n.global.locale.value = 'de-DE'
    const refused = { answer: { error: 'cylinder not found', code: 'cylinder_not_found' } }
    expect(refusedText(refused, 'Fehler')).toBe('Der Server hat abgelehnt: Flasche nicht gefunden')
    expect(refusedText({ answer: {} }, 'Fehler')).toBe('Fehler')
    expect(refusedText(new Error('offline'), 'Fehler')).toBe('Fehler')
  })
})
