// The page in headless Chromium, used as a visitor would: a game with the keyboard, the mouse and
// sound, a game to its game-over wait, a game on a phone with the touch controls, a game saved
// and loaded (and its state kept across a reload, and refused when damaged); short taps; a
// notched phone; a game controller; the page installed, offline, its program's file preloaded,
// its wake lock and its own keys; the page at
// window sizes from 320 x 240 to 3840 x 2160; replays by address, by a dropped file and stopped
// with Esc, each writing the trace the headless program writes; and what the page says when
// the sound, WebAssembly or the program's file is missing.
//
// node page_test.mjs --site DIR --native SPLITSHOT --out DIR [--replay FILE]
//   --site    the built page (build-web/site)
//   --native  the native program, for the headless traces
//   --out     where screenshots, recordings and traces are left
//   --replay  a replay file to drop on the page (default: tests/replays/escape.jsonl)
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { test, after } from 'node:test';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';

import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const replays = path.join(here, '../../../tests/replays');
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const site = path.resolve(args.site);
const native = path.resolve(args.native);
const out = path.resolve(args.out);
const dropped = path.resolve(args.replay || path.join(replays, 'escape.jsonl'));
const files = path.join(out, 'files');  // what the server hands the page under /files/
fs.mkdirSync(files, { recursive: true });
for (const name of ['runtime_error.jsonl', 'level_cleared.jsonl']) {
  fs.copyFileSync(path.join(replays, name), path.join(files, name));
}
fs.writeFileSync(path.join(files, 'not-a-replay.jsonl'), 'this is not a replay file\n');
// A replay whose first frame says the player stood elsewhere, and a gzip file cut short.
fs.writeFileSync(
  path.join(files, 'differs.jsonl'),
  fs.readFileSync(path.join(replays, 'escape.jsonl'), 'utf8').replace('"playerX":160', '"playerX":161'),
);
fs.writeFileSync(path.join(files, 'damaged.jsonl.gz'),
  zlib.gzipSync(fs.readFileSync(path.join(replays, 'escape.jsonl'))).subarray(0, 200));

// ---- A static server for the site, and for the files the tests hand the page ----

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.gz': 'application/gzip',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};
const serveSite = (request, response) => {
  const url = new URL(request.url, 'http://localhost');
  const [root, rest] = url.pathname.startsWith('/files/')
    ? [files, url.pathname.slice('/files/'.length)]
    : [site, url.pathname.slice(1) || 'index.html'];
  const file = path.join(root, path.normalize(decodeURIComponent(rest)));
  if (!file.startsWith(root)) {
    response.writeHead(403).end();
    return;
  }
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[path.extname(file)] || 'text/plain' });
    response.end(request.method === 'HEAD' ? undefined : data);
  });
};
const server = http.createServer(serveSite);
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
// The same site under a name that is not this computer's own: a plain-HTTP site elsewhere, as
// far as the browser can tell (Chromium maps the name to the loopback address).
const insecureHost = 'splitshot.test';

const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
  .toString()
  .trim();
const launchArgs = [
  ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : []),
  `--host-resolver-rules=MAP ${insecureHost} 127.0.0.1`,
  // For the recording's memory: the page's heap as it is, after a collection the test asks for.
  '--enable-precise-memory-info',
  '--js-flags=--expose-gc',
];
const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });

// Every file of the site, in its folders: what a visitor downloads.
function siteFiles(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const file = path.join(dir, entry.name);
    return entry.isDirectory() ? siteFiles(file) : [file];
  });
}

after(async () => {
  await browser.close();
  server.close();
  let raw = 0;
  let gzipped = 0;
  for (const file of siteFiles(site)) {
    const data = fs.readFileSync(file);
    raw += data.length;
    gzipped += zlib.gzipSync(data, { level: 9 }).length;
    console.log(`# ${path.relative(site, file)}: ${data.length} bytes`);
  }
  console.log(`# the page: ${raw} bytes, ${gzipped} gzipped`);
  assert.ok(raw < 520_000, `the page is under 520 KB (${raw} bytes)`);
});

// A page with its errors counted. `context` options: a viewport, touch, init scripts.
// A game waits on the start screen: `start` (the default for a game) clicks its button.
async function openPage(
  address,
  { viewport = { width: 1280, height: 800 }, init, start = !address.includes('replay='), at = origin, ...options } = {},
) {
  const context = await browser.newContext({ viewport, ...options });
  const page = await context.newPage();
  page.errors = [];
  page.dialogs = [];
  page.on('pageerror', (error) => page.errors.push(error.stack || String(error)));
  if (init) await page.addInitScript(init);
  await page.goto(at + address);
  page.done = () => context.close();
  if (start) await startGame(page);
  return page;
}

async function startGame(page) {
  await page.waitForSelector('#start-button:not([disabled])', { timeout: 20_000 });
  await page.click('#start-button');
  await waitFor(page, 'the game to start', (s) => s.status === 'Playing.', 10);
}

const state = (page) =>
  page.evaluate(() => ({
    graphics: splitshotPage.graphics,
    frames: splitshotPage.frames,
    drawn: splitshotPage.drawn,
    exitCode: splitshotPage.exitCode,
    status: document.getElementById('status').textContent,
    hint: document.getElementById('hint').textContent,
    sound: document.getElementById('sound').hidden ? '' : document.getElementById('sound').textContent,
  }));

async function waitFor(page, what, predicate, seconds) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const s = await state(page);
    if (predicate(s)) return s;
    if (Date.now() > deadline) assert.fail(`${what}: not within ${seconds} s (${JSON.stringify(s)})`);
    await page.waitForTimeout(100);
  }
}

// Headless Chromium never hides a page (another tab, a minimised window, none change its
// visibility), so the page is told as a browser tells it: the state, then the event.
const setHidden = (page, hidden) =>
  page.evaluate((hidden) => {
    Object.defineProperty(document, 'visibilityState', {
      configurable: true,
      get: () => (hidden ? 'hidden' : 'visible'),
    });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);

// The canvas's size, and the colours at the points asked for; counted in the page, since moving
// the whole picture out would hold the game up.
const canvasAt = (page, points) =>
  page.evaluate((points) => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const at = ([x, y]) => Array.from(data.slice((y * c.width + x) * 4, (y * c.width + x) * 4 + 3));
    return { width: c.width, height: c.height, colors: points.map(at) };
  }, points);

// How many pixels of the text screen are lit: on its first row of 16-line cells, and below it.
const litText = (page) =>
  page.evaluate(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let firstRow = 0;
    let below = 0;
    for (let i = 0; i < c.width * c.height; ++i) {
      if (data[i * 4] > 0) i < c.width * 16 ? ++firstRow : ++below;
    }
    return { width: c.width, height: c.height, firstRow, below };
  });

// How many pixels of the rows from y0 to y1 are not black.
const litRows = (page, y0, y1) =>
  page.evaluate(([y0, y1]) => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, y0, c.width, y1 - y0 + 1).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) ++n;
    return n;
  }, [y0, y1]);

// Waits for the play-field with the player on it (a sound effect holds a frame up with its
// sprites wiped), for a picture.
async function waitForPlayer(page) {
  for (let tries = 0; tries < 30; ++tries) {
    if ((await litRows(page, 160, 199)) > 300) return;
    await page.waitForTimeout(50);
  }
}

const readLines = (text) => text.split('\n').filter((line) => line.length > 0);
const frameLines = (text) =>
  readLines(text)
    .map((line) => JSON.parse(line))
    .filter((l) => 'frame' in l);

// Holds a key down as long as a player would, so that a frame sees it.
async function hold(page, key, ms) {
  await page.keyboard.down(key);
  await page.waitForTimeout(ms);
  await page.keyboard.up(key);
}

function headlessTrace(replay, trace) {
  try {
    execFileSync(native, ['--headless', '--replay', replay, '--trace', trace], { stdio: 'pipe' });
  } catch (error) {
    assert.fail(`the headless play-back of ${replay} failed: ${error.stderr || error.message}`);
  }
  return readLines(fs.readFileSync(trace, 'utf8'));
}

function assertSameTrace(pageLines, headlessLines) {
  const n = Math.max(pageLines.length, headlessLines.length);
  for (let i = 0; i < n; ++i) {
    if (pageLines[i] !== headlessLines[i]) {
      assert.fail(
        `the traces differ at line ${i + 1}:\n  page:     ${pageLines[i]}\n  headless: ${headlessLines[i]}`,
      );
    }
  }
}

// The lines the page has recorded since line `from` of the game going on (the page keeps the
// last few hundred; the whole recording is its download).
const recordedSince = (page, from) =>
  page.evaluate((from) => {
    const tail = splitshotPage.recordedTail().split('\n');
    return tail.slice(Math.max(0, tail.length - (splitshotPage.recordedLines() - from)));
  }, from);
const recordedLines = (page) => page.evaluate(() => splitshotPage.recordedLines());
// The last frame recorded.
const lastFrame = async (page) => frameLines((await recordedSince(page, (await recordedLines(page)) - 3)).join('\n')).pop();
// The game's frames in the order the page recorded them, split where a frame number goes back
// (a state loaded).
function framesByLoad(frames) {
  const parts = [[]];
  for (const f of frames) {
    const part = parts[parts.length - 1];
    if (part.length && f.frame <= part[part.length - 1].frame) parts.push([f]);
    else part.push(f);
  }
  return parts;
}

const stateNote = (page, pattern, what) => waitFor(page, what, (s) => pattern.test(s.status), 10);

