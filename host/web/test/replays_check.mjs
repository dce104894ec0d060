// The web build's program, run by node in simulated time over whole recorded games: each replay
// must play back in it as it does in the native program, to the same exit code and the same
// trace, line for line. The page plays replays in real time, too slowly for long games; this is
// the same code, arithmetic and all, without the page's pacing.
//
// node replays_check.mjs --module build-web/splitshot_node.js --native SPLITSHOT --out DIR FILE...
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { test } from 'node:test';

const args = { files: [] };
for (let i = 2; i < process.argv.length; ++i) {
  const a = process.argv[i];
  if (a.startsWith('--')) args[a.slice(2)] = process.argv[++i];
  else args.files.push(a);
}
const out = path.resolve(args.out);
fs.mkdirSync(out, { recursive: true });

const createSplitshot = createRequire(import.meta.url)(path.resolve(args.module));
const messages = [];
const program = await createSplitshot({ print: () => {}, printErr: (text) => messages.push(text) });

for (const file of args.files) {
  const name = path.basename(file, '.jsonl');
  test(name, () => {
    const headlessTrace = path.join(out, `${name}.headless.jsonl`);
    const headless = spawnSync(
      path.resolve(args.native),
      ['--headless', '--replay', file, '--trace', headlessTrace],
      { input: '' },
    );
    assert.equal(headless.error, undefined);

    program.FS.writeFile('/replay.jsonl', fs.readFileSync(file));
    messages.length = 0;
    const exitCode = program.ccall('web_run_simulated', 'number', ['string'], [
      ['--replay', '/replay.jsonl', '--trace', '/trace.jsonl'].join('\n'),
    ]);
    const trace = program.FS.readFile('/trace.jsonl', { encoding: 'utf8' });
    fs.writeFileSync(path.join(out, `${name}.web.jsonl`), trace);
    assert.equal(exitCode, headless.status, `exit code (web: ${messages.join(' ')})`);

    const web = trace.split('\n');
    const native = fs.readFileSync(headlessTrace, 'utf8').split('\n');
    for (let i = 0; i < Math.max(web.length, native.length); ++i) {
      if (web[i] !== native[i]) {
        assert.fail(`the traces differ at line ${i + 1}:\n  web:      ${web[i]}\n  headless: ${native[i]}`);
      }
    }
  });
}
