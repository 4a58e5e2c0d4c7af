// The page in headless Chromium against the native build: the same pixels on
// the virtual clock, the player's keys landing on them, sound that flows, Esc, the terminal's words for a program
// that cannot start, no console error in a whole run, and a phone's viewport.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { NATIVE, SITE, serve, launch, open, waitReady, waitEnded } = require('./browser');
const { readPngRgb } = require('./png');

// One moment in each of the opening, the landscape, the torus and the closing
// picture.
const PIXEL_TIMES = [5, 30, 89, 138];
const CLOSING_PICTURE_TIME = 138;

let server;
let browser;
const native = {};
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tovek-page-'));

before(async () => {
  const shots = PIXEL_TIMES.flatMap((t) => ['--screenshot', `${t}=${path.join(scratch, `s${t}.png`)}`]);
  execFileSync(NATIVE, ['--headless', '--no-screen', ...shots]);
  for (const t of PIXEL_TIMES) native[t] = readPngRgb(fs.readFileSync(path.join(scratch, `s${t}.png`)));
  server = await serve();
  browser = await launch();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// The canvas's picture as the machine made it, RGB.
async function pictureRgb(page) {
  const p = await page.evaluate(() => window.tovek.picturePixels());
  const rgb = Buffer.alloc(p.width * p.height * 3);
  for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
    rgb[j] = p.rgba[i];
    rgb[j + 1] = p.rgba[i + 1];
    rgb[j + 2] = p.rgba[i + 2];
  }
  return { width: p.width, height: p.height, rgb };
}

function assertSamePicture(actual, expected, what) {
  assert.strictEqual(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`, what);
  const differing = actual.rgb.findIndex((v, i) => v !== expected.rgb[i]);
  assert.ok(differing < 0, `${what}: differs first at pixel ${Math.floor(differing / 3)}`);
}

async function start(page) {
  await waitReady(page);
  await page.click('#start');
}

test('on the virtual clock the picture at each checked time is the native screenshot', async () => {
  const context = await browser.newContext();
  for (const t of PIXEL_TIMES) {
    const page = await open(context, `${server.url}?clock=virtual&hold=${t}`);
    await start(page);
    const ended = await waitEnded(page);
    assert.strictEqual(ended.how, 'stopped', `at ${t} s`);
    assertSamePicture(await pictureRgb(page), native[t], `at ${t} s`);
    assert.deepStrictEqual(page.problems, []);
    await page.close();
  }
  await context.close();
});

// Where the player stands once it has settled: paused, no seek under way, and
// `done` true of it.
async function waitPlayer(page, done) {
  await page.waitForFunction(`(() => { const p = window.tovek.player;
    return p && p.paused && !p.seeking && (${done})(p); })()`, null, { timeout: 120000, polling: 50 });
  return page.evaluate(() => window.tovek.player);
}

// Machine time in nanoseconds as --screenshot takes it, in seconds.
const secondsOf = (ns) => (ns / 1e9).toFixed(9);

// The start of the first timeline entry after `from` (nanoseconds), as the
// build wrote the timeline from a headless run's trace.
function nextEntry(from) {
  const [starts] = fs.readFileSync(path.join(SITE, 'timeline.txt'), 'utf8').trim().split('/');
  const times = starts.split(',').map((s) => Math.round(Number(s) * 1e9));
  return times.find((t) => t > from);
}

test('the player keys pause, step and seek onto the native screenshot of where they land', async () => {
  const context = await browser.newContext();
  const page = await open(context, `${server.url}?clock=virtual`);
  await start(page);
  await page.waitForFunction(() => window.tovek.shown && window.tovek.shown.time > 20);
  const landed = [];
  // Each picture is taken as it is, to be compared with the native run's
  // once all of them are known.
  const keep = async (what, status) => landed.push({ what, time: status.time, picture: await pictureRgb(page) });
  await page.keyboard.press('Space');
  let at = await waitPlayer(page, '() => true');
  await keep('paused', at);
  const STEPS = [
    { key: 'Period', what: 'one refresh on', lands: (from, p) => p.time > from },
    { key: 'ArrowRight', what: '5 s forward', lands: (from, p) => p.time === from + 5e9 },
    { key: 'ArrowLeft', what: '5 s back, a replay', lands: (from, p) => p.time === from - 5e9 },
    { key: 'ArrowLeft', what: '5 s further back', lands: (from, p) => p.time === from - 5e9 },
    { key: 'Period', what: 'one refresh on after a replay', lands: (from, p) => p.time > from },
    { key: 'PageDown', what: 'the next scene', next: true },
  ];
  for (const step of STEPS) {
    const from = at.time;
    await page.keyboard.press(step.key);
    const lands = step.next ? `(p) => p.time === ${nextEntry(from)}` : `(p) => (${step.lands})(${from}, p)`;
    at = await waitPlayer(page, lands);
    await keep(step.what, at);
  }
  const shots = landed.flatMap((l, i) => ['--screenshot', `${secondsOf(l.time)}=${path.join(scratch, `player${i}.png`)}`]);
  execFileSync(NATIVE, ['--headless', '--no-screen', ...shots]);
  landed.forEach((l, i) => {
    const expected = readPngRgb(fs.readFileSync(path.join(scratch, `player${i}.png`)));
    assertSamePicture(l.picture, expected, `${l.what} (${secondsOf(l.time)} s)`);
  });
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

test('F12 saves tovek-0001.png, the bytes of the native screenshot, during and after a run', async () => {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await open(context, `${server.url}?clock=virtual&hold=${PIXEL_TIMES[0]}`);
  await start(page);
  await waitEnded(page);
  const expected = fs.readFileSync(path.join(scratch, `s${PIXEL_TIMES[0]}.png`));
  for (const name of ['tovek-0001.png', 'tovek-0002.png']) {
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('F12')]);
    assert.strictEqual(download.suggestedFilename(), name);
    const saved = path.join(scratch, name);
    await download.saveAs(saved);
    assert.ok(fs.readFileSync(saved).equals(expected), `${name} differs from the native screenshot`);
  }
  // While the run goes on, the screen it shows at that moment.
  const running = await open(context, server.url);
  await start(running);
  await running.waitForFunction(() => window.tovek.refreshes > 10);
  const [download] = await Promise.all([running.waitForEvent('download'), running.keyboard.press('F12')]);
  assert.strictEqual(download.suggestedFilename(), 'tovek-0001.png');
  const shot = readPngRgb(fs.readFileSync(await download.path()));
  assert.strictEqual(`${shot.width}x${shot.height}`, '320x200');
  assert.deepStrictEqual([...page.problems, ...running.problems], []);
  await context.close();
});

test('the start button starts the audio context and samples flow', async () => {
  const context = await browser.newContext();
  const page = await open(context, server.url);
  await start(page);
  const played = () => page.evaluate(() => Atomics.load(window.tovek.audio.shared.control, 1));
  await page.waitForFunction(() => window.tovek.audio && window.tovek.audio.context.state === 'running');
  const first = await played();
  await page.waitForTimeout(1000);
  const second = await played();
  // About a second of 44.1 kHz, whatever the page's pace.
  assert.ok(second - first > 20000, `${second - first} frames played in a second`);
  assert.ok(await page.evaluate(() => window.tovek.refreshes > 20), 'pictures are drawn');
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

test('Esc in the page reaches the closing picture', async () => {
  const context = await browser.newContext();
  const page = await open(context, server.url);
  await start(page);
  await page.waitForFunction(() => window.tovek.shown && window.tovek.shown.time > 1);
  await page.keyboard.press('Escape');
  // The closing picture flashes in from white and holds; its pixels settle
  // within six seconds.
  await page.waitForTimeout(7000);
  assertSamePicture(await pictureRgb(page), native[CLOSING_PICTURE_TIME], 'after Esc');
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

// A program module cut short or damaged, or a driver image with a damaged
// entry: the page says what the terminal says natively, with the same exit
// status. The reason in parentheses may name the module format (ELF natively,
// WebAssembly here), so only the words before it are compared.
const cut = (keep) => (bytes) => bytes.subarray(0, keep);
const flip = (at) => (bytes) => {
  const out = Buffer.from(bytes);
  out[at] ^= 0xff;
  return out;
};
const DAMAGED = [
  { file: 'TOVEK.OVL', what: 'cut to 20000 bytes', damage: cut(20000), says: 'not a program module' },
  { file: 'TOVEK.EXE', what: 'cut to 20000 bytes', damage: cut(20000), says: 'not a program module' },
  { file: 'TOVEK.OVL', what: 'cut to its header', damage: cut(8), says: 'not a program module' },
  { file: 'TOVEK.OVL', what: 'with a byte of its code damaged', damage: flip(40000), says: 'not a program module' },
  { file: 'GUS.DRV', what: 'with a damaged entry', damage: flip(10), says: 'machine fault' },
];

for (const damaged of DAMAGED) {
  test(`${damaged.file} ${damaged.what} ends with the terminal's words`, async () => {
    const nativeDist = path.join(scratch, `native-${damaged.file}`);
    fs.rmSync(nativeDist, { recursive: true, force: true });
    fs.cpSync(path.join(path.dirname(NATIVE), 'dist'), nativeDist, { recursive: true });
    const nativeFile = path.join(nativeDist, damaged.file);
    fs.writeFileSync(nativeFile, damaged.damage(fs.readFileSync(nativeFile)));
    const run = spawnSync(NATIVE, ['--headless', '--no-screen', '--dir', nativeDist], { encoding: 'utf8' });
    const said = run.stderr.trim().split('\n').filter((l) => l.startsWith('tovek:'))
      .map((l) => l.replace(/ \(.*\)$/, ''));
    assert.ok(said.some((l) => l.includes(damaged.says)), run.stderr);

    const context = await browser.newContext();
    const page = await context.newPage();
    const body = damaged.damage(fs.readFileSync(path.join(SITE, 'dist', damaged.file)));
    await page.route(`**/dist/${damaged.file}`, (route) => route.fulfill({ status: 200, body }));
    await page.goto(server.url + '?clock=virtual');
    await start(page);
    const ended = await waitEnded(page);
    assert.strictEqual(ended.status, run.status);
    const text = await page.textContent('#status');
    for (const line of said) assert.ok(text.includes(line), `"${line}" not in "${text}"`);
    assert.ok(text.includes(`exit status ${run.status}`), text);
    await context.close();
  });
}