// The whole recording of the game that ended, from the page's download.
const recordingOf = async (page) => (await download(page)).text;

// A Single from its 8 hex digits.
function single(hex) {
  const view = new DataView(new ArrayBuffer(4));
  view.setUint32(0, parseInt(hex, 16));
  return view.getFloat32(0);
}

// The frame-rate captions of a recording: 50 frames over the time of day they took, from the
// frames' own Clock readings (the caption's reading is the last but one of its frame, the next
// fpsClock the last).
function captions(frames) {
  const shown = [];
  let since = null;
  for (const f of frames.filter((f) => f.state.frameCount % 50 === 0)) {
    const readings = f.clock.map(single);
    if (since !== null) shown.push(Math.round(50 / (readings[readings.length - 2] - since)));
    since = readings[readings.length - 1];
  }
  return shown;
}

// The frames of a recording's inputs played headless, in simulated time, with the time of day
// the machine keeps there instead of the page's readings.
function simulatedFrames(recording) {
  const inputs = readLines(recording).map((line) => {
    const l = JSON.parse(line);
    if ('frame' in l) for (const field of ['clock', 'sounds', 'state']) delete l[field];
    return JSON.stringify(l);
  });
  const replay = path.join(out, 'inputs.jsonl');
  const trace = path.join(out, 'inputs.headless.jsonl');
  fs.writeFileSync(replay, inputs.join('\n') + '\n');
  execFileSync(native, ['--headless', '--replay', replay, '--no-check', '--trace', trace], { stdio: 'pipe' });
  return frameLines(fs.readFileSync(trace, 'utf8'));
}

// The page's download link: its name, and its file (gunzipped when it is gzip).
async function download(page) {
  await page.waitForSelector('#download:not([hidden])', { timeout: 5000 }).catch(() => {});
  const link = await page.evaluate(async () => {
    const a = document.getElementById('download');
    if (a.hidden || !a.href.startsWith('blob:')) return null;
    const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return { name: a.download, data: btoa(text) };
  });
  assert.ok(link, 'a download is offered');
  const bytes = Buffer.from(link.data, 'base64');
  const gzipped = bytes[0] === 0x1f && bytes[1] === 0x8b;
  return { name: link.name, gzipped, bytes, text: (gzipped ? zlib.gunzipSync(bytes) : bytes).toString() };
}

// A browser whose AudioContext cannot be made, and which makes no worker (the machine sleeps on
// the page's own timer).
function noAudio() {
  window.AudioContext = function AudioContext() {
    throw new Error('no audio device');
  };
  delete window.webkitAudioContext;
  window.Worker = function Worker() {
    throw new Error('no workers');
  };
}

let recording = null;  // the first game's replay file, as the page offered it

// Counts the page's display refreshes and timers asked for (its own, and those it asks of a
// worker).
function countCalls() {
  window.calls = { frames: 0, timers: 0 };
  const frame = window.requestAnimationFrame.bind(window);
  const timer = window.setTimeout.bind(window);
  const ask = Worker.prototype.postMessage;
  window.requestAnimationFrame = (f) => (++calls.frames, frame(f));
  window.setTimeout = (f, ms, ...rest) => (++calls.timers, timer(f, ms, ...rest));
  Worker.prototype.postMessage = function (...message) {
    ++calls.timers;
    return ask.apply(this, message);
  };
}

test('a game in the page: text screen, play-field, keys, sound, a hidden page, pause, Esc', async () => {
  const page = await openPage('/?seed=305419896', { init: countCalls });
  // The text screen comes first: "Palet hatasi var..." on the first row, in the 80-column mode
  // as a VGA shows it, 9 x 16 cells.
  const text = await waitFor(page, 'the text screen', (s) => s.frames > 10, 20);
  assert.equal(text.graphics, false);
  assert.equal(text.status, 'Playing.');
  assert.match(text.hint, /Esc quits/);
  const lit = await litText(page);
  assert.deepEqual([lit.width, lit.height], [720, 400]);
  assert.ok(lit.firstRow > 100, 'the console line is on the text screen');
  // The cursor, when it is on: an underline of 9 pixels on the second row's last two lines.
  assert.ok(lit.below === 0 || lit.below === 18, `nothing else but the cursor (${lit.below} lit)`);
  // Until the sound runs (the browser may wait for a click or a key) the page says how to start
  // it. (The browser driven here may count the test's opening of the page as the visitor's.)
  if ((await page.evaluate(() => splitshotPage.sound())) !== 'running') {
    assert.match(text.sound, /turn on the sound/, 'until a click or a key the page says how to turn the sound on');
  }

  // Then the play-field: the border in colour 5 and the two bars in colour 15.
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 140, 20);
  const magenta = [170, 0, 170];
  const white = [255, 255, 255];
  const border = [0, 100, 200, 319].flatMap((x) => [[x, 20], [x, 199]]);
  const bars = [[100, 50], [103, 100], [200, 100], [300, 103]];
  const field = await canvasAt(page, [...border, ...bars]);
  assert.deepEqual([field.width, field.height], [320, 200]);
  assert.deepEqual(field.colors, [...border.map(() => magenta), ...bars.map(() => white)],
    'the border in colour 5 and the bars in colour 15');

  // Three frame-rate captions before any input (frame 150 is 300 retraces in).
  await waitFor(page, 'the third caption', (s) => s.frames > start.frames + 460, 30);
  // A picture of the game for the docs, with the third caption on it.
  await waitForPlayer(page);
  await page.screenshot({ path: path.join(out, 'web.png') });

  // Play: fire with the mouse, then, once the harpoon is back, to the right and fire with Space.
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.waitForTimeout(150);
  await page.mouse.up();
  await page.waitForTimeout(1500);
  await hold(page, 'ArrowRight', 700);
  await hold(page, 'Space', 150);
  await page.waitForTimeout(500);
  // The first key turned the sound on; the harpoon's sound has been heard.
  const sound = await page.evaluate(() => [splitshotPage.sound(), splitshotPage.loudest]);
  console.log(`# sound: ${sound[0]}, the loudest sample ${sound[1].toFixed(3)}`);
  assert.equal(sound[0], 'running');
  assert.ok(sound[1] > 0.05, 'the speaker is heard');
  assert.equal((await state(page)).sound, '', 'the page no longer asks for a click');

  // The page is hidden with the left arrow held, without a blur: the machine stands still, and
  // the arrow is not held through the absence.
  await page.keyboard.down('ArrowLeft');
  await page.waitForTimeout(300);
  await setHidden(page, true);
  const hidden = await state(page);
  assert.equal(hidden.status, 'Paused.');
  await page.waitForTimeout(1500);
  assert.equal((await state(page)).frames, hidden.frames, 'no picture while hidden');
  await setHidden(page, false);
  await waitFor(page, 'play again after the page is back', (s) => s.frames > hidden.frames + 50, 10);
  await page.keyboard.up('ArrowLeft');
  assert.equal((await state(page)).status, 'Playing.');
  // The focus goes elsewhere (another window): the same, until it comes back.
  await page.evaluate(() => window.dispatchEvent(new Event('blur')));
  const away = await state(page);
  assert.equal(away.status, 'Paused.');
  await page.waitForTimeout(500);
  assert.equal((await state(page)).frames, away.frames, 'no picture while away');
  await page.evaluate(() => window.dispatchEvent(new Event('focus')));
  await waitFor(page, 'play again after the focus is back', (s) => s.frames > away.frames + 20, 10);
  // P pauses (and the pause button says so): no picture, no display refresh, no timer.
  await page.keyboard.press('KeyP');
  const held = await state(page);
  assert.equal(held.status, 'Paused.');
  assert.equal(await page.locator('#pause').getAttribute('aria-pressed'), 'true');
  const callsBefore = await page.evaluate(() => ({ ...calls }));
  assert.ok(callsBefore.timers > 100 && callsBefore.frames > 100, `the game counted: ${JSON.stringify(callsBefore)}`);
  await page.waitForTimeout(1000);
  const callsAfter = await page.evaluate(() => ({ ...calls }));
  assert.equal((await state(page)).frames, held.frames, 'no picture while paused');
  assert.ok(callsAfter.frames - callsBefore.frames <= 1 && callsAfter.timers - callsBefore.timers <= 1,
    `no refreshes or timers while paused: ${JSON.stringify([callsBefore, callsAfter])}`);
  await page.click('#pause');
  await waitFor(page, 'play again after the pause', (s) => s.frames > held.frames + 20 && s.status === 'Playing.', 10);


  await hold(page, 'Escape', 150);
  const end = await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 10);
  assert.equal(end.status, 'The game has ended (exit code 0).');
  assert.deepEqual(page.errors, []);

  // The pictures were drawn at the display's refreshes, the latest of each.
  assert.ok(end.drawn > 0 && end.drawn <= end.frames, `${end.drawn} of ${end.frames} pictures drawn`);

  // The page offers the game as a gzip replay file named by the date and time: what the run
  // read and did, frame by frame.
  const file = await download(page);
  assert.match(file.name, /^splitshot-\d{4}-\d\d-\d\d-\d{6}\.jsonl\.gz$/);
  assert.ok(file.gzipped, 'the download is gzip');
  recording = file.text;
  const tail = await page.evaluate(() => splitshotPage.recordedTail());
  assert.ok(tail.length > 1000 && recording.endsWith(tail + '\n'), 'the download holds the recording to its end');
  assert.equal(readLines(recording).length, await recordedLines(page), 'every line');
  fs.writeFileSync(path.join(out, 'record.jsonl'), recording);
  fs.writeFileSync(path.join(files, 'record.jsonl.gz'), file.bytes);
  console.log(`# the recording: ${recording.length} bytes, ${file.bytes.length} downloaded`);

  const frames = frameLines(recording);
  const moved = frames.findIndex((f) => f.right);
  assert.ok(moved >= 0, 'a frame read the right arrow');
  const lastRight = frames.findLastIndex((f) => f.right);
  assert.ok(
    frames[lastRight].state.playerX > frames[moved - 1].state.playerX,
    `the player moved right: ${frames[moved - 1].state.playerX} to ${frames[lastRight].state.playerX}`,
  );
  for (const input of ['mouse', 'space']) {
    const fired = frames.find((f) => f[input] && f.sounds.includes('FireSound'));
    assert.ok(fired, `the ${input} fired the harpoon`);
    assert.ok(fired.state.harpoonActive, `the harpoon the ${input} fired flies`);
  }
  // 300 ms of the left arrow before the page was hidden, none after it came back (about 50
  // frames before the key went up).
  const left = frames.filter((f) => f.left).length;
  assert.ok(left > 0 && left < 25, `the left arrow was read in ${left} frames`);
  assert.deepEqual(readLines(recording).map((l) => JSON.parse(l)).pop(), { end: 'escape', exit: 0 });

  // A measurement, not a check: the frame-rate captions, and those of the same inputs in
  // simulated time, where no frame is ever late (a sound effect's sweep holds a frame up in
  // both; each reads the time of day to a hundredth). A busy machine shows fewer here.
  const shown = captions(frames);
  const simulated = captions(simulatedFrames(recording));
  console.log(`# frame-rate captions in the page: ${shown.join(', ')} (simulated: ${simulated.join(', ')})`);
  console.log(`# frames played: ${frames.length}`);
  await page.done();
});

