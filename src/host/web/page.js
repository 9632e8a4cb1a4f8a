// The page around the demo: starts it (after a click or a key, for the browser's
// autoplay rule), draws its frames on the canvas, feeds its sound to an audio
// worklet, queues the keys for it, and in the deterministic mode (the address has
// keys= or until=) runs it as fast as it goes, silent, for tests:
//   window.irvTrace        the trace lines, as `--trace` writes them
//   window.irvFrame(n)     the canvas of frame n (listed in frames=) as {width, height, rgba: base64}
//   window.irvDone         {code, text, virtualSeconds, wallMs} once the program ended
//   window.irvStats        frames shown, sound played, underruns, loudest sample
(function () {
  'use strict';
  const kRate = 48000;
  const kKind = { char: 1, named: 2, altDigit: 3, altRelease: 4 };
  const kNames = ['Enter', 'Esc', 'Backspace', 'Tab', 'Up', 'Down', 'Left', 'Right', 'Home', 'End',
    'PgUp', 'PgDn', 'Ins', 'Del', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12'];
  const kBrowserKeys = { Escape: 'Esc', ArrowUp: 'Up', ArrowDown: 'Down', ArrowLeft: 'Left',
    ArrowRight: 'Right', PageUp: 'PgUp', PageDown: 'PgDn', Insert: 'Ins', Delete: 'Del' };

  const params = new URLSearchParams(location.search);
  const deterministic = params.has('keys') || params.has('until');
  const canvas = document.getElementById('screen');
  // The tests read the canvas back often in the deterministic mode.
  const context = canvas.getContext('2d', { willReadFrequently: deterministic });
  const overlay = document.getElementById('overlay');
  const status = document.getElementById('status');
  const pauseButton = document.getElementById('pause');
  let image = null;
  let started = false;
  let paused = false;
  let audio = null;  // {context, node}
  let sentFrames = 0;
  let playedFrames = 0;
  let wallStart = 0;
  const keys = [];
  const kept = new Map();

  const stats = window.irvStats = {
    presented: 0, retraces: 0, firstFrameMs: null, dryBlocks: 0, sentFrames: 0, playedFrames: 0, underruns: 0, peak: 0,
    audio: 'off',
  };
  window.irvTrace = [];
  window.irvDone = null;
  window.irvFrame = (n) => kept.get(n) || null;

  function toBase64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }

  const page = {
    present(rgb, width, height) {
      if (canvas.width !== width || canvas.height !== height || !image) {
        canvas.width = width;
        canvas.height = height;
        image = context.createImageData(width, height);
      }
      const out = image.data;
      for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
        out[j] = rgb[i];
        out[j + 1] = rgb[i + 1];
        out[j + 2] = rgb[i + 2];
        out[j + 3] = 255;
      }
      context.putImageData(image, 0, 0);
      if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now();
      ++stats.presented;
    },
    keepFrame(index) {
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height);
      kept.set(index, { width: pixels.width, height: pixels.height, rgba: toBase64(pixels.data) });
    },
    play(samples) {
      ++stats.retraces;
      const frames = samples.length / 2;
      if (frames === 0) return;
      sentFrames += frames;
      stats.sentFrames = sentFrames;
      if (!audio) return;
      const block = new Float32Array(samples.length);
      for (let i = 0; i < samples.length; ++i) block[i] = samples[i] / 32768;
      audio.node.port.postMessage(block, [block.buffer]);
    },
    audioQueuedMs() {
      if (audio && audio.context.state === 'running') return (sentFrames - playedFrames) * 1000 / kRate;
      // No sound device: the wall clock paces instead.
      return sentFrames * 1000 / kRate - (performance.now() - wallStart);
    },
    paused() { return paused; },
    nextKey() { return keys.length ? keys.shift() : -1; },
    trace(line) { window.irvTrace.push(line); },
    finished(code, text, virtualSeconds) {
      const wallMs = performance.now() - wallStart;
      window.irvDone = { code, text, virtualSeconds, wallMs };
      status.textContent = `ended (exit code ${code}) after ${virtualSeconds.toFixed(1)} s`;
      pauseButton.disabled = true;
      if (text) {
        const pre = document.getElementById('textscreen');
        pre.textContent = text;
        pre.hidden = false;
      }
    },
  };

  function queueKey(kind, code) { keys.push(kind << 16 | code); }

  function onKeyDown(event) {
    if (!started) {
      event.preventDefault();
      start();
      return;
    }
    if (deterministic || window.irvDone) return;
    const key = event.key;
    if (event.altKey && key === 'Enter') {
      event.preventDefault();
      toggleFullscreen();
      return;
    }
    const digit = /^(Digit|Numpad)([0-9])$/.exec(event.code);
    if (event.altKey) {
      if (digit) queueKey(kKind.altDigit, Number(digit[2]));
      event.preventDefault();
      return;
    }
    if (event.ctrlKey && /^[a-zA-Z]$/.test(key)) {
      queueKey(kKind.char, key.toLowerCase().charCodeAt(0) - 96);
      event.preventDefault();
      return;
    }
    if (event.ctrlKey || event.metaKey) return;  // the browser's own
    const name = kBrowserKeys[key] || key;
    const index = kNames.indexOf(name);
    if (index >= 0) {
      queueKey(kKind.named, index);
    } else if ([...key].length === 1) {
      queueKey(kKind.char, key.codePointAt(0) & 0xFFFF);
    } else {
      return;
    }
    event.preventDefault();
  }

  function onKeyUp(event) {
    if (started && !deterministic && event.key === 'Alt') {
      queueKey(kKind.altRelease, 0);
      event.preventDefault();
    }
  }

  function toggleFullscreen() {
    const stage = document.getElementById('stage');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen();
  }

  async function openAudio() {
    try {
      const ctx = new AudioContext({ sampleRate: kRate, latencyHint: 'interactive' });
      await ctx.audioWorklet.addModule('audio_worklet.js');
      const node = new AudioWorkletNode(ctx, 'irv-speakers', { outputChannelCount: [2] });
      node.port.onmessage = (event) => {
        playedFrames = event.data.played;
        stats.playedFrames = playedFrames;
        if (!window.irvDone && !paused) {
          stats.underruns = event.data.underruns;
          stats.dryBlocks = event.data.dryBlocks;
        }
        stats.peak = event.data.peak;
      };
      node.connect(ctx.destination);
      await ctx.resume();
      audio = { context: ctx, node };
      stats.audio = ctx.state;
    } catch (error) {
      stats.audio = 'failed: ' + error;
    }
  }

  let runtimeReady = false;
  let startWanted = false;

  async function start() {
    if (started) return;
    started = true;
    overlay.hidden = true;
    if (!deterministic) await openAudio();
    startWanted = true;
    run();
  }

  function run() {
    if (!runtimeReady || !startWanted) return;
    startWanted = false;
    const args = [];
    if (deterministic) {
      args.push('--fast');
      if (params.has('frames')) args.push('--keep-frames', params.get('frames'));
    }
    for (const name of ['keys', 'until', 'sb-port', 'dac-port', 'heap-kb']) {
      if (params.has(name)) args.push('--' + name, params.get(name));
    }
    status.textContent = deterministic ? 'running (deterministic)' : 'running';
    pauseButton.disabled = deterministic;
    wallStart = performance.now();
    stats.startMs = wallStart;
    window.Module.callMain(args);
  }

  pauseButton.addEventListener('click', () => {
    paused = !paused;
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
    if (audio) paused ? audio.context.suspend() : audio.context.resume();
    canvas.focus();
  });
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  overlay.addEventListener('click', start);
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);

  window.Module = {
    irvPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onRuntimeInitialized() {
      runtimeReady = true;
      stats.readyMs = performance.now();
      if (deterministic) start();
      else status.textContent = 'ready';
      run();
    },
  };
  if (deterministic) overlay.hidden = true;
})();
