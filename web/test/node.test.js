// The web build run in node, headless on the virtual clock: its trace of a
// whole run is the native build's, also when every kind of run is made again
// in the same instance, with the program modules still loaded from before.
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

for (const kind of KINDS) {
  test(`${kind.what}: the web build traces as the native one, twice in one instance`, () => {
    const nativeTrace = path.join(scratch, 'native.jsonl');
    const webTrace = path.join(scratch, 'web.jsonl');
    const options = ['--headless', '--no-screen', ...kind.options];
    const native = spawnSync(NATIVE, [...options, '--trace', nativeTrace]);
    const web = spawnSync('node', ['--no-experimental-fetch', path.join(ROOT, 'web/run-node.js'), SITE,
      ...options, '--trace', webTrace], { env: { ...process.env, TOVEK_RUNS: '2' } });
    assert.strictEqual(web.status, native.status, web.stderr.toString());
    const expected = fs.readFileSync(nativeTrace, 'utf8');
    assert.ok(expected.length > 0);
    for (const run of [1, 2]) {
      assert.ok(fs.readFileSync(`${webTrace}.${run}`, 'utf8') === expected, `run ${run}: the trace differs`);
    }
  });
}

test.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