test('game over: the status and the hint follow the wait; a hidden page stands still for 10 s', async () => {
  const page = await openPage('/?seed=7');
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 10, 20);
  // Twelve "+" make the game about nine times as fast, so that a game without a player ends a
  // few hundred frames later; with more, a busy machine typing slowly saw the game end before the
  // last was taken. Each is typed once the game has taken the one before (the recording has a
  // line a frame); one that a busy machine lost (its release came at the same moment) is typed
  // again.
  const taken = async (from) => (await recordedSince(page, from)).some((l) => l.includes('"key":43,'));
  for (let i = 1; i <= 12; ++i) {
    for (let tries = 0, done = false; !done; ++tries) {
      assert.ok(tries < 5, `the game takes "+" number ${i}`);
      const from = await recordedLines(page);
      await hold(page, 'NumpadAdd', 60);
      const deadline = Date.now() + 3000;
      while (!(done = await taken(from)) && Date.now() < deadline) await page.waitForTimeout(50);
    }
  }
  await waitFor(page, 'the sound', () => true, 1);
  assert.equal(await page.evaluate(() => splitshotPage.sound()), 'running', 'with sound on');

  await setHidden(page, true);
  const hidden = await state(page);
  assert.equal(hidden.status, 'Paused.');
  await page.waitForTimeout(10_000);
  const still = await state(page);
  assert.equal(still.frames, hidden.frames, 'no picture in 10 s hidden');
  assert.equal(still.status, 'Paused.');
  await setHidden(page, false);

  const over = await waitFor(page, 'the game-over wait', (s) => s.status.startsWith('Game over'), 90);
  assert.ok(over.frames > hidden.frames, 'the game went on after the page was back');
  assert.equal(over.status, 'Game over: Enter leaves.');
  assert.equal(over.hint, 'Enter ends the game.');
  await page.waitForTimeout(500);
  assert.equal((await state(page)).exitCode, null, 'the program waits');
  await page.keyboard.press('Enter');
  const end = await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 10);
  assert.equal(end.status, 'The game has ended (exit code 0).');

  // The time of day stood still too: no two of the game's Clock readings 1 s apart.
  const game = await recordingOf(page);
  assert.deepEqual(readLines(game).map((l) => JSON.parse(l)).pop(), { end: 'gameover', exit: 0 });
  assert.equal(frameLines(game).filter((f) => f.key === 43).length, 12, 'twelve "+"');
  const readings = frameLines(game).flatMap((f) => f.clock.map(single));
  const jump = Math.max(...readings.slice(1).map((r, i) => r - readings[i]));
  assert.ok(jump < 1, `the time of day went on by at most ${jump.toFixed(2)} s between readings`);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('keys reach the game when sound cannot start, and without a worker', async () => {
  const page = await openPage('/?seed=305419896', { init: noAudio });
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 140, 20);
  await hold(page, 'ArrowRight', 700);
  await hold(page, 'Space', 150);
  const note = await waitFor(page, 'the sound note', (s) => /unavailable/.test(s.sound), 5);
  assert.equal(note.sound, 'Sound is unavailable: no audio device.');
  await hold(page, 'Escape', 150);
  const end = await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 10);
  assert.equal(end.status, 'The game has ended (exit code 0).');
  const frames = frameLines(await recordingOf(page));
  assert.ok(frames.some((f) => f.right) && frames.some((f) => f.space), 'the arrow and Space were read');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('a run-time error: its line is shown in the page', async () => {
  const page = await openPage('/?replay=/files/runtime_error.jsonl&mute');
  const end = await waitFor(page, 'the end of the play-back', (s) => s.exitCode !== null, 30);
  assert.equal(end.exitCode, 205);
  assert.equal(end.status, 'The program stopped with an error (exit code 205).');
  const line = page.locator('#console');
  assert.ok(await line.isVisible(), 'the console lines are shown');
  assert.match(await line.textContent(), /^Runtime error 205 at 0000:0000\.$/m);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('the page fits the window at every size, with the sound note and an error message', async () => {
  // The sound note in its longer form: no sound in this browser.
  const page = await openPage('/?replay=/files/not-a-replay.jsonl', { init: noAudio });
  const end = await waitFor(page, 'the bad replay', (s) => s.exitCode !== null, 20);
  assert.equal(end.exitCode, 2);
  assert.match(end.status, /^The replay could not be played/);
  assert.match(end.sound, /^Sound is unavailable/);
  const message = await page.locator('#messages').textContent();
  assert.match(message, /^splitshot: not-a-replay\.jsonl: /, 'the message names the file');
  assert.equal(await page.locator('#download').isVisible(), false, 'no trace of a replay that could not be played');
  const sizes = [[320, 240], [800, 600], [1366, 768], [1920, 1080], [3840, 2160], [240, 180]];
  for (const [width, height] of sizes) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(150);
    const fit = await page.evaluate(() => {
      const e = document.documentElement;
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const shown = ['status', 'messages', 'sound', 'tools'].map(box);
      return {
        scroll: [e.scrollWidth, e.scrollHeight, e.clientWidth, e.clientHeight],
        canvas: box('screen').toJSON(),
        bottom: Math.max(...shown.map((b) => b.bottom)),
        smooth: document.getElementById('screen').classList.contains('smooth'),
      };
    });
    const what = `at ${width} x ${height}: ${JSON.stringify(fit)}`;
    const [sw, sh, cw, ch] = fit.scroll;
    assert.ok(sw <= cw && sh <= ch, `no scroll bar ${what}`);
    assert.ok(fit.bottom <= height, `the bar is in the window ${what}`);
    const c = fit.canvas;
    assert.ok(c.left > -0.5 && c.top > -0.5 && c.right < width + 0.5 && c.bottom < height + 0.5,
      `the picture is in the window ${what}`);
    assert.ok(Math.abs(c.width / c.height - 4 / 3) < 0.02, `the picture is 4:3 ${what}`);
    assert.ok(c.height >= Math.min(100, height / 3), `the picture is not squeezed out ${what}`);
    // Smaller than the text screen's 720 x 400, it is smoothed rather than shown with rows and
    // columns left out.
    assert.equal(fit.smooth, c.width < 720 || c.height < 400, `smoothed only when shown smaller ${what}`);
  }
  // Whole pixels, remembered.
  await page.click('#integer');
  assert.equal(await page.evaluate(() => localStorage.getItem('splitshot.integer')), '1', 'remembered');
  await page.click('#integer');

  // The sound's settings are remembered too.
  await page.locator('#volume').fill('30');
  await page.click('#mute');
  await page.reload();
  await waitFor(page, 'the page again', (s) => s.exitCode !== null, 20);
  const settings = await page.evaluate(() => [
    document.getElementById('mute').getAttribute('aria-pressed'),
    document.getElementById('volume').value,
    document.getElementById('integer').getAttribute('aria-pressed'),
  ]);
  assert.deepEqual(settings, ['true', '30', 'false'], 'mute and the volume are remembered');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test("an hour's recording streams out with the page's memory bounded", async () => {
  const page = await openPage('/?seed=305419896&mute');
  await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  for (let tries = 0; (await recordedLines(page)) < 50; ++tries) {
    assert.ok(tries < 200, 'the game records its frames');
    await page.waitForTimeout(50);
  }
  // An hour of recording (about 113 KiB a second) written through the recording's file as the
  // program writes it, in seconds: lines like the game's, their numbers varied, so that they
  // compress as a game's do.
  const result = await page.evaluate(async () => {
    const sample = splitshotPage.recordedTail().split('\n').filter((l) => l.startsWith('{"frame"'));
    const hex = () => Math.floor(Math.random() * 0x100000000).toString(16).toUpperCase().padStart(8, '0');
    let text = '';
    for (let i = 0; text.length < 1 << 20; ++i) {
      text += sample[i % sample.length].replace(/"clock":\["[0-9A-F]+"/, `"clock":["${hex()}"`).replace(/"x":"[0-9A-F]{4}/, `"x":"${hex().slice(0, 4)}`) + '\n';
    }
    const chunk = new TextEncoder().encode(text);
    const total = 113 * 1024 * 3600;
    const FS = splitshotPage.programFS();
    const stream = FS.open('/record.jsonl', 'w');
    const samples = [];
    const measure = () => {
      gc();
      samples.push(splitshotPage.memory());
    };
    measure();
    const started = performance.now();
    for (let written = 0, n = 0; written < total; written += chunk.length, ++n) {
      FS.write(stream, chunk, 0, chunk.length);
      await splitshotPage.recording.drained();
      if (n % 100 === 99) measure();
    }
    FS.close(stream);
    measure();
    return { samples, seconds: (performance.now() - started) / 1000, bytes: splitshotPage.recording.bytes };
  });
  await hold(page, 'Escape', 100);
  await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 30);
  await page.waitForSelector('#download:not([hidden])', { timeout: 30_000 });
  const file = await page.evaluate(async () => {
    const blob = await (await fetch(document.getElementById('download').href)).blob();
    const head = new Uint8Array(await blob.slice(0, 2).arrayBuffer());
    return { size: blob.size, gzipped: head[0] === 0x1f && head[1] === 0x8b };
  });
  const mb = (x) => (x / (1 << 20)).toFixed(1);
  const [first, ...rest] = result.samples;
  const most = Math.max(...rest.map((m) => m.js));
  console.log(`# an hour's recording: ${mb(result.bytes)} MiB in ${result.seconds.toFixed(1)} s, ` +
    `${mb(file.size)} MiB gzipped; the page's heap ${mb(first.js)} MiB at first, at most ${mb(most)} MiB; ` +
    `the program's memory ${mb(first.program)} MiB at first, ${mb(result.samples.at(-1).program)} MiB at the end`);
  console.log(`# the heap (MiB) as it went: ${result.samples.map((m) => mb(m.js)).join(" ")}`);
  assert.ok(result.bytes > 400 * 1e6, 'an hour of recording went through');
  // Kept in the page, the hour would be 400 MiB. The heap takes some tens of MiB once the
  // stream runs (its pieces on their way, the collector's slack), then no more however long
  // the recording: from the first quarter of the hour to its end it grows by less than 32 MiB
  // (the 300 MiB between would be ten times that).
  assert.ok(most - first.js < 96 << 20, "the page's heap stays within 96 MiB of where it began");
  assert.ok(result.samples.at(-1).js - rest[0].js < 32 << 20, "the page's heap does not grow with the recording");
  assert.equal(result.samples.at(-1).program, first.program, "the program's memory does not grow");
  assert.ok(file.gzipped && file.size > 1e6, 'the download holds it, gzipped');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test("the start screen: the download's progress, then one key starts the game and its sound", async () => {
  // The program's file comes in two halves, a second apart.
  let halfSent = null;
  const slow = http.createServer((request, response) => {
    if (request.url !== '/splitshot.wasm') return serveSite(request, response);
    const data = fs.readFileSync(path.join(site, 'splitshot.wasm'));
    response.writeHead(200, { 'content-type': 'application/wasm', 'content-length': data.length });
    response.write(data.subarray(0, data.length >> 1));
    halfSent = Date.now();
    setTimeout(() => response.end(data.subarray(data.length >> 1)), 1500);
  });
  await new Promise((resolve) => slow.listen(0, '127.0.0.1', resolve));
  const page = await openPage('/?seed=305419896', { at: `http://127.0.0.1:${slow.address().port}`, start: false });
  // Half of an odd number of bytes is 49 %.
  const size = fs.statSync(path.join(site, 'splitshot.wasm')).size;
  const half = `Loading the game: ${Math.floor((100 * (size >> 1)) / size)} % of ${Math.round(size / 1024)} KB`;
  await page.waitForFunction((half) => document.getElementById('progress').textContent === half, half, { timeout: 10_000 })
    .catch(async () => assert.fail(`the progress says "${await page.locator('#progress').textContent()}", not "${half}"`));
  assert.ok(halfSent !== null && Date.now() - halfSent < 1500, 'the progress is shown while the file comes');
  assert.equal(await page.locator('#start-button').isDisabled(), true, 'no start before the program is there');
  await page.waitForSelector('#start-button:not([disabled])', { timeout: 20_000 });
  await page.screenshot({ path: path.join(out, 'web-start.png') });
  assert.equal((await state(page)).sound, '', 'the start screen does not ask for a click for the sound');
  assert.equal((await state(page)).frames, 0, 'the game waits for the player');
  await page.keyboard.press('Enter');
  const playing = await waitFor(page, 'the game', (s) => s.status === 'Playing.' && s.frames > 10, 10);
  const field = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'its first frames', (s) => s.frames > field.frames + 50, 20);
  assert.equal(await page.locator('#start').isVisible(), false);
  assert.equal(await page.evaluate(() => splitshotPage.sound()), 'running', 'the key started the sound too');
  // The key that started the game was not the game's.
  await hold(page, 'Escape', 100);
  await waitFor(page, 'the end of the game', (s) => s.exitCode !== null, 10);
  const frames = frameLines(await recordingOf(page));
  assert.ok(!frames.some((f) => f.key === 13), 'Enter did not reach the game');
  assert.ok(playing.frames > 0);
  assert.deepEqual(page.errors, []);
  await page.done();
  slow.close();
});

test('offline: the service worker keeps the site, and the page plays with the server gone', async () => {
  // The site as it changes: its manifest replaced once the page has kept it.
  let changed = null;
  const gone = http.createServer((request, response) => {
    if (changed && request.url === '/splitshot.webmanifest') {
      response.writeHead(200, { 'content-type': 'application/manifest+json' }).end(changed);
    } else {
      serveSite(request, response);
    }
  });
  await new Promise((resolve) => gone.listen(0, '127.0.0.1', resolve));
  const at = `http://127.0.0.1:${gone.address().port}`;
  const page = await openPage('/?seed=305419896&mute', { at });
  await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  // Every file of the site kept, and the page in the worker's hands.
  for (let tries = 0; ; ++tries) {
    const kept = await page.evaluate(async () => ({
      files: (await (await caches.open('splitshot')).keys()).map((r) => new URL(r.url).pathname),
      controlled: !!navigator.serviceWorker.controller,
    }));
    if (kept.controlled && kept.files.includes('/splitshot.wasm') && kept.files.includes('/')) break;
    assert.ok(tries < 100, `the service worker keeps the site: ${JSON.stringify(kept)}`);
    await page.waitForTimeout(100);
  }
  // A file that changed on the site is the site's, not the kept copy, and is kept in its place.
  changed = '{"name": "splitshot", "changed": true}';
  const fresh = await page.evaluate(async () => [
    await (await fetch('splitshot.webmanifest')).text(),
    await (await (await caches.open('splitshot')).match('splitshot.webmanifest')).text(),
  ]);
  assert.deepEqual(fresh, [changed, changed], 'the changed file is served and kept');
  // Installable: the manifest's icons are on the site, each PNG of the size it says.
  assert.equal(await page.evaluate(() => new URL(document.querySelector('link[rel=manifest]').href).pathname),
    '/splitshot.webmanifest');
  const manifest = JSON.parse(fs.readFileSync(path.join(site, 'splitshot.webmanifest'), 'utf8'));
  assert.ok(manifest.icons.some((i) => i.sizes === '192x192') && manifest.icons.some((i) => i.sizes === '512x512'));
  for (const icon of manifest.icons) {
    const png = fs.readFileSync(path.join(site, icon.src));
    const size = `${png.readUInt32BE(16)}x${png.readUInt32BE(20)}`;
    assert.equal(size, icon.sizes, `${icon.src} is ${size}`);
  }
  gone.closeAllConnections();
  await new Promise((resolve) => gone.close(resolve));
  await page.reload();
  await startGame(page);
  const offline = await waitFor(page, 'the play-field offline', (s) => s.graphics && s.frames > 50, 20);
  assert.equal(offline.status, 'Playing.');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('installable: the manifest parses, its icons load, the service worker runs the page', async () => {
  const page = await openPage('/?seed=305419896&mute');
  await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  for (let tries = 0; !(await page.evaluate(() => !!navigator.serviceWorker.controller)); ++tries) {
    assert.ok(tries < 100, 'the service worker takes the page');
    await page.waitForTimeout(100);
  }
  assert.match(await page.evaluate(async () => (await navigator.serviceWorker.ready).active.scriptURL),
    /\/splitshot_offline\.js$/);
  // The manifest as Chromium reads it: served, without errors; installable but for the private
  // window the test runs in.
  const cdp = await page.context().newCDPSession(page);
  const manifest = await cdp.send('Page.getAppManifest');
  assert.equal(new URL(manifest.url).pathname, '/splitshot.webmanifest');
  assert.deepEqual(manifest.errors, []);
  const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors.map((e) => e.errorId).filter((id) => id !== 'in-incognito'), [],
    `installable: ${JSON.stringify(installabilityErrors)}`);
  // Each icon it names loads in the page, of the size it says.
  const icons = JSON.parse(manifest.data).icons;
  assert.ok(icons.some((i) => i.sizes === '192x192') && icons.some((i) => i.sizes === '512x512'), 'the sizes phones ask for');
  const loaded = await page.evaluate((icons) => Promise.all(icons.map((icon) => new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve(`${image.naturalWidth}x${image.naturalHeight}`);
    image.onerror = () => resolve('not loaded');
    image.src = icon.src;
  }))), icons);
  assert.deepEqual(loaded, icons.map((i) => i.sizes), 'every icon loads, of its size');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('the program\'s file downloads beside its script (the page preloads it), once', async () => {
  // splitshot.js comes slowly, in two halves a second apart; the server notes when each file
  // is asked for and when it was sent whole.
  const asked = [];
  let scriptSent = null;
  const slow = http.createServer((request, response) => {
    const file = new URL(request.url, 'http://localhost').pathname;
    asked.push({ file, at: performance.now() });
    if (file !== '/splitshot.js') return serveSite(request, response);
    const data = fs.readFileSync(path.join(site, 'splitshot.js'));
    response.writeHead(200, { 'content-type': 'text/javascript', 'content-length': data.length });
    response.write(data.subarray(0, data.length >> 1));
    setTimeout(() => {
      response.end(data.subarray(data.length >> 1));
      scriptSent = performance.now();
    }, 1000);
  });
  await new Promise((resolve) => slow.listen(0, '127.0.0.1', resolve));
  const page = await openPage('/?seed=305419896&mute', { at: `http://127.0.0.1:${slow.address().port}` });
  await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  const wasm = asked.find((a) => a.file === '/splitshot.wasm');
  assert.ok(scriptSent !== null && wasm, `both files were asked for: ${JSON.stringify(asked)}`);
  assert.ok(wasm.at < scriptSent - 500,
    `splitshot.wasm was asked for ${(wasm.at - scriptSent).toFixed(0)} ms after splitshot.js had come`);
  // The page's own fetch takes the preloaded file: one download of it in the page's timeline
  // (the service worker's copy for offline play is its own).
  const loads = await page.evaluate(() =>
    performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/splitshot.wasm')).map((e) => e.initiatorType));
  assert.deepEqual(loads, ['link'], 'the preloaded file is the one the page uses');
  assert.deepEqual(page.errors, []);
  await page.done();
  slow.closeAllConnections();
  slow.close();
});

test('a notch: the touch controls keep clear of the safe-area insets, on its side and upright', async () => {
  const phone = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  const page = await openPage('/?seed=305419896&mute', phone);
  await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  const cdp = await page.context().newCDPSession(page);
  const pad = () =>
    page.evaluate(() => {
      const boxes = [...document.querySelectorAll('.pad button')].map((b) => b.getBoundingClientRect());
      return {
        left: Math.min(...boxes.map((b) => b.left)),
        right: innerWidth - Math.max(...boxes.map((b) => b.right)),
        bottom: innerHeight - Math.max(...boxes.map((b) => b.bottom)),
        arrow: document.querySelector('[data-key="ArrowLeft"]').getBoundingClientRect().left,
        picture: document.getElementById('screen').getBoundingClientRect().toJSON(),
      };
    });
  // [window, the insets of its notch and its home bar]
  const cases = [
    [{ width: 844, height: 390 }, { left: 47, right: 47, bottom: 21 }],
    [{ width: 390, height: 844 }, { top: 47, bottom: 34 }],
  ];
  for (const [size, insets] of cases) {
    await page.setViewportSize(size);
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });
    await page.waitForTimeout(200);
    const bare = await pad();
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    await page.waitForTimeout(200);
    const notched = await pad();
    const what = `at ${size.width} x ${size.height} with ${JSON.stringify(insets)}: ${JSON.stringify({ bare, notched })}`;
    for (const side of ['left', 'right', 'bottom']) {
      assert.ok(notched[side] >= (insets[side] || 0) - 0.5, `clear of the ${side} inset ${what}`);
    }
    if (insets.left) assert.ok(bare.arrow < insets.left && notched.arrow >= insets.left, `◀ moves out from under the notch ${what}`);
    const p = notched.picture;
    assert.ok(p.top >= (insets.top || 0) - 0.5 && p.left >= (insets.left || 0) - 0.5 &&
      p.right <= size.width - (insets.right || 0) + 0.5, `the picture is clear of the notch ${what}`);
    const scroll = await page.evaluate(() => {
      const e = document.documentElement;
      return e.scrollWidth <= e.clientWidth && e.scrollHeight <= e.clientHeight;
    });
    assert.ok(scroll, `no scroll bar ${what}`);
  }
  await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: {} });
  assert.deepEqual(page.errors, []);
  await page.done();
});

// A phone's Screen Wake Lock, as the browser gives it, noting each lock taken and let go.
function wakeLock() {
  window.locks = [];
  const wakeLock = {
    async request(type) {
      const lock = new EventTarget();
      lock.type = type;
      lock.released = false;
      lock.release = async () => {
        if (lock.released) return;
        lock.released = true;
        locks.push('release');
        lock.dispatchEvent(new Event('release'));
      };
      locks.push(`request ${type}`);
      return lock;
    },
  };
  Object.defineProperty(navigator, 'wakeLock', { value: wakeLock, configurable: true });
}

test('a phone\'s screen is kept on while a game goes on, let go when it pauses or ends', async () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  const page = await openPage('/?seed=305419896&mute', { init: wakeLock, ...phone });
  const field = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  const locks = () => page.evaluate(() => window.locks.join(', '));
  const settle = async (expected, what) => {
    for (let tries = 0; (await locks()) !== expected; ++tries) {
      assert.ok(tries < 50, `${what}: ${await locks()}`);
      await page.waitForTimeout(100);
    }
  };
  await settle('request screen', 'the lock taken in a game');
  await page.keyboard.press('KeyP');
  await settle('request screen, release', 'let go in a pause');
  await page.keyboard.press('KeyP');
  await settle('request screen, release, request screen', 'taken again as the game goes on');
  await setHidden(page, true);
  await settle('request screen, release, request screen, release', 'let go by a hidden page');
  await setHidden(page, false);
  await settle('request screen, release, request screen, release, request screen', 'taken again when shown');
  // Esc once the game reads the keys (after its opening frames).
  await waitFor(page, 'the first frames', (s) => s.frames > field.frames + 140, 20);
  await hold(page, 'Escape', 150);
  await waitFor(page, 'the end of the game', (s) => s.exitCode !== null, 10);
  await settle('request screen, release, request screen, release, request screen, release', 'let go at the end');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('the page\'s own keys: F for full screen and back, M mutes, neither reaches the game', async () => {
  const page = await openPage('/?seed=305419896');
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 50, 20);
  const from = await recordedLines(page);
  const shown = () => page.evaluate(() => [!!document.fullscreenElement, document.getElementById('fullscreen').textContent,
    document.getElementById('mute').getAttribute('aria-pressed')]);
  const settle = async (expected, what) => {
    for (let tries = 0; JSON.stringify(await shown()) !== JSON.stringify(expected); ++tries) {
      assert.ok(tries < 50, `${what}: ${JSON.stringify(await shown())}`);
      await page.waitForTimeout(100);
    }
  };
  await settle([false, 'full screen', 'false'], 'the page as it opens');
  await page.keyboard.press('KeyF');
  await settle([true, 'leave full screen', 'false'], 'F: full screen');
  await page.keyboard.press('KeyM');
  await settle([true, 'leave full screen', 'true'], 'M: muted');
  await page.keyboard.press('KeyF');
  await settle([false, 'full screen', 'true'], 'F again: back');
  await page.keyboard.press('KeyM');
  await settle([false, 'full screen', 'false'], 'M again: the sound back');
  for (let tries = 0; (await recordedLines(page)) < from + 40; ++tries) {
    assert.ok(tries < 200, 'the game goes on');
    await page.waitForTimeout(50);
  }
  assert.deepEqual(frameLines((await recordedSince(page, from)).join('\n')).filter((f) => f.key).map((f) => f.key), [],
    'the game saw neither key');
  assert.equal((await state(page)).status, 'Playing.');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('whole pixels: the largest whole multiple of the picture that fits at 4:3', async () => {
  const page = await openPage('/?seed=305419896&mute');
  await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await page.click('#integer');
  // [window, the multiple of 320 across that a 4:3 picture of it fits the stage with]
  const cases = [[[1280, 800], 3], [[1366, 768], 2], [[1024, 768], 2], [[1440, 900], 3], [[3840, 2160], 8]];
  const chosen = [];
  for (const [[width, height], least] of cases) {
    await page.setViewportSize({ width, height });
    await page.waitForTimeout(150);
    const shown = await page.evaluate(() => ({
      stage: document.getElementById('stage').getBoundingClientRect().toJSON(),
      canvas: document.getElementById('screen').getBoundingClientRect().toJSON(),
      source: document.getElementById('screen').width,
    }));
    const what = `at ${width} x ${height}: ${JSON.stringify(shown)}`;
    assert.equal(shown.source, 320, what);
    const multiple = shown.canvas.width / 320;
    assert.ok(Number.isInteger(multiple) && multiple >= least, `a whole multiple, at least ${least}, ${what}`);
    assert.ok(Math.abs(shown.canvas.height - (shown.canvas.width * 3) / 4) < 0.01, `4:3 ${what}`);
    assert.ok(shown.canvas.height <= shown.stage.height + 0.01, `it fits ${what}`);
    const next = (multiple + 1) * 320;
    assert.ok(next > shown.stage.width || (next * 3) / 4 > shown.stage.height, `the next does not fit ${what}`);
    chosen.push(`${width} x ${height}: ${shown.canvas.width} x ${shown.canvas.height} in ${shown.stage.width} x ${shown.stage.height}`);
  }
  console.log(`# whole pixels: ${chosen.join('; ')}`);
  await page.click('#integer');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('a plain-HTTP site elsewhere: the page says sound needs HTTPS, and the game plays', async () => {
  const port = server.address().port;
  const page = await openPage('/?seed=305419896', { at: `http://${insecureHost}:${port}` });
  assert.equal(await page.evaluate(() => window.isSecureContext), false);
  const s = await waitFor(page, 'the sound note', (s) => s.sound !== '', 5);
  assert.match(s.sound, /secure site.*HTTPS/);
  await waitFor(page, 'the play-field', (s) => s.graphics && s.frames > 20, 20);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('keyboard only: Tab leaves the game for every control and back, Enter plays again', async () => {
  const page = await openPage('/?seed=305419896&mute');
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 100, 20);
  const focused = () =>
    page.evaluate(() => {
      const e = document.activeElement;
      return e === document.body ? 'body' : e.id || e.dataset.key || e.tagName;
    });
  assert.equal(await focused(), 'screen', 'the game has the focus');
  const controls = await page.evaluate(() =>
    [...document.querySelectorAll('#tools a, #tools button, #tools input')]
      .filter((e) => !e.hidden && !e.closest('[hidden]'))
      .map((e) => e.id),
  );
  const reached = [];
  for (let i = 0; i < controls.length + 3; ++i) {
    await page.keyboard.press('Tab');
    reached.push(await focused());
  }
  for (const id of controls) assert.ok(reached.includes(id), `Tab reaches ${id} (${reached.join(' ')})`);
  assert.ok(reached.includes('pause') && reached.includes('file'), 'pause and the replay file input');
  assert.ok(reached.includes('save') && reached.includes('load'), 'the state buttons');
  assert.ok(reached.includes('screen'), `Tab comes back to the game (${reached.join(' ')})`);
  // The state buttons work from the keyboard.
  while ((await focused()) !== 'save') await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await stateNote(page, /^State saved\.$/, 'Enter on "save"');
  // On a control the keys are the control's: an arrow held there does not move the player.
  while ((await focused()) !== 'mute') await page.keyboard.press('Tab');
  const before = await recordedLines(page);
  await hold(page, 'ArrowRight', 400);
  await page.keyboard.press('Enter');  // the mute button, pressed by the keyboard (muted by the address)
  assert.equal(await page.evaluate(() => document.getElementById('mute').getAttribute('aria-pressed')), 'false');
  // The recording comes in pieces of some frames each: the frames of the hold, once written.
  for (let tries = 0; (await recordedLines(page)) < before + 40; ++tries) {
    assert.ok(tries < 200, 'the game went on meanwhile');
    await page.waitForTimeout(50);
  }
  const onControl = frameLines((await recordedSince(page, before)).join('\n'));
  assert.deepEqual(onControl.filter((f) => f.right || f.key).map((f) => [f.frame, f.right, f.key]), [],
    'no key reached the game');
  // Back to the game with Tab, and Esc ends it; Enter then starts another.
  while ((await focused()) !== 'screen') await page.keyboard.press('Tab');
  // M is the page's own key: it mutes, and the game does not see it.
  const muted = await page.locator('#mute').getAttribute('aria-pressed');
  const fromM = await recordedLines(page);
  await page.keyboard.press('KeyM');
  assert.notEqual(await page.locator('#mute').getAttribute('aria-pressed'), muted, 'M mutes or unmutes');
  for (let tries = 0; (await recordedLines(page)) < fromM + 40; ++tries) {
    assert.ok(tries < 200, 'the game goes on');
    await page.waitForTimeout(50);
  }
  assert.ok(!frameLines((await recordedSince(page, fromM)).join('\n')).some((f) => f.key), "M is the page's");
  await hold(page, 'Escape', 100);
  await waitFor(page, 'the end of the game', (s) => s.exitCode === 0, 10);
  assert.match((await state(page)).hint, /Enter or Space plays another game/);
  await page.keyboard.press('Enter');
  await waitFor(page, 'another game', (s) => s.status === 'Playing.' && s.exitCode === null, 10);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('states: F5 saves, the player moves on, F7 goes back; a reload keeps it; a damaged one is refused', async () => {
  const page = await openPage('/?seed=305419896&mute');
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 140, 20);
  await page.keyboard.press('F7');
  await stateNote(page, /^No state saved yet/, 'the word that no state is kept yet');
  await page.keyboard.press('F5');
  await stateNote(page, /^State saved\.$/, 'the state saved');
  // The frames the game had ended by then (the recording comes later, in pieces).
  const savedBy = await page.evaluate(() => splitshotPage.gameFrames);
  // The player stands a while after the save, so that the frames the state stood in had no key.
  await page.waitForTimeout(300);
  await hold(page, 'ArrowRight', 800);
  await page.waitForTimeout(300);
  const beforeLoad = await recordedLines(page);
  await page.keyboard.press('F7');
  await stateNote(page, /^State loaded\.$/, 'the state loaded');
  for (let tries = 0; (await recordedLines(page)) < beforeLoad + 20; ++tries) {
    assert.ok(tries < 200, 'the game goes on after the load');
    await page.waitForTimeout(50);
  }
  // The recording comes in pieces: the frames before the load may still come first.
  const sinceLoad = framesByLoad(frameLines((await recordedSince(page, beforeLoad)).join('\n')));
  assert.equal(sinceLoad.length, 2, `the frames go back once: ${sinceLoad.map((p) => p[0].frame).join(' ')}`);
  const back = sinceLoad[1];
  const before = framesByLoad(frameLines((await recordedSince(page, beforeLoad - 300)).join('\n')))[0];
  const moved = before[before.length - 1];
  assert.ok(back[0].frame <= savedBy + 1 && back[0].frame + 40 < moved.frame,
    `the game went back to the frame of the save: frame ${back[0].frame} after ${moved.frame}, saved by ${savedBy}`);
  // The frame the game went back to is the one it played then, to the last ball.
  const then = before.find((f) => f.frame === back[0].frame);
  assert.ok(then, `frame ${back[0].frame} was recorded before the load`);
  assert.ok(moved.state.playerX > then.state.playerX, `the player had moved on: ${then.state.playerX} to ${moved.state.playerX}`);
  assert.deepEqual(back[0].state, then.state, `frame ${back[0].frame} again as it was`);
  const stored = await page.evaluate(async () => Array.from(await splitshotPage.storedState()));
  assert.ok(stored.length > 50_000 && stored.length <= 256 * 1024, `a state of ${stored.length} bytes is stored`);

  // The page's state is the program's: the native program reads it and goes on from it.
  const file = path.join(out, 'page.state');
  fs.writeFileSync(file, Buffer.from(stored));
  const nativeTrace = path.join(out, 'page-state.headless.jsonl');
  execFileSync(native, ['--headless', '--load-state', file, '--frames', String(back[0].frame + 5), '--record', nativeTrace], { stdio: 'pipe' });
  const nativeFrames = frameLines(fs.readFileSync(nativeTrace, 'utf8'));
  assert.equal(nativeFrames[0]?.frame, back[0].frame, 'the native program goes on from the same frame');
  assert.equal(nativeFrames[0].state.playerX, back[0].state.playerX, 'with the player where the page had it');

  // Stored states that are not the game's: each is refused with its word, and the game goes on.
  const damaged = stored.slice();
  damaged[Math.floor(damaged.length / 2)] ^= 0x55;
  const cases = [
    { what: 'damaged', bytes: damaged, word: /^No state loaded: damaged: its CRC-32 does not match its data\.$/ },
    { what: 'truncated', bytes: stored.slice(0, 1000), word: /^No state loaded: truncated: / },
    { what: 'foreign', bytes: Array.from(Buffer.from('{"splitshot":"replay","version":1}\n')),
      word: /^No state loaded: not a splitshot state/ },
  ];
  for (const c of cases) {
    await page.evaluate((bytes) => splitshotPage.storeState(new Uint8Array(bytes)), c.bytes);
    const from = await recordedLines(page);
    const last = await lastFrame(page);
    await page.keyboard.press('F7');
    await stateNote(page, c.word, `the ${c.what} state refused`);
    for (let tries = 0; (await recordedLines(page)) < from + 20; ++tries) {
      assert.ok(tries < 200, `the game goes on after the ${c.what} state`);
      await page.waitForTimeout(50);
    }
    const after = frameLines((await recordedSince(page, from)).join('\n'));
    assert.ok(after[0].frame > last.frame && framesByLoad(after).length === 1,
      `the ${c.what} state left the game as it was: frame ${last.frame}, then ${after.map((f) => f.frame).join(' ')}`);
  }

  // F5 in a paused game saves it as it goes on (the browser does not reload the page).
  await page.keyboard.press('KeyP');
  await waitFor(page, 'the pause', (s) => s.status === 'Paused.', 10);
  await page.keyboard.press('F5');
  await stateNote(page, /^The game is saved when it goes on\.$/, 'F5 in the pause');
  await page.keyboard.press('KeyP');
  await stateNote(page, /^State saved\.$/, 'the paused game saved as it went on');

  // The state survives a reload: a new game goes back to it.
  await page.evaluate((bytes) => splitshotPage.storeState(new Uint8Array(bytes)), stored);
  await page.reload();
  await startGame(page);
  await waitFor(page, 'the play-field after the reload', (s) => s.graphics, 20);
  await page.click('#load');
  await stateNote(page, /^State loaded\.$/, 'the state loaded after the reload');
  await page.waitForTimeout(500);
  await hold(page, 'Escape', 150);
  await waitFor(page, 'the end of the game', (s) => s.exitCode !== null, 10);
  assert.equal((await state(page)).exitCode, 0);
  assert.match(await page.locator('#download').textContent(), /a state was loaded: it does not play back/);
  const recorded = await recordingOf(page);
  fs.writeFileSync(path.join(out, 'states-reload.jsonl'), recorded);
  const frames = frameLines(recorded);
  // The new game comes to the stored frame at once, not by playing there.
  const at = frames.findIndex((f) => f.frame === back[0].frame);
  assert.ok(at >= 0 && (at === 0 || frames[at - 1].frame < back[0].frame - 1),
    `the new game went on from frame ${back[0].frame}: ${frames.map((f) => f.frame).join(' ')}`);
  assert.equal(frames[at].state.playerX, back[0].state.playerX, 'with the player where it was');
  assert.deepEqual(page.errors, []);
  await page.done();
});

// A game controller as Chromium reports one with the standard mapping, held by the test.
function virtualPad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = { id: 'Virtual pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    axes: [0, 0, 0, 0], buttons, timestamp: 0, vibrationActuator: null };
  let plugged = false;
  navigator.getGamepads = () => [plugged ? pad : null, null, null, null];
  window.virtualPad = {
    plug() {
      plugged = true;
      const event = new Event('gamepadconnected');
      event.gamepad = pad;
      window.dispatchEvent(event);
    },
    set(index, down) {
      buttons[index] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    },
  };
}

test('a game controller plugged in during a game moves and fires', async () => {
  const page = await openPage('/?seed=305419896&mute', { init: virtualPad });
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 140, 20);
  assert.doesNotMatch((await state(page)).hint, /Controller/);
  await page.evaluate(() => virtualPad.plug());
  assert.match((await state(page)).hint, /Controller \(Virtual pad\).*Back quits/);
  const press = async (index, ms) => {
    await page.evaluate((index) => virtualPad.set(index, true), index);
    await page.waitForTimeout(ms);
    await page.evaluate((index) => virtualPad.set(index, false), index);
  };
  await press(15, 700);  // right on the D-pad
  await press(0, 150);  // A
  await page.waitForTimeout(300);
  await press(8, 150);  // Back
  const end = await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 10);
  assert.equal(end.status, 'The game has ended (exit code 0).');
  const frames = frameLines(await recordingOf(page));
  const moved = frames.findIndex((f) => f.right);
  assert.ok(moved > 0, 'the D-pad held the right arrow');
  assert.ok(frames.findLast((f) => f.right).state.playerX > frames[moved - 1].state.playerX, 'the player moved right');
  assert.ok(frames.some((f) => f.space && f.sounds.includes('FireSound')), 'A fired the harpoon');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('short taps on Fire and on the picture each fire, with no jump in the time of day', async () => {
  const phone = { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  const page = await openPage('/?seed=305419896&mute', phone);
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 100, 20);
  const cdp = await page.context().newCDPSession(page);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  };
  const targets = { Fire: await centre('[data-key="Space"]'), picture: await centre('#screen') };
  // A player who stands still loses the game within a minute: a game with two lives or fewer
  // left is ended (Esc) and another started (Enter), so that no tap falls on the game's end.
  const games = [];
  let taps = [];
  const endGame = async () => {
    await hold(page, 'Escape', 100);
    await waitFor(page, 'the end of the game', (s) => s.exitCode !== null, 10);
    const text = await recordingOf(page);
    fs.writeFileSync(path.join(out, `taps-${games.length + 1}.jsonl`), text);
    games.push({ taps, frames: frameLines(text), simulated: simulatedFrames(text) });
    taps = [];
  };
  for (const [name, point] of Object.entries(targets)) {
    for (const ms of [30, 50, 80]) {
      for (let i = 0; i < 5; ++i) {
        // Once the harpoon is back (the recording is written in pieces: its last frame may be a
        // little behind).
        for (let tries = 0; ; ++tries) {
          await page.waitForTimeout(600);
          const last = await lastFrame(page);
          if (last.state.lives < 3) {
            await endGame();
            await page.keyboard.press('Enter');
            const again = await waitFor(page, 'another game', (s) => s.exitCode === null && s.graphics, 20);
            await waitFor(page, 'its first frames', (s) => s.frames > again.frames + 100, 20);
            continue;
          }
          if (!last.state.harpoonActive) break;
          assert.ok(tries < 30, `the harpoon comes back (frame ${last.frame})`);
        }
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
        await page.waitForTimeout(ms);
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        taps.push({ name, ms });
      }
    }
  }
  await page.waitForTimeout(300);
  await endGame();
  const missed = [];
  const jumps = [];  // at each tap, the most the time of day went on beyond simulated time
  const calm = [];  // the same before each tap
  let tapped = 0;
  for (const game of games) {
    const frames = game.frames;
    // The presses the game saw, in order: the frames from one going down to its release.
    const presses = [];
    for (let i = 0; i < frames.length; ++i) {
      const input = frames[i].space ? 'space' : frames[i].mouse ? 'mouse' : null;
      if (!input || (i > 0 && frames[i - 1][input])) continue;
      let end = i;
      while (end + 1 < frames.length && frames[end + 1][input]) ++end;
      presses.push({ input, from: i, to: end });
    }
    const expected = game.taps.map((t) => (t.name === 'Fire' ? 'space' : 'mouse'));
    assert.deepEqual(presses.map((p) => p.input), expected,
      `each tap was seen, once (game ${games.indexOf(game) + 1}, presses at frames ${presses.map((p) => p.from)})`);
    presses.forEach((press, i) => {
      const during = frames.slice(press.from, press.to + 2);
      if (!during.some((f) => f.sounds.includes('FireSound'))) missed.push(`${game.taps[i].name} ${game.taps[i].ms} ms`);
      // The time of day between readings, beyond what the same frames took in simulated time
      // (a sound effect holds its frame up in both).
      // The same, over as many frames well before the tap, is what this machine's load alone
      // does.
      const ahead = (from, to) => {
        const window = (list) => list.slice(Math.max(0, from), to).flatMap((f) => f.clock.map(single));
        const readings = window(frames);
        const simulated = window(game.simulated);
        assert.equal(readings.length, simulated.length, 'the same readings in simulated time');
        let most = 0;
        for (let k = 1; k < readings.length; ++k) {
          most = Math.max(most, readings[k] - readings[k - 1] - (simulated[k] - simulated[k - 1]));
        }
        return most;
      };
      jumps.push(ahead(press.from - 3, press.to + 4));
      calm.push(ahead(press.from - 23, press.to - 16));
    });
    tapped += game.taps.length;
  }
  assert.equal(tapped, 30);
  // A machine that stood still behind a held-back timer jumped 0.1 s or more at every tap (and
  // here stood still for seconds): at no tap may the time of day go on more than 40 ms beyond
  // simulated time between two readings.
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const ms = (x) => (x * 1000).toFixed(0);
  const most = Math.max(...jumps);
  console.log(`# taps: ${tapped - missed.length} of ${tapped} fired in ${games.length} games; the time of day ` +
    `ahead of simulated time between two readings: at a tap median ${ms(median(jumps))} ms, most ` +
    `${ms(most)} ms; before the taps median ${ms(median(calm))} ms, most ${ms(Math.max(...calm))} ms`);
  assert.deepEqual(missed, [], 'every tap fired');
  assert.ok(most < 0.04, `at a tap the time of day jumped ${ms(most)} ms (at each: ${jumps.map(ms).join(' ')})`);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('a phone: a long press on ◀ moves the player, a finger slides to ▶, + speeds up, Esc quits', async () => {
  const phone = { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  const page = await openPage('/?seed=305419896&mute', phone);
  const start = await waitFor(page, 'the play-field', (s) => s.graphics, 20);
  await waitFor(page, 'the first frames', (s) => s.frames > start.frames + 100, 20);
  await waitForPlayer(page);
  await page.screenshot({ path: path.join(out, 'web-phone.png') });
  const noScroll = () =>
    page.evaluate(() => {
      const e = document.documentElement;
      return e.scrollWidth <= e.clientWidth && e.scrollHeight <= e.clientHeight;
    });
  assert.ok(await noScroll(), 'no scroll bar in portrait');

  const cdp = await page.context().newCDPSession(page);
  const centre = async (selector) => {
    const b = await page.locator(selector).boundingBox();
    return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
  };
  const touch = (type, point) =>
    cdp.send('Input.dispatchTouchEvent', { type, touchPoints: point ? [point] : [] });
  // Targets a finger can hit: every control of the bar at least 24 px tall; Esc, which quits
  // without asking, set apart from Enter and no smaller.
  const boxes = () =>
    page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect().toJSON();
      return {
        tools: [...document.querySelectorAll('#tools > *:not([hidden])')].map((e) => [e.id, box(e).height]),
        enter: box(document.querySelector('[data-key="Enter"]')),
        esc: box(document.querySelector('[data-key="Escape"]')),
      };
    });
  for (const layout of ['portrait', 'landscape']) {
    const b = await boxes();
    for (const [id, height] of b.tools) assert.ok(height >= 24, `${id} is ${height} px tall in ${layout}`);
    assert.ok(b.esc.height >= b.enter.height, `Esc is as tall as Enter in ${layout}`);
    assert.ok(b.esc.top - b.enter.bottom >= 10, `Esc is apart from Enter in ${layout}: ${JSON.stringify(b)}`);
    if (layout === 'portrait') await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForTimeout(200);
  }
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForTimeout(200);

  const left = await centre('[data-key="ArrowLeft"]');
  const right = await centre('[data-key="ArrowRight"]');
  await touch('touchStart', left);
  await page.waitForTimeout(1500);
  // The finger slides on to ▶ and stays there.
  await touch('touchMove', right);
  await page.waitForTimeout(700);
  await touch('touchEnd');
  await page.waitForTimeout(300);
  // The state buttons are in the bar, within a finger's reach: a tap saves, a tap loads.
  for (const [id, word] of [['save', /^State saved\.$/], ['load', /^State loaded\.$/]]) {
    assert.ok(await page.locator(`#${id}`).isVisible(), `"${id}" is in the touch layout`);
    const at = await centre(`#${id}`);
    await touch('touchStart', at);
    await page.waitForTimeout(50);
    await touch('touchEnd');
    await stateNote(page, word, `a tap on "${id}"`);
  }
  const plus = await centre('[data-key="NumpadAdd"]');
  await touch('touchStart', plus);
  await page.waitForTimeout(50);
  await touch('touchEnd');
  await page.waitForTimeout(300);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForTimeout(200);
  assert.ok(await noScroll(), 'no scroll bar in landscape');
  await page.screenshot({ path: path.join(out, 'web-phone-landscape.png') });
  const esc = await centre('[data-key="Escape"]');
  await touch('touchStart', esc);
  await page.waitForTimeout(150);
  await touch('touchEnd');
  const end = await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 10);
  assert.equal(end.status, 'The game has ended (exit code 0).');
  const frames = frameLines(await recordingOf(page));
  const held = frames.filter((f) => f.left);
  assert.ok(held.length > 30, `the left arrow was held for ${held.length} frames`);
  const before = frames[frames.indexOf(held[0]) - 1].state.playerX;
  assert.ok(held[held.length - 1].state.playerX < before, 'the player moved left');
  const slid = frames.filter((f) => f.right);
  assert.ok(slid.length > 10, `the right arrow was held after the slide, for ${slid.length} frames`);
  assert.ok(!slid.some((f) => f.left), 'the left arrow was let go when the finger slid on');
  assert.ok(frames.indexOf(slid[0]) > frames.indexOf(held.at(-1)), 'the right arrow after the left');
  assert.ok(frames.some((f) => f.key === 43), 'the + button typed "+"');
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('Esc ends a play-back', async () => {
  const page = await openPage('/?replay=/files/level_cleared.jsonl&mute');
  const playing = await waitFor(page, 'the play-back', (s) => s.graphics && s.frames > 200, 30);
  assert.equal(playing.status, 'Playing back level_cleared.jsonl.');
  assert.equal(playing.hint, 'Esc stops the play-back.');
  await page.keyboard.press('Escape');
  const end = await waitFor(page, 'the end of the play-back', (s) => s.exitCode !== null, 3);
  assert.equal(end.status, 'The play-back was stopped (exit code 0).');
  const trace = await page.evaluate(() => splitshotPage.readFile('/trace.jsonl'));
  assert.deepEqual(readLines(trace).map((l) => JSON.parse(l)).pop(), { end: 'stopped', exit: 0 });
  assert.ok(frameLines(trace).length < 400, 'before the replay was over');
  assert.match((await download(page)).name, /^level_cleared-trace\.jsonl(\.gz)?$/);

  // The file picker beside the drop zone plays a file back too.
  await page.setInputFiles('#file', path.join(replays, 'escape.jsonl'));
  // (The page still shows the stopped play-back until the file has been read.)
  const picked = await waitFor(page, 'the picked file', (s) => s.exitCode !== null && !/stopped/.test(s.status), 30);
  assert.equal(picked.status, 'The play-back has ended (exit code 0).');
  const pickedTrace = await page.evaluate(() => splitshotPage.readFile('/trace.jsonl'));
  assert.equal(frameLines(pickedTrace).length, frameLines(fs.readFileSync(path.join(replays, 'escape.jsonl'), 'utf8')).length);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('what a replay leaves: no old trace beside a damaged file, no console lines under a difference', async () => {
  const page = await openPage('/?replay=/files/level_cleared.jsonl&mute');
  await waitFor(page, 'the play-back', (s) => s.graphics && s.frames > 100, 30);
  await page.keyboard.press('Escape');
  await waitFor(page, 'the end of the play-back', (s) => s.exitCode !== null, 5);
  assert.ok(await page.locator('#download').isVisible(), 'the trace is offered');
  await page.setInputFiles('#file', path.join(files, 'damaged.jsonl.gz'));
  await page.waitForFunction(() => /gzip data is damaged/.test(document.getElementById('status').textContent));
  assert.equal(await page.locator('#download').isVisible(), false, 'the last trace is gone with its run');
  await page.setInputFiles('#file', path.join(files, 'differs.jsonl'));
  const differs = await waitFor(page, 'the differing play-back', (s) => s.exitCode === 3, 30);
  assert.equal(differs.status, 'The play-back differs from the replay (exit code 3).');
  assert.match(await page.locator('#messages').textContent(), /differs\.jsonl/);
  assert.equal(await page.locator('#console').isVisible(), false, "the program's screen lines are not shown as its error");
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('a replay given by address, gzip-compressed, plays back as it does headless', async () => {
  assert.ok(recording, 'the game before recorded a replay');
  const expected = headlessTrace(path.join(out, 'record.jsonl'), path.join(out, 'record.headless.jsonl'));
  const page = await openPage('/?replay=/files/record.jsonl.gz&mute');
  const frames = readLines(recording).length;
  const end = await waitFor(page, 'the end of the play-back', (s) => s.exitCode !== null, 30 + frames / 20);
  assert.equal(end.status, 'The play-back has ended (exit code 0).');
  const trace = await page.evaluate(() => splitshotPage.readFile('/trace.jsonl'));
  fs.writeFileSync(path.join(out, 'record.page.jsonl'), trace);
  assertSameTrace(readLines(trace), expected);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('a replay dropped on a game asks first, then plays back as it does headless', async () => {
  const expected = headlessTrace(dropped, path.join(out, 'dropped.headless.jsonl'));
  const page = await openPage('/?mute');
  await waitFor(page, 'the game', (s) => s.frames > 5, 20);
  const name = path.basename(dropped);
  const drop = async () => {
    const transfer = await page.evaluateHandle(
      ([data, fileName]) => {
        const t = new DataTransfer();
        t.items.add(new File([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))], fileName));
        return t;
      },
      [fs.readFileSync(dropped).toString('base64'), name],
    );
    await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
  };
  // Declined, the game goes on.
  const questions = [];
  page.once('dialog', (dialog) => {
    questions.push(dialog.message());
    dialog.dismiss();
  });
  await drop();
  await page.waitForTimeout(300);
  const declined = await state(page);
  assert.equal(questions.length, 1, 'the page asks before a game is thrown away');
  assert.ok(questions[0].includes(name), `the question names the file: ${questions[0]}`);
  assert.equal(declined.status, 'Playing.');
  page.once('dialog', (dialog) => dialog.accept());
  await drop();
  await waitFor(page, 'the play-back to start', (s) => s.status === `Playing back ${name}.`, 10);
  const end = await waitFor(page, 'the end of the play-back', (s) => s.exitCode !== null, 60);
  assert.equal(end.status, 'The play-back has ended (exit code 0).');
  const trace = await page.evaluate(() => splitshotPage.readFile('/trace.jsonl'));
  fs.writeFileSync(path.join(out, 'dropped.page.jsonl'), trace);
  assertSameTrace(readLines(trace), expected);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('what the page says when it cannot run', async () => {
  const cases = [
    {
      what: 'no WebAssembly',
      init: () => delete window.WebAssembly,
      status: 'This browser cannot run WebAssembly, which the game needs.',
    },
    {
      what: 'no splitshot.wasm',
      route: '**/splitshot.wasm',
      status: "The game's file splitshot.wasm is missing from this site (404).",
    },
    {
      what: 'a replay on another site that does not share it',
      address: `/?replay=http://${insecureHost}:${server.address().port}/files/level_cleared.jsonl`,
      status:
        `The replay http://${insecureHost}:${server.address().port}/files/level_cleared.jsonl could not be loaded: ` +
        `its site (${insecureHost}:${server.address().port}) does not let other sites read it ` +
        '(it sends no Access-Control-Allow-Origin), or cannot be reached.',
      again: true,
    },
    {
      what: 'no replay at the address',
      address: '/?replay=/files/missing.jsonl',
      status: 'The replay /files/missing.jsonl could not be loaded: 404 Not Found.',
      again: true,
    },
  ];
  for (const c of cases) {
    const context = await browser.newContext();
    if (c.init) await context.addInitScript(c.init);
    if (c.route) await context.route(c.route, (route) => route.fulfill({ status: 404, body: '' }));
    const page = await context.newPage();
    await page.goto(origin + (c.address || '/'));
    await page.waitForFunction((s) => document.getElementById('status').textContent === s, c.status, {
      timeout: 10_000,
    }).catch(async () => {
      assert.fail(`${c.what}: the status is "${await page.locator('#status').textContent()}"`);
    });
    if (c.again) assert.ok(await page.locator('#again').isVisible(), `${c.what}: "play again" is offered`);
    await context.close();
  }
  const context = await browser.newContext({ javaScriptEnabled: false });
  const page = await context.newPage();
  await page.goto(origin + '/');
  assert.match(await page.locator('noscript').textContent(), /needs JavaScript/);
  await context.close();
});
