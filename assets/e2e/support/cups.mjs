import { chmod, mkdir, readFile, readdir, rm, writeFile } from 'node:fs/promises'
import { join } from 'node:path'
import { until } from './wait.mjs'

export const PRINTER = 'LabelPrinter'

// Writes stand-ins for the CUPS tools into dir/bin (to go first on the server's PATH).
// lpstat offers one printer; lpoptions and lp keep their arguments, lp also a copy of
// the file it was given, under dir/calls. While failLp() has set a message, lp prints it
// and fails instead.
export async function installStandInCups(dir) {
  const bin = join(dir, 'bin')
  const calls = join(dir, 'calls')
  const lpFailure = join(dir, 'lp-fails')
  await mkdir(bin, { recursive: true })
  await mkdir(calls, { recursive: true })

  // Arguments one per line; written under a temporary name first, so that a reader
  // never sees half a record.
  const record = (name) => `record="${calls}/${name}-$$"
printf '%s\\n' "$@" > "$record.tmp" && mv "$record.tmp" "$record.args"`

  const scripts = {
    lpstat: `#!/bin/sh
case "$1" in
  -a) echo "${PRINTER} accepting requests since Mon 01 Jan 2024 10:00:00 AM UTC" ;;
  *) exit 1 ;;
esac
`,
    lpoptions: `#!/bin/sh
${record('lpoptions')}
`,
    lp: `#!/bin/sh
if [ -f "${lpFailure}" ]; then cat "${lpFailure}"; exit 1; fi
for file; do :; done
cp "$file" "${calls}/lp-$$.pdf" || exit 1
${record('lp')}
echo "request id is ${PRINTER}-$$ (1 file(s))"
`,
  }
  for (const [name, text] of Object.entries(scripts)) {
    await writeFile(join(bin, name), text)
    await chmod(join(bin, name), 0o755)
  }
  return { bin, calls, lpFailure }
}

// Makes the stand-in lp fail with message as its output; null lets it print again.
export async function failLp(cups, message) {
  if (message === null) await rm(cups.lpFailure, { force: true })
  else await writeFile(cups.lpFailure, `${message}\n`)
}

// The argument lists of every finished call of the named tool, oldest file first.
export async function recordedCalls(calls, tool) {
  const names = (await readdir(calls)).filter((name) => name.startsWith(`${tool}-`) && name.endsWith('.args'))
  return Promise.all(
    names.sort().map(async (name) => ({
      args: (await readFile(join(calls, name), 'utf8')).split('\n').slice(0, -1),
      file: join(calls, name.replace(/\.args$/, '.pdf')),
    })),
  )
}

export async function waitForCall(calls, tool) {
  return until(async () => (await recordedCalls(calls, tool))[0], { what: `a call of the stand-in ${tool}` })
}
