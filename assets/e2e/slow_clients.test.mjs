// The page under a small open-file limit, while 400 clients hold requests whose header
// never ends: the program makes room for the browser, so the page loads and shows live
// readings.
import { once } from 'node:events'
import { connect } from 'node:net'
import { after, before, test } from 'node:test'
import { Station } from './support/station.mjs'

let station
const slow = []

before(async () => {
  station = await Station.open({ simulate: true, openFileLimit: 256 })
})

after(async () => {
  for (const socket of slow) socket.destroy()
  await station?.close()
})

test('400 half-sent request headers do not keep the page from loading and showing readings', async () => {
  for (let i = 0; i < 400; i += 1) {
    const socket = connect(station.server.port, '127.0.0.1')
    socket.on('error', () => {}) // closed by the program to make room
    await once(socket, 'connect')
    socket.write('GET /api/version HTTP/1.1\r\nHost: x\r\n')
    slow.push(socket)
  }
  await station.server.waitForLog('too many open connections (')

  const page = await station.openPage()
  // The simulator's readings reach the cards over the live channel.
  await page.locator('.sample-item').nth(3).waitFor()
})
