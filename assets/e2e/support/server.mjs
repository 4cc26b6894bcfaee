import { spawn } from 'node:child_process'
import { once } from 'node:events'
import { createServer } from 'node:net'
import { join } from 'node:path'
import { until } from './wait.mjs'

const BINARY = process.env.TANKWRIGHT_BIN
// The last line of the start banner, which is written just before the listener opens.
const BANNER_END = 'WS   /api/ws'

async function freePort() {
  const probe = createServer()
  probe.listen(0, '127.0.0.1')
  await once(probe, 'listening')
  const { port } = probe.address()
  probe.close()
  await once(probe, 'close')
  return port
}

// The real program on a database of its own and a free port, its log kept for the test.
// launcher, when given, is a command that runs the program (prlimit with its options).
export class TankwrightServer {
  static async start({ dir, simulate = false, pathFirst = [], launcher = [] }) {
    if (!BINARY) throw new Error('TANKWRIGHT_BIN must name the tankwright binary')
    // A free port can be taken by someone else before the program listens on it:
    // then it ends with "web server failed" and the next port is tried.
    for (let attempt = 1; ; attempt += 1) {
      const server = new TankwrightServer(dir, await freePort(), simulate, pathFirst, launcher)
      try {
        await server.#started()
        return server
      } catch (error) {
        await server.stop()
        if (attempt === 3 || !server.log.includes('web server failed')) throw error
      }
    }
  }

  log = ''
  #exit

  constructor(dir, port, simulate, pathFirst, launcher) {
    this.port = port
    this.url = `http://127.0.0.1:${port}`
    const args = ['-dbpath', join(dir, 'db'), '-port', String(port)]
    if (simulate) args.push('-simulate')
    const [command, ...options] = [...launcher, BINARY]
    this.process = spawn(command, [...options, ...args], {
      // Local time, as the program writes it into exported files, is UTC like the page's.
      env: { ...process.env, TZ: 'UTC', PATH: [...pathFirst, process.env.PATH].join(':') },
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    this.process.stderr.setEncoding('utf8')
    this.process.stderr.on('data', (text) => {
      this.log += text
    })
    // 'close' comes after the last of the log has been read.
    this.#exit = once(this.process, 'close').then(([code, signal]) => ({ code, signal }))
    this.exited = false
    this.#exit.then(() => {
      this.exited = true
    })
  }

  async #started() {
    await this.waitForLog(BANNER_END, { what: 'the start banner' })
    await until(
      async () => {
        if (this.exited) return true
        try {
          return (await fetch(`${this.url}/api/version`)).ok
        } catch {
          return false // not listening yet
        }
      },
      { what: `the server to answer on port ${this.port}` },
    )
    if (this.exited) throw new Error(`the server has ended:\n${this.log}`)
  }

  // A mark in the log: waitForLog(…, { from: mark }) looks only at what came later.
  logMark() {
    return this.log.length
  }

  async waitForLog(pattern, { from = 0, timeout = 15_000, what = String(pattern) } = {}) {
    const matches = () => {
      const text = this.log.slice(from)
      return typeof pattern === 'string' ? text.includes(pattern) : pattern.test(text)
    }
    try {
      await until(() => matches() || this.exited, { timeout, what: `the server log to show ${what}` })
      if (!matches()) throw new Error(`the server ended before its log showed ${what}`)
    } catch (error) {
      error.message += `\n--- server log (last lines) ---\n${this.log.split('\n').slice(-25).join('\n')}`
      throw error
    }
  }

  async api(path, { method = 'GET', body } = {}) {
    const response = await fetch(this.url + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    })
    const text = await response.text()
    if (!response.ok) throw new Error(`${method} ${path}: HTTP ${response.status} ${text}`)
    return text ? JSON.parse(text) : null
  }

  async updateSettings(changes) {
    const settings = await this.api('/api/settings')
    await this.api('/api/settings', { method: 'PUT', body: { ...settings, ...changes } })
  }

  // SIGTERM, as the service manager stops it; resolves with the exit status.
  async stop() {
    if (!this.exited) this.process.kill('SIGTERM')
    const killer = setTimeout(() => this.process.kill('SIGKILL'), 10_000)
    const { code, signal } = await this.#exit
    clearTimeout(killer)
    return signal ? `killed by ${signal}` : code
  }
}
