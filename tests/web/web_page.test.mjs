// The web page in headless Chromium against the native headless host: the same key
// script gives the same trace, exit code, final text screen and frames (pixel for
// pixel); live, the page plays sound once the Sound Blaster is chosen and the picture
// moves; an address with #t= opens at that moment, and the timeline's seeks land on
// the frames the headless host has there.
//
// Environment: IRV_NATIVE (build/ironvalve), IRV_DATA (build/data), IRV_WEB
// (build-web), IRV_CHROMIUM (/usr/bin/chromium); IRV_WEB_SCREENSHOT: a PNG path for a
// screenshot of the page showing the title picture.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';
import { PNG } from 'pngjs';
import { servePage } from './page_server.mjs';

const run = promisify(execFile);
const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const nativeProgram = process.env.IRV_NATIVE || join(root, 'build/ironvalve');
const dataDir = process.env.IRV_DATA || join(root, 'build/data');
const webDir = process.env.IRV_WEB || join(root, 'build-web');
const chromium = process.env.IRV_CHROMIUM || '/usr/bin/chromium';
const kFrameRate_hz = 70.086;
const kSoundBlaster = '@1.5 <Enter> $220<Enter> 5<Enter> 1<Enter>';

// Each case: a key script, its end, and the frames to compare (what they show).
const kCases = [
  {
    name: 'whole demo with the Sound Blaster',
    keys: `${kSoundBlaster} @150 <Alt219>`,
    until: 200,
    frames: { 90: 'setup screen', 1000: 'title picture', 3855: 'sine scroller', 7499: 'font title' },
  },
  {
    name: 'no sound, scenes skipped by keys',
    keys: '@1.5 <Space> @8 x @12 y @20 <Esc>',
    until: 60,
    frames: { 600: 'first picture', 1200: 'a scene after the skips' },
  },
  { name: 'leaving at the setup screen', keys: '@1.5 <Esc>', until: 10, frames: { 50: 'setup screen' } },
];

let server;
let browser;

