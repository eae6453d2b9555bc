'use strict';
// Finished bundles print only what the program uses: Kotlin bundles read
// literal constants through, and both targets drop what nothing reads, run
// after run, before names are made unique.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt' },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift' },
];

for (const { name, bundle, extname } of TARGETS) {
  const project = scratchProjects(`kuv-optimize-${extname}-`, extname);
  const printed = (dir) => fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');

  test(`${name}: a constant is read through in Kotlin only`, async () => {
    const { dir, options } = project({ 'main.kuv': 'const a = 1;\nconsole.log(a);\n' });
    await bundle(options('main.kuv'));
    const code = printed(dir);
    if (extname === 'kt') {
      assert.equal(code, 'val runBlock1 = run {\n    console.log(1);\n}\n');
    } else {
      assert.equal(code, 'var a = 1;\nconsole.log(a);\n');
    }
  });

  test(`${name}: functions only unused functions call are dropped with them`, async () => {
    const { dir, options } = project({
      'main.kuv': "import { used } from './dep';\nconsole.log(used());\n",
      'dep.kuv': 'function a(): void {\n  b();\n}\nfunction b(): void {}\n'
        + "export function used(): string {\n  return 'used';\n}\n",
    });
    await bundle(options('main.kuv'));
    const code = printed(dir);
    assert.match(code, /used\(\)/, code);
    assert.doesNotMatch(code, /\bfunc? a\(|\bfunc? b\(|\bfun [ab]\(/, code);
  });

  test(`${name}: what is read keeps its declaration, exported or not`, async () => {
    const { dir, options } = project({
      'main.kuv': 'let counter = 0;\nfunction bump(): void {\n  counter += 1;\n}\nbump();\n'
        + 'export function read(): number {\n  return counter;\n}\n',
    });
    await bundle(options('main.kuv'));
    const code = printed(dir);
    for (const kept of ['counter = 0', 'bump()', 'read()']) assert.ok(code.includes(kept), `${kept} in\n${code}`);
  });
}
