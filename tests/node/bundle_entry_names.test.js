'use strict';
// The names the entry exports are the bundle's interface: the host calls
// them by their text. Where a dependency's top-level name clashes with one
// of them, the dependency's binding takes the number, never the entry's.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt', fn: 'fun', val: 'val', ret: ':' },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift', fn: 'func', val: 'var', ret: ' ->' },
];

// name: [files, lines each target prints (in this order), in the target's
// words (`fn`, `val`, `ret` as in TARGETS)].
const CASES = {
  'an exported function': [{
    'main.kuv': "import { f as g } from './b.kuv';\nexport function f(): number { return g() + 1; }\n",
    'b.kuv': 'export function f(): number { return 1; }\n',
  }, (t) => [`${t.fn} f1()${t.ret}`, `${t.fn} f()${t.ret}`, 'return f1() + 1;']],
  'an exported constant': [{
    'main.kuv': "import { v as w } from './b.kuv';\nexport const v: number = w() + 1;\n",
    'b.kuv': 'export function v(): number { return 1; }\n',
  }, (t) => [`${t.fn} v1()${t.ret}`, `${t.val} v`, 'v1() + 1']],
  'an exported class': [{
    'main.kuv': "import { C as D } from './b.kuv';\n"
      + 'export class C { n(): number { return new D().n() + 1; } }\n',
    'b.kuv': 'export class C { n(): number { return 1; } }\n',
  }, () => ['class C1', 'class C ', 'C1().n() + 1']],
  'a name of an export list': [{
    'main.kuv': "import { x as dx } from './b.kuv';\n"
      + 'function x(): number { return dx() + 1; }\nexport { x as y };\n',
    'b.kuv': 'export function x(): number { return 1; }\n',
  }, (t) => [`${t.fn} x1()${t.ret}`, `${t.fn} x()${t.ret}`, 'return x1() + 1;']],
  "a dependency's helper that is not exported": [{
    'main.kuv': "import { api } from './b.kuv';\nexport function helper(): number { return api() + 1; }\n",
    'b.kuv': 'function helper(): number { return 1; }\nexport function api(): number { return helper(); }\n',
  }, (t) => [`${t.fn} helper1()${t.ret}`, 'return helper1();', `${t.fn} helper()${t.ret}`,
    'return api() + 1;']],
};

for (const target of TARGETS) {
  const project = scratchProjects(`kuv-entry-names-${target.extname}-`, target.extname);

  test(`${target.name}: the entry's exports keep their text and a clashing dependency name is numbered`, async () => {
    for (const [what, [files, lines]] of Object.entries(CASES)) {
      const { dir, options } = project(files);
      await target.bundle(options('main.kuv'));
      const code = fs.readFileSync(path.join(dir, 'out', `main.${target.extname}`), 'utf8');
      let from = 0;
      for (const line of lines(target)) {
        const at = code.indexOf(line, from);
        assert.ok(at >= 0, `${what}: ${JSON.stringify(line)} after offset ${from} in\n${code}`);
        from = at + line.length;
      }
    }
  });
}
