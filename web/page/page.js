// The page around the machine: it loads the files with a bar, starts the run
// on a gesture (browsers start sound only then), draws the machine's latest
// picture at each animation frame, sharp at 4:3, passes keys and touches on,
// works the player (pause, seeks, single refreshes) and says how the run
// ended.
'use strict';
(() => {
  const DIST_FILES = ['TOVEK.EXE', 'TOVEK.OVL', 'GUS.DRV', 'SB.DRV', 'TOVEK.MOD', 'TOVEK.DAT'];
  const AUDIO_RATE = 44100;
  // How far the worker keeps the sound ahead of what is played: a refresh and
  // a half of the machine's display. The worker wakes at least every
  // millisecond, whatever the page's own thread is busy with; less lead than
  // this leaves gaps where the output takes its samples in bursts.
  const AUDIO_LEAD_FRAMES = 1024;
  const AUDIO_RING_FRAMES = 16384;
  const KEY_RING = 64;
  const COMMAND_RING = 64;
  // The player's keys, as the window has them, and the machine's codes for
  // their commands; they never reach the programs.
  const PLAYER_KEYS = {
    ' ': 1, '.': 2, ArrowLeft: 3, ArrowRight: 4, PageUp: 5, '[': 5, PageDown: 6, ']': 6, Home: 7,
  };
  const TOGGLE_PAUSE = 1;
  const START = 7;

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const stage = $('stage');
  const statusLine = $('status');
  const startButton = $('start');
  const params = new URLSearchParams(location.search);

  // The picture as the machine made it: 320 x 200 (text: 640 x 400).
  const source = document.createElement('canvas');
  source.width = 320;
  source.height = 200;

  const state = {
    files: null,
    worker: null,
    audio: null,
    picture: null,  // the latest picture not yet drawn
    shown: null,    // the latest picture drawn: { width, height, time }
    running: false,
    ended: null,
    errors: [],
    keys: null,
    commands: null,  // the player's: a ring as the keys'
    player: null,    // where the player stands: { paused, seeking, ended, time, target } (ns)
    control: null,  // [0]: stop the run, [1]: screenshots asked for
    refreshes: 0,
  };
  // For tests and the benchmark.
  window.tovek = state;

  function say(text, isError) {
    statusLine.textContent = text;
    statusLine.classList.toggle('error', Boolean(isError));
  }

  function missing() {
    if (location.protocol === 'file:')
      return 'This page must be served, not opened as a file: run ./web.sh and open http://127.0.0.1:8000/';
    if (typeof WebAssembly !== 'object') return 'This browser has no WebAssembly, which the demo needs.';
    if (typeof SharedArrayBuffer !== 'function' || !self.crossOriginIsolated)
      return 'This browser gives the page no shared memory (cross-origin isolation), which the demo needs.';
    if (typeof Worker !== 'function') return 'This browser has no web workers, which the demo needs.';
    if (typeof AudioContext !== 'function' && params.get('clock') !== 'virtual')
      return 'This browser has no Web Audio, which the demo needs for its music.';
    return null;
  }

  // The tovek options the address asks for.
  function options() {
    const args = [];
    const at = params.get('at');
    if (at && Number(at) > 0) args.push('--start-at', String(Number(at)));
    const clock = params.get('clock');
    if (clock === 'virtual' || clock === 'real') args.push('--clock', clock);
    const sound = params.get('sound');
    if (sound) args.push('--sound', sound);
    const hold = params.get('hold');
    if (hold) args.push('--hold', String(Number(hold)));
    const keys = params.get('keys');
    if (keys) args.push('--keys', keys);
    // Page Up and Page Down go to the starts of the timeline's entries, made
    // at build time from a headless run's trace; past the last, to the end.
    if (state.timeline) args.push('--timeline', state.timeline);
    return args;
  }

  async function fetchAll(names, onProgress) {
    const totals = new Map();
    const loaded = new Map();
    const report = () => {
      let done = 0;
      let total = 0;
      for (const n of names) {
        done += loaded.get(n) || 0;
        total += totals.get(n) || 0;
      }
      onProgress(total ? Math.min(1, done / total) : 0);
    };
    const one = async (name) => {
      let response;
      try {
        response = await fetch(name, { cache: 'no-cache' });
      } catch (e) {
        throw new Error(`${name} could not be loaded: ${e.message}`);
      }
      if (!response.ok) throw new Error(`${name} could not be loaded (${response.status} ${response.statusText})`);
      totals.set(name, Number(response.headers.get('content-length')) || 0);
      const reader = response.body.getReader();
      const chunks = [];
      let size = 0;
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        chunks.push(value);
        size += value.length;
        loaded.set(name, size);
        report();
      }
      const bytes = new Uint8Array(size);
      let at = 0;
      for (const c of chunks) {
        bytes.set(c, at);
        at += c.length;
      }
      if (!totals.get(name)) totals.set(name, size);
      return [name, bytes.buffer];
    };
    return Object.fromEntries(await Promise.all(names.map(one)));
  }
  const name = (n) => n.replace(/^dist\//, '');

  async function load() {
    const lack = missing();
    if (lack) {
      say(lack, true);
      startButton.textContent = 'Cannot start';
      return;
    }
    say('Loading…');
    try {
      const names = ['tovek.wasm', 'font.psf.gz', ...DIST_FILES.map((n) => 'dist/' + n)];
      // The worker's script is asked for now too, so that a missing one shows here.
      const script = await fetch('tovek.js', { method: 'HEAD' });
      if (!script.ok) throw new Error(`tovek.js could not be loaded (${script.status})`);
      const fetched = await fetchAll([...names, 'timeline.txt'], (part) => { $('bar').style.width = `${Math.round(part * 100)}%`; });
      state.timeline = new TextDecoder().decode(fetched['timeline.txt']).trim();
      delete fetched['timeline.txt'];
      state.files = fetched;
    } catch (e) {
      say(`The demo cannot start: ${e.message}`, true);
      startButton.textContent = 'Cannot start';
      return;
    }
    startButton.disabled = false;
    startButton.textContent = 'Start';
    say(params.has('at') ? `Ready to start at ${Number(params.get('at'))} s.` : 'Ready.');
  }

  async function startAudio() {
    if (params.get('clock') === 'virtual') return null;
    const context = new AudioContext({ sampleRate: AUDIO_RATE, latencyHint: 'interactive' });
    await context.audioWorklet.addModule('audio-worklet.js');
    const ring = new Float32Array(new SharedArrayBuffer(AUDIO_RING_FRAMES * 2 * 4));
    const control = new Int32Array(new SharedArrayBuffer(8 * 4));
    const node = new AudioWorkletNode(context, 'tovek-ring', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
      processorOptions: { ring, control },
    });
    node.connect(context.destination);
    await context.resume();
    const latency = (context.baseLatency || 0) + (context.outputLatency || 0);
    Atomics.store(control, 2, Math.round(latency * context.sampleRate));
    return { context, node, shared: { rate: context.sampleRate, leadFrames: AUDIO_LEAD_FRAMES, ring, control } };
  }

  async function start() {
    if (state.running || !state.files) return;
    state.running = true;
    state.ended = null;
    state.errors = [];
    startButton.disabled = true;
    $('cover').hidden = true;
    $('again').hidden = true;
    $('skip').disabled = false;
    $('shot').disabled = false;
    const at = Number(params.get('at'));
    // Played ahead on the virtual clock, the run shows nothing until then.
    say(at > 0 ? `Playing ahead to ${at} s…` : 'Running.');
    try {
      if (!state.audio) state.audio = await startAudio();
    } catch (e) {
      say(`No sound: ${e.message}`, true);
      state.audio = null;
    }
    state.keys = new Int32Array(new SharedArrayBuffer(4 * (2 + KEY_RING)));
    state.commands = new Int32Array(new SharedArrayBuffer(4 * (2 + COMMAND_RING)));
    state.player = null;
    state.control = new Int32Array(new SharedArrayBuffer(2 * 4));
    if (state.worker) state.worker.terminate();
    const files = {};
    for (const [n, bytes] of Object.entries(state.files)) {
      if (n !== 'tovek.wasm') files[name(n)] = bytes.slice(0);
    }
    const worker = new Worker('tovek-worker.js');
    state.worker = worker;
    worker.onmessage = (event) => message(event.data);
    worker.onerror = (event) => ended({ how: 'fault', status: 70, message: `tovek: machine fault: ${event.message}` });
    worker.postMessage({
      args: options(), files, wasmBinary: state.files['tovek.wasm'].slice(0),
      keys: state.keys, commands: state.commands, control: state.control, audio: state.audio ? state.audio.shared : undefined,
    });
  }

  function message(m) {
    switch (m.kind) {
      case 'picture':
        state.picture = m;
        break;
      case 'out':
        console.log(m.text);
        break;
      case 'err':
      case 'notice':
        state.errors.push(m.kind === 'notice' ? `tovek: ${m.text}` : m.text);
        console.warn(m.text);
        break;
      case 'ended':
        ended(m);
        break;
      case 'player':
        // The picture of where it stands came before it: the canvas has it
        // by the time the page knows.
        present(takePicture());
        state.player = m;
        if (state.running && state.shown) sayWhereThePlayerIs();
        break;
      case 'file':
        download(m.name, m.bytes);
        break;
    }
  }

  function ended(m) {
    // The picture the run ended with is on the canvas from now on.
    present(takePicture());
    state.running = false;
    if (state.audio) Atomics.store(state.audio.shared.control, 4, 0);
    state.ended = m;
    $('skip').disabled = true;
    $('again').hidden = false;
    // What the terminal would have said, in its words.
    const said = state.errors.filter((l) => l.startsWith('tovek:'));
    if (m.how === 'ended') {
      said.push(`The demo has ended (exit status ${m.status}).`);
      say(said.join('\n'), said.length > 1);
    } else if (m.how === 'stopped') {
      say(`Stopped (status ${m.status}).`);
    } else {
      if (m.message && !said.includes(m.message)) said.push(m.message);
      if (!said.length) said.push(`tovek: ended with status ${m.status}`);
      say(`${said.join('\n')}\n(exit status ${m.status})`, true);
    }
  }

  function sayWhereThePlayerIs() {
    const p = state.player;
    const seconds = (ns) => (ns / 1e9).toFixed(2);
    if (p.seeking) say(`Seeking to ${seconds(p.target)} s…`);
    else if (p.paused) say(`Paused at ${seconds(p.time)} s.`);
    else say('Running.');
  }

  // A ring of shared memory: [0] counts what was written, [1] what was read,
  // the rest holds the values; a full ring drops what comes.
  function putInRing(ring, value) {
    if (!ring || !state.running) return;
    const size = ring.length - 2;
    const write = Atomics.load(ring, 0);
    if (write - Atomics.load(ring, 1) >= size) return;
    ring[2 + (write % size)] = value;
    Atomics.store(ring, 0, write + 1);
    // The worker may wait on it.
    Atomics.notify(ring, 0);
  }
  const playerCommand = (command) => putInRing(state.commands, command);
  const typeKey = (code) => putInRing(state.keys, code);

  // The largest 4:3 area that fits the stage, in CSS pixels.
  function fit() {
    const width = stage.clientWidth;
    const height = stage.clientHeight;
    const w = Math.min(width, (height * 4) / 3);
    return { width: Math.floor(w), height: Math.floor((w * 3) / 4) };
  }

  // The canvas holds the picture scaled by whole factors, pixel for pixel;
  // its CSS size, the largest 4:3 area of the stage, has the browser filter
  // only what is left over.
  // Takes the latest picture from the worker into `source`; false when none
  // came since.
  function takePicture() {
    const p = state.picture;
    if (!p) return false;
    state.picture = null;
    if (source.width !== p.width || source.height !== p.height) {
      source.width = p.width;
      source.height = p.height;
    }
    source.getContext('2d').putImageData(new ImageData(p.rgba, p.width, p.height), 0, 0);
    if (!state.shown && state.running) say('Running.');
    state.shown = { width: p.width, height: p.height, time: p.time };
    ++state.refreshes;
    return true;
  }

  function draw() {
    present(takePicture());
    requestAnimationFrame(draw);
  }

  function present(changed) {
    const area = fit();
    const ratio = window.devicePixelRatio || 1;
    const fx = Math.max(1, Math.floor((area.width * ratio) / source.width));
    const fy = Math.max(1, Math.floor((area.height * ratio) / source.height));
    const resized = canvas.width !== source.width * fx || canvas.height !== source.height * fy;
    if (resized) {
      canvas.width = source.width * fx;
      canvas.height = source.height * fy;
    }
    if (canvas.style.width !== `${area.width}px` || canvas.style.height !== `${area.height}px`) {
      canvas.style.width = `${area.width}px`;
      canvas.style.height = `${area.height}px`;
    }
    if (changed || resized) {
      const c = canvas.getContext('2d', { alpha: false });
      c.imageSmoothingEnabled = false;
      c.drawImage(source, 0, 0, canvas.width, canvas.height);
    }
  }

  // The picture as the machine made it, RGBA, for the tests.
  state.picturePixels = () => {
    const data = source.getContext('2d').getImageData(0, 0, source.width, source.height);
    return { width: source.width, height: source.height, rgba: Array.from(data.data) };
  };

  // F12: the worker saves the screen shown last as the native window does,
  // while the run goes on or after it has ended.
  function screenshot() {
    if (!state.worker || !state.shown) return;
    if (state.running) Atomics.add(state.control, 1, 1);
    else state.worker.postMessage({ kind: 'screenshot' });
  }

  function download(file, bytes) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    a.download = file;
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  const SPECIAL_KEYS = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };
  document.addEventListener('keydown', (e) => {
    if (e.key === 'F11' || ((e.key === 'f' || e.key === 'F') && !e.ctrlKey && !e.metaKey && !e.altKey)) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (e.key === 'F12') {
      e.preventDefault();
      if (!e.repeat) screenshot();
      return;
    }
    if (!state.running) {
      if (e.key === 'Enter' && !startButton.disabled) start();
      return;
    }
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const command = PLAYER_KEYS[e.key];
    if (command !== undefined) {
      e.preventDefault();
      // Held down, the seeks and single refreshes repeat; a toggle does not.
      if (!e.repeat || (command !== TOGGLE_PAUSE && command !== START)) playerCommand(command);
      return;
    }
    const code = SPECIAL_KEYS[e.key] ?? (e.key.length <= 2 ? e.key.codePointAt(0) : undefined);
    if (code === undefined) return;
    e.preventDefault();
    typeKey(code);
  });

  startButton.addEventListener('click', start);
  // On a phone the stage is the button: a tap starts, a tap while it runs
  // goes fullscreen.
  stage.addEventListener('pointerup', (e) => {
    if (e.pointerType !== 'touch') return;
    if (!state.running && !state.ended) start();
    else if (state.running && e.target === canvas && !document.fullscreenElement) toggleFullscreen();
  });
  $('skip').addEventListener('click', () => typeKey(27));
  $('fullscreen').addEventListener('click', toggleFullscreen);
  $('shot').addEventListener('click', screenshot);
  $('again').addEventListener('click', () => {
    state.picture = null;
    state.shown = null;
    start();
  });
  window.addEventListener('pagehide', () => {
    if (state.control) Atomics.store(state.control, 0, 1);
  });

  requestAnimationFrame(draw);
  load();
})();
