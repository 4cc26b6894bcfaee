import { beforeEach, describe, expect, it } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'

const time = Date.UTC(2026, 11, 17, 15, 2) / 1000
const serials = { 3: '12345', 5: 'DE 4711' }
const serialOf = (id) => serials[id] ?? `#${id}`

let i18n
let correctionText
let cylinderChangeText
let revisionCylinderIds

beforeEach(async () => {
  const app = await freshApp()
  i18n = app.i18n
  ;({ correctionText, cylinderChangeText, revisionCylinderIds } = await app.module('fillbook/revisions.js'))
})

// Each case: the changes of one revision, then its line in English and in German.
function saysInBothLanguages(text, changes, english, german) {
  const revision = { time, address: '192.168.1.23', changes }
  expect(text(revision)).toBe(english)
  i18n.global.locale.value = 'de-DE'
  expect(text(revision)).toBe(german)
}

describe('correctionText', () => {
  it.each([
    [
      [{ field: 'tankPressure', from: 200, to: 230 }],
      '12/17/2026 3:02 PM – Tank Pressure 200 → 230 bar, from 192.168.1.23',
      '17.12.2026 15:02 – Flaschendruck 200 → 230 bar, von 192.168.1.23',
    ],
    [
      [
        { field: 'mod', from: 33, to: 30 },
        { field: 'customer', from: 'Bert', to: 'Berta' },
        { field: 'blender', from: 'Anna', to: 'Ben' },
      ],
      '12/17/2026 3:02 PM – MOD 33 → 30 m; Customer Bert → Berta; Blender Anna → Ben, from 192.168.1.23',
      '17.12.2026 15:02 – MOD 33 → 30 m; Kunde Bert → Berta; Blender Anna → Ben, von 192.168.1.23',
    ],
    [
      [
        { field: 'customer', from: '', to: 'Berta' },
        { field: 'blender', from: 'Anna', to: '' },
      ],
      '12/17/2026 3:02 PM – Customer — → Berta; Blender Anna → —, from 192.168.1.23',
      '17.12.2026 15:02 – Kunde — → Berta; Blender Anna → —, von 192.168.1.23',
    ],
    [
      [
        { field: 'cylinderId', from: '', to: '3' },
        { field: 'cylinderId', from: '5', to: '9' },
        { field: 'cylinderId', from: '3', to: '' },
      ],
      '12/17/2026 3:02 PM – Cylinder none → 12345; Cylinder DE 4711 → #9; Cylinder 12345 → none, from 192.168.1.23',
      '17.12.2026 15:02 – Flasche keine → 12345; Flasche DE 4711 → #9; Flasche 12345 → keine, von 192.168.1.23',
    ],
    [
      [{ field: 'valve', from: 'DIN', to: 'INT' }],
      '12/17/2026 3:02 PM – valve DIN → INT, from 192.168.1.23',
      '17.12.2026 15:02 – valve DIN → INT, von 192.168.1.23',
    ],
  ])('says %j in words, in both languages', (changes, english, german) => {
    saysInBothLanguages((revision) => correctionText(revision, serialOf), changes, english, german)
  })
})

describe('cylinderChangeText', () => {
  it.each([
    [
      [{ field: 'hydroDue', from: '2026-03', to: '2031-03' }],
      '12/17/2026 3:02 PM – Hydro due 03/2026 → 03/2031, from 192.168.1.23',
      '17.12.2026 15:02 – Hydro fällig 03/2026 → 03/2031, von 192.168.1.23',
    ],
    [
      [
        { field: 'serial', from: 'zr 4711', to: 'ZR-4711' },
        { field: 'owner', from: '', to: 'Anna Muster' },
        { field: 'notes', from: 'Ventil neu', to: '' },
      ],
      '12/17/2026 3:02 PM – Serial number zr 4711 → ZR-4711; Owner — → Anna Muster; Notes Ventil neu → —, from 192.168.1.23',
      '17.12.2026 15:02 – Seriennummer zr 4711 → ZR-4711; Eigentümer — → Anna Muster; Notizen Ventil neu → —, von 192.168.1.23',
    ],
    [
      [
        { field: 'capacity', from: 12, to: 12.5 },
        { field: 'workingPressure', from: 200, to: 232 },
      ],
      '12/17/2026 3:02 PM – Capacity 12.0 → 12.5 l; Working pressure 200 → 232 bar, from 192.168.1.23',
      '17.12.2026 15:02 – Volumen 12,0 → 12,5 l; Betriebsdruck 200 → 232 bar, von 192.168.1.23',
    ],
    [
      [
        { field: 'material', from: 'steel', to: 'composite' },
        { field: 'retired', from: false, to: true },
        { field: 'inspectionDue', from: '2027-11', to: '2028-05' },
      ],
      '12/17/2026 3:02 PM – Material Steel → Composite; Retired no → yes; Inspection due 11/2027 → 05/2028, from 192.168.1.23',
      '17.12.2026 15:02 – Material Stahl → Verbund; Ausgemustert nein → ja; Prüfung fällig 11/2027 → 05/2028, von 192.168.1.23',
    ],
    [
      [
        { field: 'oxygenCleanSince', from: '', to: '2026-02-01' },
        { field: 'oxygenCleanSince', from: '2026-02-01', to: '' },
      ],
      '12/17/2026 3:02 PM – Oxygen clean since — → 02/01/2026; Oxygen clean since 02/01/2026 → —, from 192.168.1.23',
      '17.12.2026 15:02 – Sauerstoffrein seit — → 01.02.2026; Sauerstoffrein seit 01.02.2026 → —, von 192.168.1.23',
    ],
    // Values the page has no words for read as they came, and a field it does not know by its key.
    [
      [
        { field: 'material', from: 'steel', to: 'titanium' },
        { field: 'hydroDue', from: '2026-3', to: '2031-03' },
        { field: 'valve', from: 'DIN', to: '' },
      ],
      '12/17/2026 3:02 PM – Material Steel → titanium; Hydro due 2026-3 → 03/2031; valve DIN → —, from 192.168.1.23',
      '17.12.2026 15:02 – Material Stahl → titanium; Hydro fällig 2026-3 → 03/2031; valve DIN → —, von 192.168.1.23',
    ],
  ])('says %j in words, in both languages', (changes, english, german) => {
    saysInBothLanguages(cylinderChangeText, changes, english, german)
  })
})

describe('revisionCylinderIds', () => {
  it('lists each cylinder the revisions name once, and no empty ones', () => {
    const revisions = [
      { changes: [{ field: 'cylinderId', from: '', to: '3' }, { field: 'customer', from: '4', to: '5' }] },
      { changes: [{ field: 'cylinderId', from: '3', to: '7' }] },
    ]
    expect(revisionCylinderIds(revisions)).toEqual(['3', '7'])
  })
})
