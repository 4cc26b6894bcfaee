// What the page weighs on the wire: builds it (Vite, assets/dist) and prints each script
// and stylesheet raw and gzip-compressed (zlib at level 9), and the two kinds together
// against the budget of 100 KiB.
//   node bench/page/bundle_size.mjs [--no-build]
import { execFileSync } from 'node:child_process'
import { readdirSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { gzipSync } from 'node:zlib'

const ASSETS = join(import.meta.dirname, '..', '..', 'assets')
const BUDGET = 100 * 1024

if (!process.argv.includes('--no-build')) {
  execFileSync('npm', ['run', 'build'], { cwd: ASSETS, stdio: ['ignore', 'ignore', 'inherit'] })
}

const dir = join(ASSETS, 'dist', 'assets')
const files = readdirSync(dir).filter((name) => /\.(js|css)$/.test(name))
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`
let total = 0
for (const name of files.sort()) {
  const content = readFileSync(join(dir, name))
  const packed = gzipSync(content, { level: 9 }).length
  total += packed
  console.log(`${name.padEnd(28)} ${kib(content.length).padStart(10)} raw ${kib(packed).padStart(10)} gzip`)
}
console.log(`JavaScript and CSS, gzip: ${kib(total)} (${total} bytes; budget ${kib(BUDGET)})`)
