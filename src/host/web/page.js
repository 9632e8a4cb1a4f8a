// The page around the demo: starts it (after a click or a key, for the browser's
// autoplay rule), draws its frames on the canvas, feeds its sound to an audio
// worklet, queues the keys for it, shows the show's timeline under the canvas (a click
// seeks; Ctrl+Left / Ctrl+Right go to the previous / next scene, Ctrl+[ / Ctrl+] 10 s
// back / forward), keeps the address at the moment shown (#t=87.3, with &keys= once keys
// were typed: opened, such an address starts there after the start click; without keys
// it is the show as the video plays it), and in the deterministic mode (the address has
// keys= or until=) runs it as fast as it goes, silent, for tests:
//   window.irvTrace        the trace lines, as `--trace` writes them
//   window.irvFrame(n)     the canvas of frame n (listed in frames=) as {width, height, rgba: base64}
//   window.irvDone         {code, text, virtualSeconds, wallMs} once the program ended
//   window.irvStats        frames shown, sound played, underruns, loudest sample
//   window.irvArrival()    the last seek's arrival: {frame, width, height, rgba: base64}
//   window.irvPosition     {seconds, text} where the show stands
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
  // The show as the video plays it: the setup answered with the Sound Blaster.
  const kShowKeys = '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>';
  const kJumps = { previousScene: 0, nextScene: 1, back: 2, forward: 3 };
  const kSeekKind = { none: 0, time: 1, scene: 2, jump: 3 };
  const hash = new URLSearchParams(location.hash.slice(1));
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
  let seek = null;  // {kind, value} the program takes at its next retrace
  let arrival = null;
  let sessionKeys = '';
  let lastAddressMs = 0;
  const timeline = new window.IrvTimeline(document.getElementById('timeline'), (target) => {
    if (!started || deterministic || window.irvDone) return;
    seek = target.kind === 'scene' ? { kind: kSeekKind.scene, value: target.scene }
                                   : { kind: kSeekKind.time, value: target.seconds };
  });

  const stats = window.irvStats = {
    presented: 0, retraces: 0, firstFrameMs: null, dryBlocks: 0, sentFrames: 0, playedFrames: 0, underruns: 0, peak: 0,
    audio: 'off',
  };
  window.irvTrace = [];
  window.irvDone = null;
  window.irvFrame = (n) => kept.get(n) || null;
  window.irvPosition = { seconds: 0, text: '' };
  window.irvArrival = () => arrival && {
    frame: arrival.frame, width: arrival.pixels.width, height: arrival.pixels.height,
    rgba: toBase64(arrival.pixels.data),
  };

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
    sceneTitles(text) { timeline.setTitles(text.split('\n').slice(0, -1)); loadStandardTimeline(); },
    timeline(marks, typed) {
      timeline.setSeen(marks.split('\n').filter((l) => l).map((l) => {
        const [scene, seconds] = l.split(' ');
        return { scene: Number(scene), seconds: Number(seconds) };
      }));
      sessionKeys = typed;
    },
    position(seconds, text) {
      window.irvPosition = { seconds, text };
      timeline.setPosition(seconds, text);
      followAddress(seconds, false);
    },
    seekKind() { return seek ? seek.kind : kSeekKind.none; },
    takeSeek() {
      const value = seek ? seek.value : 0;
      seek = null;
      return value;
    },
    seekArrived(index) {
      arrival = { frame: index, pixels: context.getImageData(0, 0, canvas.width, canvas.height) };
      followAddress(window.irvPosition.seconds, true);
    },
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

  // The address follows the show (twice a second, and at once after a seek).
  function followAddress(seconds, now) {
    if (deterministic) return;
    const wall = performance.now();
    if (!now && wall - lastAddressMs < 500) return;
    lastAddressMs = wall;
    let text = `#t=${seconds.toFixed(1)}`;
    if (sessionKeys) text += '&keys=' + encodeURIComponent(sessionKeys);
    history.replaceState(null, '', text);
  }

  async function loadStandardTimeline() {
    try {
      const response = await fetch('timeline.txt');
      if (response.ok) timeline.setStandard(await response.text());
    } catch (error) {
      // Without it the timeline shows the scenes as they come.
    }
  }

  // Ctrl+Left / Ctrl+Right, Ctrl+[ / Ctrl+]: the window's jump keys.
  function jumpOf(event) {
    if (!event.ctrlKey || event.altKey || event.metaKey) return null;
    switch (event.code) {
      case 'ArrowLeft': return kJumps.previousScene;
      case 'ArrowRight': return kJumps.nextScene;
      case 'BracketLeft': return kJumps.back;
      case 'BracketRight': return kJumps.forward;
      default: return null;
    }
  }

  function onKeyDown(event) {
    if (!started) {
      event.preventDefault();
      start();
      return;
    }
    if (deterministic || window.irvDone) return;
    const key = event.key;
    const jump = jumpOf(event);
    if (jump !== null) {
      event.preventDefault();
      if (!event.repeat) seek = { kind: kSeekKind.jump, value: jump };
      return;
    }
    if (key === 'Pause') {
      event.preventDefault();
      if (!event.repeat) setPaused(!paused);
      return;
    }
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
      ctx.onstatechange = () => { stats.audio = ctx.state; };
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
    if (!deterministic && hash.has('t')) {
      // A moment of a session (its keys), or of the show as the video plays it.
      args.push('--from', hash.get('t'));
      if (hash.has('keys')) {
        args.push('--keys', hash.get('keys'));
      } else {
        args.push('--show', '--keys', kShowKeys);
      }
    }
    status.textContent = deterministic ? 'running (deterministic)' : 'running';
    pauseButton.disabled = deterministic;
    wallStart = performance.now();
    stats.startMs = wallStart;
    window.Module.callMain(args);
  }

  // The button, the Pause key and the status line tell one story.
  function setPaused(on) {
    paused = on;
    pauseButton.textContent = paused ? 'Resume' : 'Pause';
    status.textContent = paused ? 'paused' : 'running';
    if (audio) paused ? audio.context.suspend() : audio.context.resume();
  }

  pauseButton.addEventListener('click', () => {
    setPaused(!paused);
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