test('a whole run shows no console error and ends on the credits', async () => {
  const context = await browser.newContext();
  const page = await open(context, `${server.url}?clock=virtual`);
  await start(page);
  const ended = await waitEnded(page);
  assert.deepStrictEqual(ended, { kind: 'ended', how: 'ended', status: 0, message: '' });
  const shown = await page.evaluate(() => window.tovek.shown);
  assert.strictEqual(`${shown.width}x${shown.height}`, '640x400', 'the text screen');
  assert.match(await page.textContent('#status'), /The demo has ended \(exit status 0\)/);
  assert.ok(await page.isVisible('#again'));
  assert.deepStrictEqual(page.problems, []);
  await context.close();
});

// What is missing is said in one line, and nothing waits on a blank canvas.
const BAD_INPUT = [
  { what: 'the page opened as a file', url: () => `file://${path.join(SITE, 'index.html')}`,
    says: /must be served/ },
  { what: 'a data file that does not load', url: () => server.url, fail: '**/dist/TOVEK.DAT',
    says: /TOVEK\.DAT could not be loaded \(404/ },
];

for (const bad of BAD_INPUT) {
  test(`${bad.what}: one clear line`, async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    if (bad.fail) await page.route(bad.fail, (route) => route.fulfill({ status: 404, body: 'no' }));
    await page.goto(bad.url());
    await page.waitForFunction(() => document.getElementById('start').textContent === 'Cannot start');
    assert.match(await page.textContent('#status'), bad.says);
    await context.close();
  });
}

test('on a phone a tap starts the demo and the canvas fills the width at 4:3', async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true });
  const page = await open(context, server.url);
  await waitReady(page);
  await page.tap('#stage');
  await page.waitForFunction(() => window.tovek.running && window.tovek.refreshes > 5);
  const box = await page.locator('#screen').boundingBox();
  assert.strictEqual(Math.round(box.width), 390);
  assert.strictEqual(Math.round(box.height), Math.floor((390 * 3) / 4));
  await context.close();
});
