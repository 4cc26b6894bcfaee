import { spawn } from 'node:child_process'
import { once } from 'node:events'
import { createInterface } from 'node:readline'

const FEEDER = process.env.TANKWRIGHT_PTY_FEEDER

const pad = (n) => String(n).padStart(2, '0')

// The analyzer's line of a nitrox reading taken at `when`; its clock is read as UTC.
export function nitroxLine(oxygen, when = new Date()) {
  const day = `${when.getUTCFullYear()}/${pad(when.getUTCMonth() + 1)}/${pad(when.getUTCDate())}`
  const time = `${pad(when.getUTCHours())}:${pad(when.getUTCMinutes())}:${pad(when.getUTCSeconds())}`
  return `He  0.0 % O2  ${oxygen.toFixed(1)} % Ti  21.0 ~C 1013.2 hPa ${day} ${time}`
}

// The analyzer's end of a pseudo-terminal whose device side is linked at linkPath.
export class Analyzer {
  static async plugIn(linkPath) {
    if (!FEEDER) throw new Error('TANKWRIGHT_PTY_FEEDER must name the pseudo-terminal helper')
    const child = spawn(FEEDER, [linkPath], { stdio: ['pipe', 'pipe', 'inherit'] })
    const lines = createInterface({ input: child.stdout })
    const [first] = await Promise.race([
      once(lines, 'line'),
      once(child, 'exit').then(([code]) => {
        throw new Error(`the pseudo-terminal helper ended with status ${code}`)
      }),
    ])
    if (first !== 'ready') throw new Error(`the pseudo-terminal helper said "${first}"`)
    return new Analyzer(child)
  }

  constructor(child) {
    this.child = child
  }

  send(line) {
    this.child.stdin.write(line + '\n')
  }

  // Like the real analyzer, repeats its reading until the page shows the element: a page
  // that has just connected misses readings published before its subscription.
  async sendUntilShown(line, locator, { timeout = 15_000, every = 500 } = {}) {
    const deadline = Date.now() + timeout
    for (;;) {
      this.send(line)
      try {
        await locator.waitFor({ timeout: every })
        return
      } catch (error) {
        if (Date.now() > deadline) throw new Error(`${locator} did not appear within ${timeout} ms`, { cause: error })
      }
    }
  }

  async unplug() {
    this.child.stdin.end()
    await once(this.child, 'exit')
  }
}
