// The machine's own thread in the page: it runs tovek's main to the end,
// blocking as the native machine thread does, and talks to the page through
// messages (pictures, output, screenshots, where the player stands, the end)
// and shared memory (keys, player commands, stop and screenshot requests,
// sound). Once the run has ended it stays to
// save screenshots of the last screen.
'use strict';
importScripts('tovek.js');

let Module;

onmessage = (event) => {
  if (event.data.kind === 'screenshot') {
    if (Module) Module._TovekSaveScreenshot();
  } else {
    run(event.data);
  }
};

async function run({ args, files, wasmBinary, keys, commands, control, audio }) {
  const post = (message, transfer) => postMessage(message, transfer || []);
  try {
    Module = await createTovek({
      noInitialRun: true,
      wasmBinary,
      print: (text) => post({ kind: 'out', text }),
      printErr: (text) => post({ kind: 'err', text }),
      tovekSleepCell: new Int32Array(new SharedArrayBuffer(4)),
      tovekAudio: audio,
      // RGB from the frame pipeline, made RGBA here, off the page's thread.
      tovekPicture: (rgb, width, height, time) => {
        const rgba = new Uint8ClampedArray(width * height * 4);
        for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
          rgba[j] = rgb[i];
          rgba[j + 1] = rgb[i + 1];
          rgba[j + 2] = rgb[i + 2];
          rgba[j + 3] = 255;
        }
        post({ kind: 'picture', rgba, width, height, time }, [rgba.buffer]);
      },
      tovekNextKey: () => {
        const read = Atomics.load(keys, 1);
        if (read === Atomics.load(keys, 0)) return -1;
        const key = keys[2 + (read % (keys.length - 2))];
        Atomics.store(keys, 1, read + 1);
        return key;
      },
      // The player's next command; with none there, waits up to `ms` for one.
      tovekNextPlayerCommand: (ms) => {
        const read = Atomics.load(commands, 1);
        const write = Atomics.load(commands, 0);
        if (read === write) {
          if (ms > 0) Atomics.wait(commands, 0, write, ms);
          if (read === Atomics.load(commands, 0)) return -1;
        }
        const command = commands[2 + (read % (commands.length - 2))];
        Atomics.store(commands, 1, read + 1);
        return command;
      },
      tovekPlayerStatus: (status) => post({ kind: 'player', ...status }),
      tovekStopRequested: () => Atomics.load(control, 0),
      tovekScreenshotsRequested: () => Atomics.exchange(control, 1, 0),
      tovekFile: (name, bytes) => post({ kind: 'file', name, bytes }, [bytes.buffer]),
      tovekNotice: (text) => post({ kind: 'notice', text }),
      tovekEnded: (how, status, message) => post({ kind: 'ended', how, status, message }),
    });
  } catch (e) {
    post({ kind: 'ended', how: 'fault', status: 70, message: `tovek: cannot start the machine: ${e}` });
    return;
  }
  const FS = Module.FS;
  FS.mkdir('/dist');
  for (const [name, bytes] of Object.entries(files)) {
    FS.writeFile(name === 'font.psf.gz' ? '/font.psf.gz' : '/dist/' + name, new Uint8Array(bytes));
  }
  try {
    Module.callMain(args);
  } catch (e) {
    post({ kind: 'ended', how: 'fault', status: 70, message: `tovek: machine fault: ${e}` });
  }
}
