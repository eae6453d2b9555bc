'use strict';
// A bundle's print chain leaves out the passes whose word none of the
// bundle's texts holds, as a single file's chain does. The texts are every
// module's source, not only the entry's, and what loading makes without a
// word of any text must still reach its pass: each case below prints wrong
// when its pass is left out.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const CASES = [
  {
    // The dead-branch remover turns a `do` loop whose condition always
    // holds into `for (;;)`; the loop passes make it a `while` loop.
    name: 'a loop that loading makes of a do loop, with no for in the source',
    files: { 'main.kuv': 'export function spin(): void {\n  do {\n    tick();\n  } while (true);\n}\n' },
    kt: { has: [/while\(true\)\{\n\s+tick\(\);/], lacks: [/\bfor\b/, /\bdo\b/] },
    swift: { has: [/while\(true\)\{\n\s+tick\(\);/], lacks: [/\bfor\b/, /\brepeat\b/] },
  },
  {
    name: "a dependency's words that the entry lacks",
    files: {
      'main.kuv': "import { flip, seen, when } from './dep';\nconsole.log(flip(1), seen, when);\n",
      'dep.kuv': 'export function flip(x: number): number {\n'
        + '  try {\n    return ~x;\n  } catch (e) {\n    return 0;\n  }\n}\n'
        + 'export const seen = new Set<number>();\nexport const when = new Date();\n',
    },
    kt: { has: [/return x\.inv\(\);/, /catch \(e\d*: Throwable\)/], lacks: [/~/] },
    swift: { has: [/= KUVSet\(\);/, /= Date\.init\(\);/], lacks: [/new /, /= Set/] },
  },
];

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt' },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift' },
];

for (const { name, bundle, extname } of TARGETS) {
  const project = scratchProjects(`kuv-chain-words-${extname}-`, extname);
  for (const c of CASES) {
    test(`${name}: ${c.name}`, async () => {
      const { dir, options } = project(c.files);
      await bundle(options('main.kuv'));
      const code = fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');
      const expected = c[extname];
      for (const pattern of expected.has) assert.match(code, pattern, code);
      for (const pattern of expected.lacks) assert.doesNotMatch(code, pattern, code);
    });
  }
}
