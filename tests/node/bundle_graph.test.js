'use strict';
// Bundle requests over programs of several modules, loaded at once on the
// add-on's pool: a fault anywhere rejects with that module's own chain, the
// same one on every run and thread count, and nothing is written.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, filesUnder, rejection, scratchProjects } = require('./helpers');

const kuv = require(addonPath);
const project = scratchProjects('kuv-bundle-graph-', 'kt');

// Each line in order somewhere in the text.
function assertLinesInOrder(text, lines) {
  let at = -1;
  for (const line of lines) {
    const found = text.indexOf(line, at + 1);
    assert.ok(found > at, `${line}\nafter the line before, in\n${text}`);
    at = found;
  }
}

const moduleText = (imports, body = 'export const v = 1;\n') =>
  imports.map((name, i) => `import { v as v${i} } from './${name}';\n`).join('') + body;

test('a fault in a dependency rejects with that module\'s chain and writes nothing', async () => {
  const cases = [
    {
      dep: 'let = ;\n',
      said: (file) => ['load_transformed failed', 'Bundler.load() failed',
        `Bundler.loader.load(${file}) failed`, 'error'],
    },
    {
      dep: 'export enum E { A }\n',
      said: () => ['load_transformed failed', 'failed to analyze module', 'Decl in ExportDecl: enum E'],
    },
    {
      // No runtime would load it: one name bound twice.
      dep: "import { v } from './leaf';\nimport { v } from './leaf';\nexport { v };\n",
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name v is imported twice (${file}:2:10)`],
    },
    {
      dep: "import { v } from './leaf';\nexport function v(): number { return 1; }\n",
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name v is imported and declared (${file}:2:17)`],
    },
    {
      // A type-only import too: the bundle would declare the name twice.
      dep: "import type { v } from './leaf';\nexport class v {}\n",
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name v is imported and declared (${file}:2:14)`],
    },
    {
      dep: "import { v as w } from './leaf';\nconst [a, w] = [1, 2];\nexport const v = a;\n",
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name w is imported and declared (${file}:2:11)`],
    },
    {
      // Linking gives an exported name one binding: a second is refused.
      dep: 'export const v = 1;\nexport { v };\n',
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name v is exported twice (${file}:2:10)`],
    },
    {
      dep: 'export const v = 1;\nexport default 1;\nexport default class {}\n',
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name default is exported twice (${file}:3:1)`],
    },
    {
      // Overload signatures and their implementation export one name; a
      // second implementation exports it again.
      dep: 'export function v(a: string): void;\nexport function v(a: any): void {}\n'
        + 'export function v(a: any): void {}\n',
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name v is exported twice (${file}:3:17)`],
    },
    {
      dep: 'export function v(a: string): void;\nexport const v = 1;\n',
      said: (file) => ['load_transformed failed', 'failed to analyze module',
        `the name v is exported twice (${file}:2:14)`],
    },
    {
      dep: "import { \"a-b\" as x } from './leaf';\nexport const v = x;\n",
      said: () => ['load_transformed failed', 'failed to analyze module',
        'not implemented: module string names unimplemented'],
    },
  ];
  for (const { dep, said } of cases) {
    const files = { 'main.kuv': moduleText(['dep']), 'dep.kuv': dep, 'leaf.kuv': moduleText([]) };
    const { dir, options } = project(files);
    const error = await rejection(kuv.bundleKotlin(options('main.kuv')));
    assert.equal(error.code, 'GenericFailure');
    assertLinesInOrder(error.message, said(path.join(dir, 'src', 'dep.kuv')));
    assert.deepEqual(filesUnder(dir), Object.keys(files).map((file) => `src/${file}`).sort());
  }
});

// main -> [a, b]; a -> a0 -> ... -> a9 -> m; b -> [bad2, m]; m -> bad1. A
// load in source order meets bad1 (through a's chain) before bad2, though
// on many threads bad2 is reached first in time.
function faultyProgram() {
  const files = { 'main.kuv': moduleText(['a', 'b']), 'a.kuv': moduleText(['a0']) };
  for (let i = 0; i < 10; i++) files[`a${i}.kuv`] = moduleText([i < 9 ? `a${i + 1}` : 'm']);
  files['b.kuv'] = moduleText(['bad2', 'm']);
  files['m.kuv'] = moduleText(['bad1']);
  files['bad1.kuv'] = 'export const v = ;\n';
  files['bad2.kuv'] = 'export const = 2;\n';
  return project(files);
}

const CHILD = `
const kuv = require(process.argv[1]);
const [options, runs] = [Buffer.from(process.argv[2]), Number(process.argv[3])];
(async () => {
  const said = [];
  for (let i = 0; i < runs; i++) {
    try {
      await kuv.bundleKotlin(options);
      said.push('resolved');
    } catch (error) {
      said.push(error.message);
    }
  }
  process.stdout.write(JSON.stringify(said));
})();
`;

test('of several faulty modules, the one reported is the same on one and on eight threads', () => {
  const { dir, options } = faultyProgram();
  const bad1 = path.join(dir, 'src', 'bad1.kuv');
  const seen = new Set();
  for (const threads of ['1', '8']) {
    const child = spawnSync(process.execPath,
      ['-e', CHILD, addonPath, options('main.kuv').toString(), '10'],
      { encoding: 'utf8', timeout: 120000, env: { ...process.env, KUV_THREADS: threads } });
    assert.equal(child.status, 0, child.stderr);
    const said = JSON.parse(child.stdout);
    assert.equal(said.length, 10);
    for (const message of said) {
      assertLinesInOrder(message, ['load_transformed failed', 'Bundler.load() failed',
        `Bundler.loader.load(${bad1}) failed`]);
      assert.ok(!message.includes('bad2'), message);
      seen.add(message);
    }
  }
  assert.equal(seen.size, 1, [...seen].join('\n----\n'));
});

test('50 requests at once, each faulty in another module, each get their own chain', async () => {
  const projects = [];
  for (let i = 0; i < 50; i++) {
    const faulty = `m${i % 7}`;
    const files = { 'main.kuv': moduleText(['m0', 'm1', 'm2']) };
    for (let j = 0; j < 7; j++) {
      files[`m${j}.kuv`] = `m${j}` === faulty ? `export const v = ${'('.repeat(i + 1)};\n`
        : moduleText(j + 3 < 7 ? [`m${j + 3}`] : []);
    }
    projects.push({ ...project(files), faulty });
  }
  const outcomes = await Promise.allSettled(projects.map(({ options }) =>
    kuv.bundleKotlin(options('main.kuv'))));
  outcomes.forEach((outcome, i) => {
    const { dir, faulty } = projects[i];
    assert.equal(outcome.status, 'rejected');
    assertLinesInOrder(outcome.reason.message, ['load_transformed failed',
      `Bundler.loader.load(${path.join(dir, 'src', `${faulty}.kuv`)}) failed`]);
  });
});

test('exported overloads link as one function, signatures and all', async () => {
  const files = {
    'main.kuv': "import { f as h } from './ov';\nimport * as o from './ov';\nimport d from './def';\n"
      + "import e from './anon';\nconsole.log(h(1), o.f('x'));\nd('y');\ne(2);\n",
    'ov.kuv': 'export function f(a: string): string;\nexport function f(a: number): number;\n'
      + 'export function f(a: any): any { return a; }\n',
    'def.kuv': 'export default function d(a: string): void;\n'
      + 'export default function d(a: any): void { console.log(a); }\n',
    'anon.kuv': 'export default function (a: number): void;\n'
      + 'export default function (a: any): void { console.log(a); }\n',
  };
  const { dir, options } = project(files);
  await kuv.bundleKotlin(options('main.kuv'));
  const text = fs.readFileSync(path.join(dir, 'out', 'main.kt'), 'utf8');
  assertLinesInOrder(text, [
    'fun f(a: String): String;', 'fun f(a: Number): Number;', 'fun f(a: Any): Any {',
    'fun d(a: String): Unit;', 'fun d(a: Any): Unit {',
    'fun default(a: Number): Unit;', 'fun default(a: Any): Unit {',
    'console.log(f(1), f("x"));', 'd("y");', 'default(2);',
  ]);
  // Each function is declared once with each signature: nothing is linked twice.
  assert.equal(text.match(/fun f\(/g).length, 3);
  assert.equal(text.match(/fun d\(/g).length, 2);
  // Unused, the whole overload set goes.
  const lone = "import { f } from './ov';\nexport const k = 1;\n";
  const unused = project({ 'main.kuv': lone, 'ov.kuv': files['ov.kuv'] });
  await kuv.bundleSwift(unused.options('main.kuv'));
  assert.doesNotMatch(fs.readFileSync(path.join(unused.dir, 'out', 'main.kt'), 'utf8'), /func f/);
});

test('overloads a module keeps to itself bundle as written, signatures and all', async () => {
  const files = {
    'main.kuv': "import { v } from './dep';\nconsole.log(v);\n",
    'dep.kuv': 'function f(a: string): void;\nfunction f(a: any): void { console.log(a); }\n'
      + 'f(1);\nexport const v = 1;\n',
  };
  const { dir, options } = project(files);
  await kuv.bundleKotlin(options('main.kuv'));
  const text = fs.readFileSync(path.join(dir, 'out', 'main.kt'), 'utf8');
  assertLinesInOrder(text, ['fun f(a: String): Unit;', 'fun f(a: Any): Unit {', 'f(1);']);
});

test('each module keeps its own types, whatever the names they are imported under', async () => {
  const files = {
    'main.kuv': "import { mk, Foo as Made, type Shape as S } from './a';\nimport * as b from './b';\n"
      + "interface Props { c: boolean }\nclass Foo { b: string = 'x'; }\n"
      + 'const p: Props = { c: true };\nconst g: Foo = new Foo();\nconst m: Made = mk();\n'
      + 'const s: S = { w: 1 };\nconst q: b.Point = { x: b.origin };\nconsole.log(p, g, m, s, q);\n',
    'a.kuv': 'interface Props { a: number }\nexport type Shape = { w: number };\n'
      + 'export class Foo { a: number = 1; }\n'
      + 'export function mk(): Foo { const p: Props = { a: 1 }; const f: Foo = new Foo(); f.a = p.a; return f; }\n',
    'b.kuv': 'export interface Point { x: number }\nexport const origin = 0;\n',
  };
  for (const [request, lines] of [
    ['bundleKotlin', ['interface Props {', 'open class Foo {', 'fun mk(): Foo {',
      'val p: Props = object', 'val f: Foo = Foo();', 'interface Props1 {', 'open class Foo1 {',
      'val p: Props1 = object', 'val g: Foo1 = Foo1();', 'val m: Foo = mk();',
      'val s: Shape = object', 'val q: Point = object']],
    ['bundleSwift', ['protocol Props {', 'class Foo {', 'func mk() -> Foo {',
      'var p: Props = KUVJSONObject', 'var f: Foo = Foo();', 'protocol Props1 {', 'class Foo1 {',
      'var p: Props1 = KUVJSONObject', 'var g: Foo1 = Foo1();', 'var m: Foo = mk();',
      'var s: Shape = KUVJSONObject', 'var q: Point = KUVJSONObject']],
  ]) {
    const { dir, options } = project(files);
    await kuv[request](options('main.kuv'));
    const text = fs.readFileSync(path.join(dir, 'out', 'main.kt'), 'utf8');
    assertLinesInOrder(text, lines);
    // No name of another module's type, nor an import's own name, is left.
    assert.doesNotMatch(text, /\b(Made|S|b\.Point)\b/);
  }
});

test('a namespace object of modules that pass names on holds each value once and no type', async () => {
  const files = {
    'main.kuv': "import * as a from './a';\nimport * as d from './d';\n"
      + 'const t: a.T = { k: a.v };\nconsole.log(a, d, t);\n',
    'a.kuv': "export { T, U, v } from './x';\nexport * from './x';\n",
    'd.kuv': "export * from './x';\nexport { w as v } from './y';\n",
    'x.kuv': 'export interface T { k: number }\nexport type U = string;\nexport const v = 1;\n',
    'y.kuv': 'export const w = 2;\n',
  };
  for (const [request, objects] of [
    ['bundleKotlin', [['val mod = ', 'var v = 1', '};'], ['val mod1 = ', 'var v = 2', '};']]],
    ['bundleSwift', [['var mod = KUVJSONObject([', '"v": v', ']);'],
      ['var mod1 = KUVJSONObject([', '"v": w', ']);']]],
  ]) {
    const { dir, options } = project(files);
    await kuv[request](options('main.kuv'));
    const text = fs.readFileSync(path.join(dir, 'out', 'main.kt'), 'utf8');
    for (const [start, property, end] of objects) {
      const from = text.indexOf(start);
      assert.ok(from >= 0, `${start} in\n${text}`);
      const object = text.slice(from, text.indexOf(end, from) + end.length);
      // The one property, once: a type passed on is no value, and the name
      // given by name wins over the one `export *` passes on.
      const properties = object.split('\n').slice(1, -1).map((line) => line.trim())
        .filter((line) => line !== '' && !/^(return|\}|\)|return@)/.test(line));
      assert.deepEqual(properties, [property], object);
    }
  }
});
