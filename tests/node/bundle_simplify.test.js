'use strict';
// Expressions whose values are known when a module is loaded are folded in
// the bundles of both targets, and only there: the single-file
// requests print them as written.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const ENTRY = "console.log(1 + 2, 'a' + 'b', 'abc'.length, '\u{1F600}'.length);\n";

const project = scratchProjects('kuv-bundle-simplify-', 'kt');
const scratchSwift = scratchProjects('kuv-bundle-simplify-swift-', 'swift');
const printed = (dir, relative) => fs.readFileSync(path.join(dir, 'out', relative), 'utf8');

test('bundleKotlin folds operators and literal reads of the entry', async () => {
  const { dir, options } = project({ 'main.kuv': ENTRY });
  await kuv.bundleKotlin(options('main.kuv'));
  const code = printed(dir, 'main.kt');
  assert.match(code, /\(3, "ab", 3, 2\)/, code);
  assert.doesNotMatch(code, /length/, code);
});

test('bundleSwift folds them too, inside functions and branches as well', async () => {
  const source = [
    'export function size(): number {',
    "  if ('ab'.length > 1) { return [4, 5].length * 3; }",
    '  return 0;',
    '}',
    ENTRY,
  ].join('\n');
  const { dir, options } = scratchSwift({ 'main.kuv': source });
  await kuv.bundleSwift(options('main.kuv'));
  const code = printed(dir, 'main.swift');
  assert.match(code, /\(3, "ab", 3, 2\)/, code);
  // The condition folds to true, and the dead-branch remover then keeps
  // only the branch taken.
  assert.match(code, /func size\(\) -> NSNumber \{\n {4}return 6;\n\}/, code);
});

// Neither target has a comma operator: a condition known without effects
// leaves the branch taken alone, and one whose reads may have effects
// stays a conditional.
const SEQUENCE_FREE = {
  'main.kuv': "import { Box } from './box';\n"
    + 'const LIMIT: string = "abc";\n'
    + 'export function main(): string {\n  return new Box("x").text() + pick();\n}\n'
    + 'function pick(): string {\n  return LIMIT.length < 4 || true ? "yes" : "no";\n}\n',
  'box.kuv': 'export class Box {\n  p: string;\n'
    + '  constructor(p: string) {\n    this.p = p;\n  }\n'
    + '  text(): string {\n    return "ab".length > 1 ? this.p : "no";\n  }\n}\n',
};

for (const [target, scratch, extname, self, pick] of [
  ['Kotlin', project, 'kt', 'this.p', 'return if (LIMIT.length < 4 || true) "yes";\n    else "no";'],
  ['Swift', scratchSwift, 'swift', 'self.p', 'return LIMIT.length < 4 || true ? "yes" : "no";'],
]) {
  test(`bundle${target} folds no conditional into a comma sequence`, async () => {
    const { dir, options } = scratch(SEQUENCE_FREE);
    await kuv[`bundle${target}`](options('main.kuv'));
    const code = printed(dir, `main.${extname}`);
    assert.ok(code.includes(`return ${self};\n`), code);
    assert.ok(code.includes(pick), code);
    assert.doesNotMatch(code, /return [^;\n]*, /, code);
  });
}

test('toKotlin keeps the expressions as written', async () => {
  const { dir, options } = project({ 'main.kuv': ENTRY });
  await kuv.toKotlin(options('main.kuv'));
  const code = printed(dir, 'main.kt');
  assert.match(code, /1 \+ 2/, code);
  assert.match(code, /"a" \+ "b"/, code);
  assert.match(code, /"abc"\.length/, code);
});
