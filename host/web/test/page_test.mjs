// The page in headless Chromium, used as a visitor would: a game with the keyboard, the mouse and
// sound, a game to its game-over wait, a game on a phone with the touch controls; the page at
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

// ---- A static server for the site, and for the files the tests hand the page ----

const types = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.gz': 'application/gzip',
};
const server = http.createServer((request, response) => {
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
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
  .toString()
  .trim();
const launchArgs = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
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
  assert.ok(raw < 500 * 1024, `the page is under 500 KB (${raw} bytes)`);
});

// A page with its errors counted. `context` options: a viewport, touch, init scripts.
async function openPage(address, { viewport = { width: 1280, height: 800 }, init, ...options } = {}) {
  const context = await browser.newContext({ viewport, ...options });
  const page = await context.newPage();
  page.errors = [];
  page.dialogs = [];
  page.on('pageerror', (error) => page.errors.push(error.stack || String(error)));
  if (init) await page.addInitScript(init);
  await page.goto(origin + address);
  page.done = () => context.close();
  return page;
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

// A browser whose AudioContext cannot be made.
function noAudio() {
  window.AudioContext = function AudioContext() {
    throw new Error('no audio device');
  };
  delete window.webkitAudioContext;
}

let recording = null;  // the first game's replay file, as the page offered it

test('a game in the page: text screen, play-field, keys, sound, a hidden page, Esc', async () => {
  const page = await openPage('/?seed=305419896');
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
  recording = await page.evaluate(() => splitshotPage.readFile('/record.jsonl'));
  assert.equal(file.text, recording, 'the download holds the recording');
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
  const taken = () =>
    page.evaluate(() => splitshotPage.readFile('/record.jsonl').split('"key":43,').length - 1);
  for (let i = 1; i <= 12; ++i) {
    for (let tries = 0; (await taken()) < i; ++tries) {
      assert.ok(tries < 5, `the game takes "+" number ${i}`);
      await hold(page, 'NumpadAdd', 60);
      const deadline = Date.now() + 3000;
      while ((await taken()) < i && Date.now() < deadline) await page.waitForTimeout(50);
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
  const game = await page.evaluate(() => splitshotPage.readFile('/record.jsonl'));
  assert.deepEqual(readLines(game).map((l) => JSON.parse(l)).pop(), { end: 'gameover', exit: 0 });
  assert.equal(frameLines(game).filter((f) => f.key === 43).length, 12, 'twelve "+"');
  const readings = frameLines(game).flatMap((f) => f.clock.map(single));
  const jump = Math.max(...readings.slice(1).map((r, i) => r - readings[i]));
  assert.ok(jump < 1, `the time of day went on by at most ${jump.toFixed(2)} s between readings`);
  assert.deepEqual(page.errors, []);
  await page.done();
});

test('keys reach the game when sound cannot start', async () => {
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
  const frames = frameLines(await page.evaluate(() => splitshotPage.readFile('/record.jsonl')));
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
  // Whole pixels: whole multiples of the text screen's 720 x 400 on each axis.
  await page.setViewportSize({ width: 1366, height: 768 });
  await page.click('#integer');
  await page.waitForTimeout(100);
  const whole = await page.locator('#screen').boundingBox();
  assert.equal(whole.width % 720, 0, `whole multiples across: ${whole.width}`);
  assert.equal(whole.height % 400, 0, `whole multiples down: ${whole.height}`);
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

test('a phone: a long press on the left button moves the player', async () => {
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
  const left = await centre('[data-key="ArrowLeft"]');
  await touch('touchStart', left);
  await page.waitForTimeout(1500);
  await touch('touchEnd');
  await page.waitForTimeout(300);
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForTimeout(200);
  assert.ok(await noScroll(), 'no scroll bar in landscape');
  const esc = await centre('[data-key="Escape"]');
  await touch('touchStart', esc);
  await page.waitForTimeout(150);
  await touch('touchEnd');
  const end = await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 10);
  assert.equal(end.status, 'The game has ended (exit code 0).');
  const frames = frameLines(await page.evaluate(() => splitshotPage.readFile('/record.jsonl')));
  const held = frames.filter((f) => f.left);
  assert.ok(held.length > 30, `the left arrow was held for ${held.length} frames`);
  const before = frames[frames.indexOf(held[0]) - 1].state.playerX;
  assert.ok(held[held.length - 1].state.playerX < before, 'the player moved left');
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
  const picked = await waitFor(page, 'the picked file', (s) => s.exitCode !== null, 30);
  assert.equal(picked.status, 'The play-back has ended (exit code 0).');
  const pickedTrace = await page.evaluate(() => splitshotPage.readFile('/trace.jsonl'));
  assert.equal(frameLines(pickedTrace).length, frameLines(fs.readFileSync(path.join(replays, 'escape.jsonl'), 'utf8')).length);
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