before(async () => {
  server = await servePage(webDir);
  browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function nativeRun(keys, until, extra = []) {
  const args = ['--headless', '--data', dataDir, '--keys', keys, '--until', String(until), ...extra];
  const { stdout, stderr } = await run(nativeProgram, [...args, '--trace', '-'], {
    maxBuffer: 64 << 20,
  }).catch((error) => error);
  return { text: stdout, trace: stderr.split('\n').filter((line) => line !== '') };
}

async function nativeFrame(keys, n) {
  const dir = await mkdtemp(join(tmpdir(), 'irv-web-frames-'));
  try {
    const until = Math.ceil(n / kFrameRate_hz) + 1;
    await nativeRun(keys, until, ['--frames', dir, '--frame-range', `${n}:${n}`]);
    const name = `frame-${String(n).padStart(6, '0')}.png`;
    return PNG.sync.read(await readFile(join(dir, name)));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

async function pageRun(keys, until, frames) {
  const page = await browser.newPage();
  const query = new URLSearchParams({ keys, until: String(until), frames: frames.join(',') });
  await page.goto(`${server.url}?${query}`);
  await page.waitForFunction('window.irvDone !== null', { timeout: 600000, polling: 200 });
  const result = await page.evaluate(() => ({
    done: window.irvDone,
    trace: window.irvTrace,
    firstFrameMs: window.irvStats.firstFrameMs,
  }));
  result.frames = {};
  for (const n of frames) result.frames[n] = await page.evaluate((i) => window.irvFrame(i), n);
  result.page = page;
  return result;
}

for (const c of kCases) {
  test(`deterministic page equals the headless host: ${c.name}`, async () => {
    const frameNumbers = Object.keys(c.frames).map(Number);
    // One after the other, so that the page's speed is its own.
    const web = await pageRun(c.keys, c.until, frameNumbers);
    const native = await nativeRun(c.keys, c.until);
    try {
      assert.ok(native.trace.some((line) => / (scene|exit|halt) /.test(line)), 'native trace');
      assert.deepEqual(web.trace, native.trace);
      assert.equal(web.done.text, native.text);
      for (const n of frameNumbers) {
        const want = await nativeFrame(c.keys, n);
        const got = web.frames[n];
        assert.ok(got, `page kept frame ${n} (${c.frames[n]})`);
        assert.deepEqual([got.width, got.height], [want.width, want.height], `size of frame ${n}`);
        const pixels = Buffer.from(got.rgba, 'base64');
        assert.ok(pixels.equals(want.data), `frame ${n} (${c.frames[n]}) differs from the native PNG`);
      }
      const speed = web.done.virtualSeconds / (web.done.wallMs / 1000);
      console.log(`# ${c.name}: ${web.done.virtualSeconds.toFixed(1)} virtual s in ` +
                  `${(web.done.wallMs / 1000).toFixed(2)} s (${speed.toFixed(0)}x real time); ` +
                  `first frame at ${web.firstFrameMs.toFixed(0)} ms`);
    } finally {
      await web.page.close();
    }
  });
}

test('the page ends on the credits text screen, kept in the page', async () => {
  const web = await pageRun(`${kSoundBlaster} @150 <Alt219>`, 200, []);
  try {
    const shown = await web.page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let lit = 0;
      for (let i = 0; i < pixels.length; i += 4) if (pixels[i] | pixels[i + 1] | pixels[i + 2]) ++lit;
      return { width: canvas.width, height: canvas.height, lit,
               text: document.getElementById('textscreen').textContent };
    });
    assert.deepEqual([shown.width, shown.height], [720, 400], 'a text mode at the end');
    assert.ok(shown.lit > 1000, 'the credits are drawn');
    assert.equal(shown.text, web.done.text);
    assert.match(shown.text, /How can I get something from you\?/);
  } finally {
    await web.page.close();
  }
});

test('the title picture on the page (screenshot)', { skip: !process.env.IRV_WEB_SCREENSHOT }, async () => {
  const web = await pageRun(kSoundBlaster, 1000 / kFrameRate_hz, [1000]);
  try {
    await web.page.setViewport({ width: 1024, height: 820 });
    await web.page.screenshot({ path: process.env.IRV_WEB_SCREENSHOT });
  } finally {
    await web.page.close();
  }
});

test('the page asks for nothing it lacks; its icons are the program\'s, at their sizes', async () => {
  const page = await browser.newPage();
  const missing = [];
  page.on('response', (response) => {
    if (response.status() >= 400) missing.push(`${response.status()} ${response.url()}`);
  });
  try {
    await page.goto(server.url);
    await page.waitForFunction('window.irvStats.readyMs !== undefined', { timeout: 60000 });
    const icons = await page.evaluate(() =>
      [...document.querySelectorAll('link[rel="icon"]')].map((l) => ({ href: l.href, sizes: l.sizes.value })));
    assert.equal(icons.length, 2);
    for (const icon of icons) {
      const response = await fetch(icon.href);
      assert.equal(response.status, 200, icon.href);
      assert.equal(response.headers.get('content-type'), 'image/png');
      const png = PNG.sync.read(Buffer.from(await response.arrayBuffer()));
      assert.equal(`${png.width}x${png.height}`, icon.sizes, icon.href);
    }
    assert.deepEqual(missing, []);
  } finally {
    await page.close();
  }
});

test('live page: after a click and the Sound Blaster answers it plays sound and the picture moves', async () => {
  const page = await browser.newPage();
  try {
    await page.goto(server.url);
    await page.waitForFunction('window.irvStats.readyMs !== undefined', { timeout: 60000 });
    assert.equal(await page.evaluate(() => window.irvStats.presented), 0, 'waits for the click');
    await page.click('#overlay');
    await page.waitForFunction('window.irvTrace.some((l) => / mode 3$/.test(l))', { timeout: 20000 });
    await new Promise((r) => setTimeout(r, 500));
    for (const key of ['Enter', '$', '2', '2', '0', 'Enter', '5', 'Enter', '1', 'Enter']) {
      await page.keyboard.press(key);
      await new Promise((r) => setTimeout(r, 60));
    }
    await page.waitForFunction('window.irvTrace.some((l) => / scene 1$/.test(l))', { timeout: 20000 });
    const canvasHash = () => page.evaluate(() => {
      const c = document.getElementById('screen');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      let h = 0;
      for (let i = 0; i < d.length; ++i) h = (h * 31 + d[i]) | 0;
      return h;
    });
    const before = await page.evaluate(() => ({ ...window.irvStats }));
    const started = Date.now();
    const hashes = new Set();
    for (let i = 0; i < 10; ++i) {
      hashes.add(await canvasHash());
      await new Promise((r) => setTimeout(r, 300));
    }
    const afterwards = await page.evaluate(() => ({ ...window.irvStats, trace: window.irvTrace }));
    assert.equal(afterwards.audio, 'running');
    assert.ok(afterwards.peak > 0.01, `the worklet got sound, not silence (peak ${afterwards.peak})`);
    assert.ok(afterwards.playedFrames > before.playedFrames, 'the worklet plays');
    assert.ok(hashes.size > 1, 'the picture moves');
    const seconds = (Date.now() - started) / 1000;
    const rate = (afterwards.retraces - before.retraces) / seconds;
    console.log(`# live: ${rate.toFixed(1)} frames a second, ` +
                `${afterwards.presented - before.presented} pictures drawn in ${seconds.toFixed(1)} s, ` +
                `underruns ${afterwards.underruns}, played ${(afterwards.playedFrames / 48000).toFixed(1)} s`);

    // The pause: the button and the Pause key, with the status and the button's label
    // following; the legend names the keys.
    const bar = () => page.evaluate(() => ({
      status: document.getElementById('status').textContent,
      button: document.getElementById('pause').textContent,
      audio: window.irvStats.audio,
    }));
    await page.click('#pause');
    await page.waitForFunction('window.irvStats.audio === "suspended"', { timeout: 5000 });
    assert.deepEqual(await bar(), { status: 'paused', button: 'Resume', audio: 'suspended' });
    await page.keyboard.press('Pause');
    await page.waitForFunction('window.irvStats.audio === "running"', { timeout: 5000 });
    assert.deepEqual(await bar(), { status: 'running', button: 'Pause', audio: 'running' });
    const legend = await page.evaluate(() => document.getElementById('legend').textContent);
    for (const key of ['Esc', 'Alt + 2 1 9', 'Pause', 'full screen']) {
      assert.ok(legend.includes(key), `the legend names ${key}: ${legend}`);
    }
  } finally {
    await page.close();
  }
});

test('live page: Alt + digits compose a code (32, a space: the setup screen goes on without sound)', async () => {
  const page = await browser.newPage();
  try {
    await page.goto(server.url);
    await page.waitForFunction('window.irvStats.readyMs !== undefined', { timeout: 60000 });
    await page.click('#overlay');
    // The setup screen (its text mode) waits for its key.
    await page.waitForFunction('window.irvTrace.some((l) => / mode 3$/.test(l))', { timeout: 20000 });
    await new Promise((r) => setTimeout(r, 500));
    await page.keyboard.down('Alt');
    await page.keyboard.press('Digit3');
    await page.keyboard.press('Numpad2');
    await page.keyboard.up('Alt');
    await page.waitForFunction('window.irvTrace.some((l) => / scene 1$/.test(l))', { timeout: 20000 });
    const stats = await page.evaluate(() => window.irvStats);
    assert.ok(stats.peak < 0.01, `no sound card chosen, no sound (peak ${stats.peak})`);
  } finally {
    await page.close();
  }
});

// Waits for the page's next seek arrival after `after` (a frame number, or -1) and
// returns it.
async function nextArrival(page, after) {
  await page.waitForFunction((n) => { const a = window.irvArrival(); return a && a.frame !== n; },
                             { timeout: 60000, polling: 100 }, after);
  return page.evaluate(() => window.irvArrival());
}

async function assertNativeFrame(arrival, what) {
  const want = await nativeFrame(kSoundBlaster, arrival.frame);
  assert.deepEqual([arrival.width, arrival.height], [want.width, want.height], `size (${what})`);
  assert.ok(Buffer.from(arrival.rgba, 'base64').equals(want.data),
            `${what}: frame ${arrival.frame} differs from the native PNG`);
}

test('timeline: #t= opens at that moment, a click and the jump keys seek by replay', async () => {
  const page = await browser.newPage();
  try {
    await page.goto(`${server.url}#t=50`);
    await page.waitForFunction('window.irvStats.readyMs !== undefined', { timeout: 60000 });
    await page.click('#overlay');
    // #t=50 is the show as the video plays it: the first retrace at or after 50 s.
    const first = await nextArrival(page, -1);
    assert.equal(first.frame, Math.ceil(50 * kFrameRate_hz));
    await assertNativeFrame(first, '#t=50');
    assert.match(await page.evaluate(() => window.irvPosition.text), /^0:5\d sine scroller$/);
    await page.waitForFunction(() => /^#t=5\d\.\d$/.test(location.hash), { timeout: 10000 });

    // The timeline has a mark at each scene seen, named on hover.
    const marks = await page.$$eval('#timeline .mark.seen', (all) => all.map((m) => m.title));
    assert.ok(marks.some((t) => / sine scroller$/.test(t)), marks.join(', '));
    assert.ok(marks.some((t) => / title$/.test(t)), marks.join(', '));

    // Back to the title's start (a replay from power-on), by its mark.
    const title = await page.$$eval('#timeline .mark.seen', (all) =>
      all.findIndex((m) => / title$/.test(m.title)));
    await (await page.$$('#timeline .mark.seen'))[title].click();
    const back = await nextArrival(page, first.frame);
    assert.ok(back.frame < first.frame);
    await assertNativeFrame(back, 'the title mark');
    assert.match(await page.evaluate(() => window.irvPosition.text), / title$/);

    // Ctrl+Right: the next scene, by running on.
    await page.keyboard.down('Control');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.up('Control');
    const next = await nextArrival(page, back.frame);
    assert.ok(next.frame > back.frame);
    await assertNativeFrame(next, 'Ctrl+Right');
    assert.match(await page.evaluate(() => window.irvPosition.text), / zoom$/);

    // A click on the bar: a time.
    const box = await (await page.$('#timeline .track')).boundingBox();
    await page.mouse.click(box.x + box.width * 0.1, box.y + box.height / 2);
    const clicked = await nextArrival(page, next.frame);
    await assertNativeFrame(clicked, 'a click on the bar');
  } finally {
    await page.close();
  }
});
