#!/usr/bin/env node
// The page's figures in headless Chromium beside the native build:
//   node bench.js [seconds of real-clock playback, default 30]
// page weight as served (compressed), load to first picture, the sound's
// output latency, the speed of a whole run on the virtual clock against the
// native headless run, and a real-clock scene's refreshes and main-thread load.
'use strict';
const { execFileSync } = require('child_process');
const { NATIVE, serve, launch, open, waitReady, waitEnded } = require('./browser');

const PLAYBACK_SECONDS = Number(process.argv[2] || 30);
// The landscape: 36 s of flight drawn at the display's rate.
const PLAYBACK_FROM = 13.1;
const DEMO_SECONDS = 144.5;

const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;

async function pageWeightAndLoad(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  let transferred = 0;
  let body = 0;
  page.on('requestfinished', async (request) => {
    const sizes = await request.sizes();
    transferred += sizes.responseBodySize + sizes.responseHeadersSize;
    const response = await request.response();
    body += Number(response.headers()['content-length'] || sizes.responseBodySize);
  });
  const t0 = Date.now();
  await page.goto(url);
  await waitReady(page);
  const ready = Date.now() - t0;
  await page.click('#start');
  await page.waitForFunction(() => window.tovek.refreshes > 0, null, { polling: 'raf' });
  const first = Date.now() - t0;
  const latency = await page.evaluate(() => {
    const a = window.tovek.audio;
    return {
      context: (a.context.baseLatency || 0) + (a.context.outputLatency || 0),
      buffered: a.shared.leadFrames / a.shared.rate,
    };
  });
  await context.close();
  return { transferred, ready, first, latency };
}

async function virtualRun(browser, url) {
  const context = await browser.newContext();
  const page = await open(context, `${url}?clock=virtual`);
  await waitReady(page);
  const t0 = Date.now();
  await page.click('#start');
  await waitEnded(page);
  const seconds = (Date.now() - t0) / 1000;
  await context.close();
  return seconds;
}

function nativeRun() {
  const t0 = process.hrtime.bigint();
  execFileSync(NATIVE, ['--headless', '--no-screen']);
  return Number(process.hrtime.bigint() - t0) / 1e9;
}

// `busyShare` of every 100 ms the page's own thread spends in a loop of its
// own, as a busy page does.
async function playback(browser, url, seconds, busyShare = 0) {
  const context = await browser.newContext();
  const page = await open(context, `${url}?at=${PLAYBACK_FROM}`);
  await waitReady(page);
  await page.click('#start');
  await page.waitForFunction(() => window.tovek.refreshes > 0);
  if (busyShare > 0) {
    await page.evaluate((share) => {
      setInterval(() => {
        const t = performance.now();
        while (performance.now() - t < share * 100);
      }, 100);
    }, busyShare);
  }
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const taskTime = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await page.evaluate(() => {
    const w = window.tovek;
    w.frameGaps = [];
    w.pictureTimes = [];
    let last = performance.now();
    const tick = (now) => {
      w.frameGaps.push(now - last);
      last = now;
      if (w.shown) w.pictureTimes.push(w.shown.time);
      if (w.running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const gaps = () => page.evaluate(() => Atomics.load(window.tovek.audio.shared.control, 3));
  const gaps0 = await gaps();
  const busy0 = await taskTime();
  const t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const busy = (await taskTime()) - busy0;
  const silent = (await gaps()) - gaps0;
  const wall = (Date.now() - t0) / 1000;
  const r = await page.evaluate(() => ({ gaps: window.tovek.frameGaps, times: window.tovek.pictureTimes }));
  await context.close();
  const sorted = [...r.gaps].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  // An animation frame that came more than half a period late missed a
  // refresh of the display.
  const missed = r.gaps.slice(1).filter((g) => g > median * 1.5).length;
  // Machine time against host time: the picture keeps pace when it moves as
  // fast as the wall clock.
  const machineSpan = r.times[r.times.length - 1] - r.times[0];
  return { frames: r.gaps.length, median, missed, busyShare: busy / wall, machineSpan, wall, silent };
}

(async () => {
  const server = await serve();
  const browser = await launch();
  try {
    const load = await pageWeightAndLoad(browser, server.url);
    console.log(`page weight: ${mb(load.transferred)} transferred (compressed as served)`);
    console.log(`load: ready to start ${load.ready} ms, first picture ${load.first} ms after navigation`);
    const total = load.latency.context + load.latency.buffered;
    console.log(`sound latency: ${(total * 1000).toFixed(1)} ms = AudioContext ${(load.latency.context * 1000).toFixed(1)}` +
      ` ms + ring ${(load.latency.buffered * 1000).toFixed(1)} ms`);
    const page = await virtualRun(browser, server.url);
    const native = nativeRun();
    console.log(`virtual clock, whole run: page ${page.toFixed(2)} s (${(DEMO_SECONDS / page).toFixed(0)}x real time),` +
      ` native ${native.toFixed(2)} s (${(DEMO_SECONDS / native).toFixed(0)}x); page/native ${(page / native).toFixed(2)}`);
    for (const [what, seconds, busy] of [['', PLAYBACK_SECONDS, 0], [', page kept 50 % busy', 10, 0.5]]) {
      const p = await playback(browser, server.url, seconds, busy);
      console.log(`real clock${what}, ${seconds} s from ${PLAYBACK_FROM} s: ${p.frames} animation frames ` +
        `(median ${p.median.toFixed(1)} ms), ${p.missed} late; machine time ${p.machineSpan.toFixed(2)} s ` +
        `in ${p.wall.toFixed(2)} s; main thread busy ${(p.busyShare * 100).toFixed(1)} %; ` +
        `${p.silent} frames of sound missing`);
    }
  } finally {
    await browser.close();
    server.stop();
  }
})();
