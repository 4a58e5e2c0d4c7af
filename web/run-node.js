#!/usr/bin/env node
// Runs the web build's tovek in node, headless: the same machine and program
// modules as the page, for checks against the native build.
//   node web/run-node.js SITE_FOLDER [tovek options...]
// --trace FILE writes the trace to FILE on this machine; the exit status is
// the run's.
'use strict';
const fs = require('fs');
const path = require('path');

const [site, ...options] = process.argv.slice(2);
if (!site) {
  console.error('usage: run-node.js SITE_FOLDER [tovek options...]');
  process.exit(2);
}
const outputs = [];
const args = options.map((arg, i) => {
  if (options[i - 1] !== '--trace') return arg;
  outputs.push({ inside: '/trace.json', outside: arg });
  return '/trace.json';
});

const settings = {
  noInitialRun: true,
  tovekSleepCell: new Int32Array(new SharedArrayBuffer(4)),
  locateFile: (name) => path.join(site, name),
  print: (text) => process.stdout.write(text + '\n'),
  printErr: (text) => process.stderr.write(text + '\n'),
  tovekPicture: () => {},
};
require(path.resolve(site, 'tovek.js'))(settings).then((Module) => {
    const FS = Module.FS;
    FS.mkdir('/dist');
    for (const name of fs.readdirSync(path.join(site, 'dist'))) {
      FS.writeFile('/dist/' + name, fs.readFileSync(path.join(site, 'dist', name)));
    }
    FS.writeFile('/font.psf', fs.readFileSync(path.join(site, 'font.psf')));
    let ended = null;
    Module.tovekEnded = (kind, status) => { ended = status; };
    const status = Module.callMain(args);
    for (const o of outputs) {
      try {
        fs.writeFileSync(o.outside, FS.readFile(o.inside));
      } catch (e) {
        console.error(`run-node: no ${o.outside}: ${e}`);
      }
    }
    process.exit(ended ?? status);
});
