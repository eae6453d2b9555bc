'use strict';
// Every JavaScript example of README.md and docs/ runs as written: each
// fenced `js` block is saved as a file of its own (an ES module, or CommonJS
// where it calls `require`) in a fresh project that has the package as a
// dependency, with its example paths (/w/...) moved into that project, and
// must end without an error. An example that stops working fails here.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, after } = require('node:test');
const { root, addonPath } = require('./helpers');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-doc-examples-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// The fenced `js` blocks of a Markdown text, with the line each starts on.
function jsBlocks(markdown) {
  const blocks = [];
  const re = /^```js[^\n]*\n([\s\S]*?)^```/gm;
  for (let m; (m = re.exec(markdown));) {
    blocks.push({ code: m[1], line: markdown.slice(0, m.index).split('\n').length });
  }
  return blocks;
}

function markdownFiles() {
  const docs = fs.readdirSync(path.join(root, 'docs'))
    .filter((name) => name.endsWith('.md'))
    .map((name) => path.join('docs', name));
  return ['README.md', ...docs];
}

// The sources the examples name: an entry that imports a module, so that a
// bundle merges something.
const SOURCES = {
  'src/pages/index.kuv': [
    "import { price } from '../lib/prices';",
    'export function total(count: number): number { return price * count; }',
    '',
  ].join('\n'),
  'src/lib/prices.kuv': 'export const price: number = 3;\n',
};

// A project where `kuv` resolves to this checkout, loading the add-on the
// suites test.
function project(name) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(path.join(dir, 'node_modules'), { recursive: true });
  fs.symlinkSync(root, path.join(dir, 'node_modules', 'kuv'));
  for (const [file, text] of Object.entries(SOURCES)) {
    fs.mkdirSync(path.dirname(path.join(dir, 'w', file)), { recursive: true });
    fs.writeFileSync(path.join(dir, 'w', file), text);
  }
  return dir;
}

function runExample(dir, code) {
  const commonJs = /\brequire\(/.test(code);
  const file = path.join(dir, commonJs ? 'example.cjs' : 'example.mjs');
  fs.writeFileSync(file, code.replaceAll("'/w/", `'${dir}/w/`));
  const env = { ...process.env, KUV_BINDING_PATH: addonPath };
  delete env.NODE_OPTIONS;
  return spawnSync(process.execPath, [file], { cwd: dir, env, encoding: 'utf8', timeout: 60000 });
}

const examples = markdownFiles().flatMap((file) => jsBlocks(fs.readFileSync(path.join(root, file), 'utf8'))
  .map((block) => ({ file, ...block })));

test('the README and docs hold JavaScript examples', () => {
  assert.ok(examples.some((e) => e.file === 'README.md'), 'the README has no js example');
  assert.ok(examples.some((e) => e.file === path.join('docs', 'api.md')), 'docs/api.md has none');
});

for (const [i, { file, line, code }] of examples.entries()) {
  test(`the example at ${file}:${line} runs as written`, () => {
    const dir = project(`e${i}`);
    const ran = runExample(dir, code);
    assert.equal(ran.status, 0, `${file}:${line} ended with ${ran.status} ${ran.signal}\n${ran.stderr}`);
    assert.equal(ran.stderr, '');
    // An example that says it writes a file writes it.
    for (const [, written] of code.matchAll(/writes (\/w\/\S+?)(?:,|\s|$)/g)) {
      assert.ok(fs.existsSync(path.join(dir, written)), `${file}:${line} wrote no ${written}`);
    }
  });
}

test('an example that fails is reported', () => {
  const dir = project('failing');
  const ran = runExample(dir, "import { toKotlin } from 'kuv';\nawait toKotlin(Buffer.from('{'));\n");
  assert.notEqual(ran.status, 0);
  assert.match(ran.stderr, /InvalidArg|invalid|EOF/i);
});
