#!/usr/bin/env node
// Runs the web build's tovek in node, headless: the same machine and program
// modules as the page, for checks against the native build.
//   node web/run-node.js SITE_FOLDER [tovek options...]
// --trace FILE and --screenshot T=FILE write to FILE on this machine; the exit status is
// the run's. With TOVEK_RUNS=N the run is made N times in the same instance,
// the program modules staying loaded as they do natively, each trace to
// FILE.1, FILE.2, ...
'use strict';
const fs = require('fs');
const path = require('path');

const [site, ...options] = process.argv.slice(2);
if (!site) {
  console.error('usage: run-node.js SITE_FOLDER [tovek options...]');
  process.exit(2);
}
const outputs = [];
// Files the run writes are written inside and copied out when it ends.
const args = options.map((arg, i) => {
  if (options[i - 1] === '--trace') {
    outputs.push({ inside: '/trace.json', outside: arg });
    return '/trace.json';
  }
  if (options[i - 1] === '--screenshot') {
    const [time, file] = arg.split(/=(.*)/s);
    const inside = `/shot-${outputs.length}.png`;
    outputs.push({ inside, outside: file });
    return `${time}=${inside}`;
  }
  return arg;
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
    FS.writeFile('/font.psf.gz', fs.readFileSync(path.join(site, 'font.psf.gz')));
    const runs = Number(process.env.TOVEK_RUNS || 1);
    let ended = null;
    Module.tovekEnded = (kind, status) => { ended = status; };
    let status = 0;
    for (let run = 1; run <= runs; ++run) {
      status = Module.callMain(args);
      for (const o of outputs) {
        const outside = runs > 1 ? `${o.outside}.${run}` : o.outside;
        try {
          fs.writeFileSync(outside, FS.readFile(o.inside));
        } catch (e) {
          console.error(`run-node: no ${outside}: ${e}`);
        }
      }
    }
    process.exit(ended ?? status);
});
