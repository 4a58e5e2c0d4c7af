// What the browser test and the benchmark share: the page's server, headless
// Debian Chromium driven by playwright-core, and pages watched for errors.
'use strict';
const { spawn } = require('child_process');
const path = require('path');
const readline = require('readline');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '../..');
const SITE = process.env.TOVEK_SITE || path.join(ROOT, 'build-web/site');
const NATIVE = process.env.TOVEK_NATIVE || path.join(ROOT, 'build-test/tovek');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';

// Serves the site on a free port of 127.0.0.1; resolves to { url, stop }.
function serve(site = SITE) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(ROOT, 'web/serve.py'), site, '0'], {
      stdio: ['ignore', 'pipe', 'inherit'],
    });
    server.on('error', reject);
    readline.createInterface({ input: server.stdout }).once('line', (line) => {
      const url = line.match(/http:\S+/);
      if (!url) return reject(new Error(`the server said: ${line}`));
      resolve({ url: url[0], stop: () => server.kill() });
    });
  });
}

function launch() {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args });
}

// A page with every console error and uncaught exception collected.
async function open(context, url) {
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') page.problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.problems.push(`exception: ${e.message}`));
  await page.goto(url);
  return page;
}

async function waitReady(page) {
  await page.waitForFunction(() => !document.getElementById('start').disabled, null, { timeout: 30000 });
}

async function waitEnded(page, timeout = 120000) {
  await page.waitForFunction(() => window.tovek && window.tovek.ended, null, { timeout, polling: 100 });
  return page.evaluate(() => window.tovek.ended);
}

module.exports = { ROOT, SITE, NATIVE, serve, launch, open, waitReady, waitEnded };
