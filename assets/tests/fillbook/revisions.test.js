import { beforeEach, describe, expect, it } from 'vitest'
import { freshApp } from '../helpers/freshApp.js'

const time = Date.UTC(2026, 11, 17, 15, 2) / 1000
const serials = { 3: '12345', 5: 'DE 4711' }
const serialOf = (id) => serials[id] ?? `#${id}`

let i18n
let revisionText
let revisionCylinderIds

beforeEach(async () => {
  const app = await freshApp()
  i18n = app.i18n
  ;({ revisionText, revisionCylinderIds } = await app.module('fillbook/revisions.js'))
})

describe('revisionText', () => {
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
    const revision = { time, address: '192.168.1.23', changes }
    expect(revisionText(revision, serialOf)).toBe(english)
    i18n.global.locale.value = 'de-DE'
    expect(revisionText(revision, serialOf)).toBe(german)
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
