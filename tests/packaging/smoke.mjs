// Starts a Tankwright program with -simulate on a fresh database and uses it
// the way the page does: version, create and list a log entry, live readings
// over the WebSocket, then SIGTERM.
//   node --experimental-websocket smoke.mjs COMMAND...
// COMMAND starts the program, e.g. `qemu-arm build/armhf/src/tankwright`;
// -simulate, -dbpath and -port are appended.
// Waits are bounded so that a broken program fails instead of hanging.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import assert from 'node:assert/strict';

const command = process.argv.slice(2);
if (command.length === 0) {
  console.error('usage: smoke.mjs COMMAND...');
  process.exit(2);
}

const freePort = () =>
  new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function within(ms, what, promise) {
  let timer;
  const expired = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no ${what} within ${ms / 1000} s`)), ms);
  });
  try {
    return await Promise.race([promise, expired]);
  } finally {
    clearTimeout(timer);
  }
}

const dbDir = mkdtempSync(path.join(os.tmpdir(), 'tankwright-smoke-'));
const port = await freePort();
const base = `http://127.0.0.1:${port}`;
const child = spawn(command[0], [...command.slice(1), '-simulate', '-dbpath', dbDir, '-port', String(port)], {
  stdio: ['ignore', 'inherit', 'pipe'],
});
let programLog = '';
child.stderr.on('data', (chunk) => (programLog += chunk));
const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));

let socket;
let passed = 0;
const check = async (name, body) => {
  await body();
  passed += 1;
  console.log(`ok - ${name}`);
};

try {
  // Emulation makes start-up slow; poll until the port answers.
  await check('serves GET /api/version', async () => {
    const deadline = Date.now() + 60_000;
    for (;;) {
      const early = await Promise.race([exited, sleep(250).then(() => null)]);
      if (early) throw new Error(`program ended before serving: ${JSON.stringify(early)}`);
      try {
        const res = await fetch(`${base}/api/version`);
        assert.equal(res.status, 200);
        assert.match(await res.text(), /^\{"version":"\d+\.\d+\.\d+"\}\n$/);
        return;
      } catch (error) {
        if (error instanceof assert.AssertionError) throw error;
        if (Date.now() > deadline) throw new Error(`no answer within 60 s: ${error.message}`);
      }
    }
  });

  // Connected before the entry is saved, so the save is also announced on it.
  const events = [];
  let notify = () => {};
  socket = new WebSocket(`ws://127.0.0.1:${port}/api/ws`);
  socket.onmessage = (message) => {
    events.push(message.data);
    notify();
  };
  await within(30_000, 'WebSocket connection', new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = () => reject(new Error('WebSocket connection failed'));
  }));
  const nextEvent = (name) =>
    within(60_000, `"${name}" event`, new Promise((resolve) => {
      const look = () => {
        const found = events.find((text) => JSON.parse(text).event === name);
        if (found) resolve(found);
      };
      notify = look;
      look();
    }));

  const entry = {
    timestamp: 1714566896,
    helium: 35,
    oxygen: 21.5,
    temperature: 19.5,
    pressure: 1013.5,
    tankPressure: 232,
    mod: 57,
    blender: 'Smoke Blender',
    customer: 'Müller',
  };
  await check('creates an entry with POST /api/measurements', async () => {
    const res = await fetch(`${base}/api/measurements`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(entry),
    });
    assert.equal(res.status, 201);
    assert.equal(await res.text(), '{"status":"ok"}\n');
  });

  await check('lists the entry with GET /api/measurements', async () => {
    const res = await fetch(`${base}/api/measurements?q=${encodeURIComponent('Müller')}`);
    assert.equal(res.status, 200);
    assert.deepEqual(await res.json(), { items: [{ id: '1', ...entry }], total: 1 });
  });

  await check('announces the save as db_updated', async () => {
    assert.equal(await nextEvent('db_updated'), '{"event":"db_updated"}\n');
  });

  await check('sends a simulated reading as sample_data', async () => {
    const text = await nextEvent('sample_data');
    assert.ok(text.endsWith('\n'), 'an event ends with a line feed');
    const { data } = JSON.parse(text);
    assert.deepEqual(Object.keys(data), ['timestamp', 'oxygen', 'helium', 'temperature', 'pressure']);
    assert.ok(Number.isInteger(data.timestamp) && data.timestamp > 0, `timestamp ${data.timestamp}`);
    // The simulator's waves stay in these ranges, on one decimal.
    assert.ok(data.temperature >= 17 && data.temperature <= 27, `temperature ${data.temperature}`);
    assert.ok(data.pressure >= 933 && data.pressure <= 1093, `pressure ${data.pressure}`);
    for (const key of ['oxygen', 'helium', 'temperature', 'pressure']) {
      assert.equal(Math.round(data[key] * 10) / 10, data[key], `${key} ${data[key]} has one decimal`);
    }
  });

  await check('ends with status 0 on SIGTERM and keeps the database', async () => {
    socket.close();
    child.kill('SIGTERM');
    assert.deepEqual(await within(30_000, 'exit after SIGTERM', exited), { code: 0, signal: null });
    assert.ok(existsSync(path.join(dbDir, 'tankwright.db')));
  });
  console.log(`${passed} passed, 0 failed`);
} catch (error) {
  console.error(`not ok - ${error.message}`);
  console.error(`--- program log ---\n${programLog}`);
  console.log(`${passed} passed, 1 failed`);
  process.exitCode = 1;
} finally {
  socket?.close();
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  rmSync(dbDir, { recursive: true, force: true });
}
