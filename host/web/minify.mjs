// Copies a file of the site made smaller, as visitors download it (the site is weighed by its
// test; the source keeps its comments and its layout):
// - a script (.js): by terser (Debian's node-terser, found through NODE_PATH=/usr/share/nodejs),
//   compressed and its local names shortened; the names the page and the program share are
//   properties and globals, which it keeps;
// - the page (.html): without its comments, each run of white space one space (as the browser
//   shows it anyway: the page has no text in a <pre>), its style sheet also without the spaces
//   around its punctuation;
// - the manifest (.webmanifest): its JSON without the layout.
//
// node minify.mjs IN OUT
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';

const [input, output] = process.argv.slice(2);
const source = fs.readFileSync(input, 'utf8');

async function script(text) {
  const { minify } = createRequire(import.meta.url)('terser');
  const result = await minify(text, { ecma: 2020, compress: true, mangle: true });
  return result.code + '\n';
}

function styleSheet(text) {
  return text
    .replace(/\/\*[\s\S]*?\*\//g, '')
    .replace(/\s+/g, ' ')
    .replace(/\s*([{};])\s*/g, '$1')
    .replace(/([:,])\s+/g, '$1')
    .replace(/;}/g, '}')
    .trim();
}

function page(text) {
  if (/<pre[^>]*>[^<]/.test(text) || /<script>/.test(text)) {
    throw new Error(`${input}: text in a <pre> or a script in the page, which this copy would change`);
  }
  return text
    .replace(/<!--[\s\S]*?-->/g, '')
    .replace(/<style>([\s\S]*?)<\/style>/, (all, css) => `<style>${styleSheet(css)}</style>`)
    .replace(/\s+/g, ' ')
    .replace(/> </g, '>\n<')
    .trim() + '\n';
}

const kinds = {
  '.js': script,
  '.html': page,
  '.webmanifest': (text) => JSON.stringify(JSON.parse(text)) + '\n',
};
const make = kinds[path.extname(input)];
if (!make) throw new Error(`${input}: not a kind of file this makes smaller`);
fs.writeFileSync(output, await make(source));
