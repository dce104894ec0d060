// The page in headless Chromium, played as a visitor would: the text screen, then the
// play-field; keys move the player and fire; Esc ends the program and the page says so. Then
// replays in the page, by address and by a dropped file, must write the same trace as the
// headless program does.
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
const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];
const site = path.resolve(args.site);
const native = path.resolve(args.native);
const out = path.resolve(args.out);
const dropped = path.resolve(args.replay || path.join(here, '../../../tests/replays/escape.jsonl'));
fs.mkdirSync(out, { recursive: true });

// ---- A static server for the site, and for the files the tests hand the page ----

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://localhost');
  const [root, rest] = url.pathname.startsWith('/files/')
    ? [out, url.pathname.slice('/files/'.length)]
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
    response.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

const chromiumPath = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
  .toString()
  .trim();
const launchArgs = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath: chromiumPath, args: launchArgs });
after(async () => {
  await browser.close();
  server.close();
  // What a visitor downloads: every file of the site.
  let raw = 0;
  let gzipped = 0;
  for (const name of fs.readdirSync(site)) {
    const data = fs.readFileSync(path.join(site, name));
    raw += data.length;
    gzipped += zlib.gzipSync(data, { level: 9 }).length;
    console.log(`# ${name}: ${data.length} bytes`);
  }
  console.log(`# the page: ${raw} bytes, ${gzipped} gzipped`);
});

// A page with its errors and downloads counted.
async function openPage(address) {
  const page = await browser.newPage({ viewport: { width: 960, height: 800 } });
  page.errors = [];
  page.bytes = 0;
  page.on('pageerror', (error) => page.errors.push(error.stack || String(error)));
  page.on('response', async (response) => {
    try {
      page.bytes += (await response.body()).length;
    } catch {
      // a redirect or an aborted request has no body
    }
  });
  await page.goto(origin + address);
  return page;
}

const state = (page) =>
  page.evaluate(() => ({
    graphics: splitshotPage.graphics,
    frames: splitshotPage.frames,
    exitCode: splitshotPage.exitCode,
    status: document.getElementById('status').textContent,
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

const readLines = (text) => text.split('\n').filter((line) => line.length > 0);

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

let recording = null;  // the live game's replay file, as the page offered it

test('a game in the page: text screen, play-field, keys, Esc', async () => {
  const page = await openPage('/?seed=305419896');
  // The text screen comes first: "Palet hatasi var..." on the first row, in the 80-column mode
  // as a VGA shows it, 9 x 16 cells.
  const text = await waitFor(page, 'the text screen', (s) => s.frames > 10, 20);
  assert.equal(text.graphics, false);
  const lit = await litText(page);
  assert.deepEqual([lit.width, lit.height], [720, 400]);
  assert.ok(lit.firstRow > 100, 'the console line is on the text screen');
  // The cursor, when it is on: an underline of 9 pixels on the second row's last two lines.
  assert.ok(lit.below === 0 || lit.below === 18, `nothing else but the cursor (${lit.below} lit)`);
  await page.screenshot({ path: path.join(out, 'text-screen.png') });
  const soundNote = () => page.evaluate(() => !document.getElementById('sound').hidden);
  assert.ok(await soundNote(), 'until a click or a key the page says how to turn the sound on');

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

  // A picture of the game for the docs: past the second frame-rate caption, at a retrace that
  // shows the player (a sound effect holds a frame up with its sprites wiped).
  await waitFor(page, 'the second caption', (s) => s.frames > start.frames + 280, 20);
  for (let tries = 0; tries < 30; ++tries) {
    if ((await litRows(page, 160, 199)) > 300) break;
    await page.waitForTimeout(50);
  }
  await page.screenshot({ path: path.join(out, 'web.png') });

  // Play: fire with the mouse, then, once the harpoon is back, to the right and fire with Space;
  // Esc.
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
  if (sound[0] === 'running') {
    assert.ok(sound[1] > 0.05, 'the speaker is heard');
    assert.ok(!(await soundNote()), 'and the page no longer asks for a click');
  }
  await hold(page, 'Escape', 150);
  const end = await waitFor(page, 'the end of the program', (s) => s.exitCode !== null, 10);
  assert.equal(end.status, 'the program has ended, exit code 0');
  assert.deepEqual(page.errors, []);

  // The page offers the game as a replay file: what the run read and did, frame by frame.
  const link = await page.evaluate(() => {
    const a = document.getElementById('download');
    return { shown: !a.hidden && !a.closest('[hidden]'), href: a.href, name: a.download };
  });
  assert.ok(link.shown && link.href.startsWith('blob:'), 'a download of the replay is offered');
  recording = await page.evaluate(() => splitshotPage.readFile('/record.jsonl'));
  fs.writeFileSync(path.join(out, 'record.jsonl'), recording);
  const lines = readLines(recording).map((line) => JSON.parse(line));
  const frames = lines.filter((l) => 'frame' in l);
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
  assert.deepEqual(lines[lines.length - 1], { end: 'escape', exit: 0 });

  // The frame-rate caption: 50 frames over the time of day they took, from the frames' own
  // Clock readings (the caption's reading is the last but one of its frame, the next fpsClock
  // the last).
  const captions = [];
  let since = null;
  for (const f of frames.filter((f) => f.state.frameCount % 50 === 0)) {
    const readings = f.clock.map(single);
    if (since !== null) captions.push(Math.round(50 / (readings[readings.length - 2] - since)));
    since = readings[readings.length - 1];
  }
  console.log(`# frame-rate captions in the page: ${captions.join(', ')}`);
  console.log(`# frames played: ${frames.length}`);
  console.log(`# bytes the page downloaded: ${page.bytes}`);
  await page.close();
});

test('a replay given by address plays back as it does headless', async () => {
  assert.ok(recording, 'the game before recorded a replay');
  const expected = headlessTrace(path.join(out, 'record.jsonl'), path.join(out, 'record.headless.jsonl'));
  const page = await openPage('/?replay=/files/record.jsonl&mute');
  const frames = readLines(recording).length;
  const end = await waitFor(page, 'the end of the play-back', (s) => s.exitCode !== null, 30 + frames / 20);
  assert.equal(end.status, 'the program has ended, exit code 0');
  const trace = await page.evaluate(() => splitshotPage.readFile('/trace.jsonl'));
  fs.writeFileSync(path.join(out, 'record.page.jsonl'), trace);
  assertSameTrace(readLines(trace), expected);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a replay dropped on the page plays back as it does headless', async () => {
  const expected = headlessTrace(dropped, path.join(out, 'dropped.headless.jsonl'));
  const page = await openPage('/?mute');
  await waitFor(page, 'the game', (s) => s.frames > 5, 20);
  const bytes = fs.readFileSync(dropped).toString('base64');
  const name = path.basename(dropped);
  const transfer = await page.evaluateHandle(
    ([data, fileName]) => {
      const t = new DataTransfer();
      const raw = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      t.items.add(new File([raw], fileName));
      return t;
    },
    [bytes, name],
  );
  await page.dispatchEvent('body', 'drop', { dataTransfer: transfer });
  await waitFor(page, 'the play-back to start', (s) => s.status.startsWith('Playing a replay'), 10);
  const end = await waitFor(page, 'the end of the play-back', (s) => s.exitCode !== null, 60);
  assert.equal(end.status, 'the program has ended, exit code 0');
  const trace = await page.evaluate(() => splitshotPage.readFile('/trace.jsonl'));
  fs.writeFileSync(path.join(out, 'dropped.page.jsonl'), trace);
  assertSameTrace(readLines(trace), expected);
  assert.deepEqual(page.errors, []);
  await page.close();
});
