import { setTimeout as sleep } from 'node:timers/promises'
import { inspect, isDeepStrictEqual } from 'node:util'

// Polls until condition() gives a truthy value and returns it. The time-out is only an
// upper bound for a condition that never comes; its message says what was awaited.
export async function until(condition, { timeout = 15_000, interval = 50, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeout
  let lastError
  for (;;) {
    try {
      const value = await condition()
      if (value) return value
    } catch (error) {
      lastError = error
    }
    if (Date.now() > deadline) {
      const cause = lastError ? ` (last error: ${lastError.message})` : ''
      throw new Error(`timed out after ${timeout} ms waiting for ${what}${cause}`)
    }
    await sleep(interval)
  }
}

// Waits until read() gives a value deeply equal to expected; a time-out names both.
export async function waitForValue(read, expected, { what = 'a value', ...options } = {}) {
  let seen = '(nothing yet)'
  try {
    await until(
      async () => {
        seen = await read()
        return isDeepStrictEqual(seen, expected)
      },
      { ...options, what: `${what} to be ${inspect(expected)}` },
    )
  } catch (error) {
    error.message += `; it was ${inspect(seen)}`
    throw error
  }
}

// Waits until the element's visible text, with runs of white space folded, equals expected.
export async function waitForText(locator, expected, options = {}) {
  await waitForValue(() => visibleText(locator), expected, { what: `the text of ${locator}`, ...options })
}

export async function visibleText(locator) {
  return (await locator.innerText({ timeout: 1_000 })).replace(/\s+/g, ' ').trim()
}
