// The web build run in node, headless on the virtual clock: its trace of a
// whole run is the native build's, also when every kind of run is made again
// in the same instance, with the program modules still loaded from before,
// and when a module EXECs itself while it runs.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { NATIVE, ROOT, SITE } = require('./browser');

const KINDS = [
  { what: 'a whole run', options: [] },
  { what: 'Esc early, then again in the next scene', options: ['--keys', 'esc@3,esc@3.1'] },
  { what: 'Sound Blaster', options: ['--sound', 'sb'] },
  { what: 'no sound card', options: ['--sound', 'none'] },
  { what: 'too little memory for the demo', options: ['--memory', '256'] },
];

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tovek-node-'));

// Runs both builds with `options` (the native one also with `nativeOptions`,
// the web one `runs` times in one instance, from `site`) and compares the
// traces and the exit statuses; returns the trace.
function assertTracesAlike(options, { site = SITE, runs = 2, nativeOptions = [] } = {}) {
  const nativeTrace = path.join(scratch, 'native.jsonl');
  const webTrace = path.join(scratch, 'web.jsonl');
  const native = spawnSync(NATIVE, [...options, ...nativeOptions, '--trace', nativeTrace]);
  const web = spawnSync('node', ['--no-experimental-fetch', path.join(ROOT, 'web/run-node.js'), site,
    ...options, '--trace', webTrace], { env: { ...process.env, TOVEK_RUNS: String(runs) } });
  assert.strictEqual(web.status, native.status, web.stderr.toString());
  const expected = fs.readFileSync(nativeTrace, 'utf8');
  assert.ok(expected.length > 0);
  for (let run = 1; run <= runs; ++run) {
    const written = runs > 1 ? `${webTrace}.${run}` : webTrace;
    assert.ok(fs.readFileSync(written, 'utf8') === expected, `run ${run}: the trace differs`);
  }
  return expected;
}

for (const kind of KINDS) {
  test(`${kind.what}: the web build traces as the native one, twice in one instance`, () => {
    assertTracesAlike(['--headless', '--no-screen', ...kind.options]);
  });
}

// Each nested EXEC of the running launcher loads a copy of its own, with its
// own statics, until memory runs out, as natively.
test('the launcher started as its own demo: nested loads trace as the native ones', () => {
  const site = path.join(scratch, 'self-site');
  const nativeDist = path.join(scratch, 'self-native');
  fs.mkdirSync(path.join(site, 'dist'), { recursive: true });
  for (const name of ['tovek.js', 'tovek.wasm', 'font.psf.gz']) {
    fs.symlinkSync(path.join(SITE, name), path.join(site, name));
  }
  fs.cpSync(path.join(SITE, 'dist'), path.join(site, 'dist'), { recursive: true });
  fs.cpSync(path.join(path.dirname(NATIVE), 'dist'), nativeDist, { recursive: true });
  for (const dist of [path.join(site, 'dist'), nativeDist]) {
    fs.copyFileSync(path.join(dist, 'TOVEK.EXE'), path.join(dist, 'TOVEK.OVL'));
  }
  const trace = assertTracesAlike(['--headless', '--no-screen'],
    { site, runs: 1, nativeOptions: ['--dir', nativeDist] });
  const nested = trace.split('"type":"exec","program":"C:\\\\TOVEK.OVL"').length - 1;
  assert.ok(nested > 2, `${nested} nested loads`);
});

test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
