'use strict';
// Expressions whose values are known when a module is loaded are folded in
// bundles (every module the entry reaches), and only there: the single-file
// requests print them as written.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const ENTRY = "console.log(1 + 2, 'a' + 'b', 'abc'.length, '\u{1F600}'.length);\n";

const project = scratchProjects('kuv-bundle-simplify-', 'kt');
const printed = (dir, relative) => fs.readFileSync(path.join(dir, 'out', relative), 'utf8');

test('bundleKotlin folds operators and literal reads of the entry', async () => {
  const { dir, options } = project({ 'main.kuv': ENTRY });
  await kuv.bundleKotlin(options('main.kuv'));
  const code = printed(dir, 'main.kt');
  assert.match(code, /\(3, "ab", 3, 2\)/, code);
  assert.doesNotMatch(code, /length/, code);
});

test('bundleKotlin folds the modules the entry imports', async () => {
  const { dir, options } = project({
    'main.kuv': "import { size } from './dep';\nconsole.log(size);\n",
    'dep.kuv': 'export const size = 2 * 3 + [4, 5].length;\n',
  });
  await kuv.bundleKotlin(options('main.kuv'));
  const code = printed(dir, 'main.kt');
  assert.match(code, /size = 8\b/, code);
});

test('toKotlin keeps the expressions as written', async () => {
  const { dir, options } = project({ 'main.kuv': ENTRY });
  await kuv.toKotlin(options('main.kuv'));
  const code = printed(dir, 'main.kt');
  assert.match(code, /1 \+ 2/, code);
  assert.match(code, /"a" \+ "b"/, code);
  assert.match(code, /"abc"\.length/, code);
});
