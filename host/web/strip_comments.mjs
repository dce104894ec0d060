// Copies a script of the page without its comments, its indentation and its blank lines (the
// site's weight; the source keeps them). Reads the script with acorn (Debian's node-acorn, which
// emscripten needs too), so that nothing inside a string or a template is touched.
//
// node strip_comments.mjs IN OUT
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const acorn = require(process.env.ACORN || '/usr/share/nodejs/acorn');
const [input, output] = process.argv.slice(2);
const source = fs.readFileSync(input, 'utf8');

const cuts = [];  // [start, end) of each comment
const literals = [];  // [start, end) of each string and template: kept as they are
acorn.parse(source, {
  ecmaVersion: 'latest',
  sourceType: 'script',
  onComment: (block, text, start, end) => cuts.push([start, end]),
  onToken: (token) => {
    if (token.type === acorn.tokTypes.template || token.type === acorn.tokTypes.string) {
      literals.push([token.start, token.end]);
    }
  },
});

let text = '';
let at = 0;
for (const [start, end] of cuts) {
  text += source.slice(at, start);
  at = end;
}
text += source.slice(at);

// Indentation goes where a line does not begin inside a string or a template. The positions
// are the source's: recount them over the text without comments.
const kept = [];
let shift = 0;
let cut = 0;
for (const [start, end] of literals) {
  while (cut < cuts.length && cuts[cut][1] <= start) shift += cuts[cut][1] - cuts[cut++][0];
  kept.push([start - shift, end - shift]);
}
const inside = (position) => kept.some(([start, end]) => position > start && position < end);
let out = '';
let lineStart = 0;
for (const line of text.split('\n')) {
  const open = inside(lineStart);
  const body = open ? line : line.trim();
  if (open || body !== '') out += body + '\n';
  lineStart += line.length + 1;
}
fs.writeFileSync(output, out);
