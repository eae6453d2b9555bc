'use strict';
// Bundles of several modules: imports linked to the exporting module's
// bindings, packages kept as imports, modules in dependency order, clashing
// names renamed, the entry keeping its own exports; `deps` lists the merged
// files. The same bundle on one thread and on many.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { addonPath, rejection, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

// name: [files, Kotlin, Swift]
const LINKED = {
  'a named import': [{
    'main.kuv': "import { greet } from './greet';\nconsole.log(greet('kuv'));\n",
    'greet.kuv': "export function greet(name: string): string {\n  return 'hello ' + name;\n}\n",
  }, `fun greet(name: String): String {
    return "hello " + name;
}
val runBlock1 = run {
    console.log(greet("kuv"));
}
`, `func greet(_ name: String) -> String {
    return "hello " + name;
}
console.log(greet("kuv"));
`],
  'default imports of a function and of an expression': [{
    'main.kuv': "import run from './run';\nimport value from './value';\nrun(value);\n",
    'run.kuv': "export default function run(x: number) {\n  console.log(x);\n}\n",
    'value.kuv': 'export default 1 + 2;\n',
  }, `fun run(x: Number) {
    console.log(x);
}
val runBlock1 = run {
    run(3);
}
`, `func run(_ x: NSNumber) {
    console.log(x);
}
var \`default\` = 3;
run(\`default\`);
`],
  'a renamed export used elsewhere': [{
    'main.kuv': "import { shown } from './names';\nconsole.log(shown());\n",
    'names.kuv': "function hidden(): number {\n  return 1;\n}\nexport { hidden as shown };\n",
  }, `fun hidden(): Number {
    return 1;
}
val runBlock1 = run {
    console.log(hidden());
}
`, `func hidden() -> NSNumber {
    return 1;
}
console.log(hidden());
`],
  'an import for effects runs its statements first': [{
    'main.kuv': "import './setup';\nimport { v } from './v';\nconsole.log('main', v);\n",
    'setup.kuv': "console.log('setup');\n",
    'v.kuv': 'export const v = 1;\n',
  }, `val runBlock1 = run {
    console.log("setup");
    console.log("main", 1);
}
`, `console.log("setup");
var v = 1;
console.log("main", v);
`],
  'packages stay imports, also when a dependency passes one on': [{
    'main.kuv': "import { KUVAndroid } from 'io.brenlo.kuv';\nimport { Native } from './native';\n"
      + 'console.log(KUVAndroid, Native);\n',
    'native.kuv': "export { KUVAndroid as Native } from 'io.brenlo.kuv';\n",
  }, `import io.brenlo.kuv.KUVAndroid as Native;
import io.brenlo.kuv.KUVAndroid;
val runBlock1 = run {
    console.log(KUVAndroid, Native);
}
`, `import io.brenlo.kuv;
typealias Native = KUVAndroid;
console.log(KUVAndroid, Native);
`],
  'one top-level name in two modules': [{
    'main.kuv': "import { helper } from './util';\nlet value = 1;\nconsole.log(value, helper());\n",
    'util.kuv': "let value = 2;\nexport function helper(): number {\n  return value;\n}\n",
  }, `var value = 2;
fun helper(): Number {
    return value;
}
var value1 = 1;
val runBlock1 = run {
    console.log(value1, helper());
}
`, `var value = 2;
func helper() -> NSNumber {
    return value;
}
var value1 = 1;
console.log(value1, helper());
`],
  // Only the entry's exported functions take callbacks as the platform's.
  'the entry exports, its dependencies only link': [{
    'main.kuv': "import { later } from './dep';\nexport function now(cb: () => void) {\n  later(cb);\n}\n",
    'dep.kuv': 'export function later(cb: () => void) {\n  cb();\n}\n',
  }, `fun later(cb: () -> Unit) {
    cb();
}
fun now(cb: KUVCallback) {
    later(cb);
}
`, null],
  'a namespace used only by name': [{
    'main.kuv': "import * as m from './m';\nm.a();\n",
    'm.kuv': "export function a() {\n  console.log('a');\n}\n",
  }, `fun a() {
    console.log("a");
}
val runBlock1 = run {
    a();
}
`, `func a() {
    console.log("a");
}
a();
`],
  // Passed as a value, the namespace is an object the module builds.
  'a namespace passed as a value': [{
    'main.kuv': "import * as a from './a';\nlog(a);\n",
    'a.kuv': 'export const b = 1;\n',
  }, `val mod = object : KUVJSONObject() {
    var b = 1
};
val runBlock1 = run {
    log(mod);
}
`, `var b = 1;
var mod = KUVJSONObject([
    "b": b
]);
log(mod);
`],
};

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt', index: 1 },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift', index: 2 },
];

for (const { name, bundle, extname, index } of TARGETS) {
  const project = scratchProjects(`kuv-link-${extname}-`, extname);
  const printed = (dir) => fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');

  test(`${name}: modules are linked into the entry`, async () => {
    for (const [what, linked] of Object.entries(LINKED)) {
      const [files, expected] = [linked[0], linked[index]];
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options('main.kuv')));
      const deps = Object.keys(files).filter((file) => file !== 'main.kuv')
        .map((file) => path.join(dir, 'src', file));
      assert.deepEqual(json, { filename: `main.${extname}`, deps }, what);
      if (expected !== null) assert.equal(printed(dir), expected, what);
    }
  });

  test(`${name}: a called function expression stays in parentheses`, async () => {
    const { dir, options } = project({
      'main.kuv': 'const f = (function (): number {\n  return 2;\n})();\nlog((() => f)());\n',
    });
    await bundle(options('main.kuv'));
    const code = printed(dir);
    assert.match(code, /= \((fun|func)\(\)/, code);
    assert.match(code, /\n\)\(\);\n/, code);
    assert.match(code, /log\(\(/, code);
  });

  test(`${name}: deps lists the merged files in dependency order`, async () => {
    const cases = [
      ['a chain', { 'main.kuv': "import { a } from './a';\nlog(a);\n",
        'a.kuv': "import { b } from './b';\nexport const a = b;\n", 'b.kuv': 'export const b = 1;\n' },
      ['a', 'b']],
      ['a diamond', { 'main.kuv': "import { a } from './a';\nimport { b } from './b';\nlog(a, b);\n",
        'a.kuv': "import { c } from './c';\nexport const a = c;\n",
        'b.kuv': "import { c } from './c';\nexport const b = c;\n", 'c.kuv': 'export const c = 1;\n' },
      ['a', 'c', 'b']],
      ['a cycle through the entry', { 'main.kuv': "import { a } from './a';\nexport const m = 1;\nlog(a);\n",
        'a.kuv': "import { m } from './main';\nexport const a = m;\n" },
      ['a', 'main']],
    ];
    for (const [what, files, deps] of cases) {
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options('main.kuv')));
      assert.deepEqual(json.deps, deps.map((file) => path.join(dir, 'src', `${file}.kuv`)), what);
    }
  });
}

const CHILD = `
const kuv = require(process.argv[1]);
const options = Buffer.from(process.argv[2]);
const out = process.argv[3];
(async () => {
  try {
    const json = await kuv.bundleKotlin(options);
    const fs = require('fs');
    const map = fs.existsSync(process.argv[4]) ? fs.readFileSync(process.argv[4], 'utf8') : null;
    process.stdout.write(JSON.stringify({ json, code: fs.readFileSync(out, 'utf8'), map }));
  } catch (error) {
    process.stdout.write(JSON.stringify({ error: error.message }));
  }
})();
`;

// The request in a child process on the given number of pool threads.
function bundleOnThreads(options, out, threads, map = '') {
  const child = spawnSync(process.execPath, ['-e', CHILD, addonPath, options.toString(), out, map],
    { encoding: 'utf8', timeout: 300000, env: { ...process.env, KUV_THREADS: threads } });
  assert.equal(child.status, 0, child.stderr);
  return JSON.parse(child.stdout);
}

const project = scratchProjects('kuv-link-threads-', 'kt');

test('two namespace objects are built in the order their modules are reached, on one and eight threads', () => {
  const files = { 'main.kuv': "import * as a from './a';\nimport * as b from './b';\nlog(a, b);\n",
    'a.kuv': 'export const x = 1;\n', 'b.kuv': 'export const y = 1;\n' };
  const { dir, options } = project(files);
  for (const threads of ['1', '8']) {
    for (let run = 0; run < 3; run++) {
      const { error, code } = bundleOnThreads(options('main.kuv'), path.join(dir, 'out', 'main.kt'), threads);
      assert.equal(error, undefined, error);
      assert.equal(code, `val mod = object : KUVJSONObject() {
    var x = 1
};
val mod1 = object : KUVJSONObject() {
    var y = 1
};
val runBlock1 = run {
    log(mod, mod1);
}
`, `${threads} threads`);
    }
  }
});

// A program of 1,000 modules: shared utilities, chains, diamonds and a few
// cycles, every module importing named bindings of others and exporting its
// own, from a fixed seed. Beside them, modules whose names reach their users
// only through `export *` (each star source re-exported by two modules),
// pairs of modules re-exporting each other, and namespace objects used as
// values, of star sources and of re-exporters. `passed` lists the names the
// star sources and pairs export.
function thousandModules() {
  let seed = 12345;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const count = 1000;
  const utils = 40;
  const stars = 30;
  const pairs = 10;
  const files = {};
  // The modules outside the numbered ones that the program reaches.
  const reached = new Set();
  for (let m = 0; m < count; m++) {
    const imports = new Set();
    if (m < utils) {
      if (m + 1 < utils && random(2) === 0) imports.add(m + 1);
    } else {
      imports.add(random(utils));
      imports.add(random(utils));
      if (m + 1 < count) imports.add(m + 1);
      if (m + 7 < count && random(3) === 0) imports.add(m + 7);
      // A few modules lead back to an earlier one.
      if (m % 150 === 149) imports.add(m - 100);
    }
    let text = '';
    for (const dep of imports) text += `import { f${dep} } from './m${dep}';\n`;
    if (m >= utils) {
      const k = Math.floor(m / 25) % stars;
      const next = (k + 1) % stars;
      const j = Math.floor(m / 25) % pairs;
      switch (m % 25) {
        case 0:
          text += `import { x${k}, x${next} } from './r${k}';\nlog(x${k}(1) + x${next}(2));\n`;
          reached.add(`r${k}`).add(`x${k}`).add(`x${next}`);
          break;
        case 5:
          text += `import { pa${j}_val, pb${j}_val } from './pa${j}';\nlog(pa${j}_val + pb${j}_val);\n`;
          reached.add(`pa${j}`).add(`pb${j}`);
          break;
        case 12:
          text += `import * as ns from './x${k}';\nlog(ns);\n`;
          reached.add(`x${k}`);
          break;
        case 18:
          text += `import * as ns from './r${k}';\nlog(ns);\n`;
          reached.add(`r${k}`).add(`x${k}`).add(`x${next}`);
          break;
        default:
          break;
      }
    }
    // One top-level name in every module: renaming must not follow timing.
    text += `let base = ${m};\n`;
    text += `export function f${m}(x: number): number {\n`;
    text += `  const v${m} = x + base;\n`;
    for (const dep of imports) text += `  if (x > ${m}) return f${dep}(v${m} - 1);\n`;
    text += `  return v${m};\n}\n`;
    files[`m${m}.kuv`] = text;
  }
  const passed = [];
  for (let k = 0; k < stars; k++) {
    const next = (k + 1) % stars;
    files[`x${k}.kuv`] = `export function x${k}(n: number): number {\n  return n + ${k};\n}\n` +
      `export let x${k}_base = ${k};\n`;
    files[`r${k}.kuv`] = `export * from './x${k}';\nexport * from './x${next}';\n`;
    passed.push(`x${k}`, `x${k}_base`);
  }
  for (let j = 0; j < pairs; j++) {
    files[`pa${j}.kuv`] = `export * from './pb${j}';\nexport const pa${j}_val = ${j};\n`;
    files[`pb${j}.kuv`] = `export * from './pa${j}';\nexport const pb${j}_val = ${j};\n`;
    passed.push(`pa${j}_val`, `pb${j}_val`);
  }
  files['main.kuv'] = "import { f40 } from './m40';\nconsole.log(f40(1));\n";
  return { files, count: count + reached.size, modules: count, passed };
}

test('a program of 1,000 modules: one file without relative imports, every name declared, the same code and map on one and eight threads', () => {
  const { files, count, modules, passed } = thousandModules();
  const { dir, options } = project(files);
  const out = path.join(dir, 'out', 'main.kt');
  const map = path.join(dir, 'map', 'main.kt.map');
  const request = options('main.kuv', { output: { sourceMap: path.join(dir, 'map') } });
  const one = bundleOnThreads(request, out, '1', map);
  assert.equal(one.error, undefined, one.error);
  const eight = bundleOnThreads(request, out, '8', map);
  assert.equal(eight.json, one.json);
  assert.equal(eight.code, one.code);
  assert.ok(one.map !== null, 'a map is written');
  assert.equal(eight.map, one.map);
  assert.equal(JSON.parse(one.json).deps.length, count);
  assert.ok(!/^import /m.test(one.code), 'no import left');
  // Nor any source of the program named anywhere, as an import's or a
  // re-export's would be.
  assert.deepEqual(one.code.match(/['"`](\.{1,2})?\/[^'"`]*['"`]/g), null);
  for (let m = 0; m < modules; m++) {
    assert.equal(one.code.split(`fun f${m}(`).length, 2, `f${m} declared once`);
  }
  assert.equal(one.code.split(/\bvar base\d*\b/).length, modules + 1, 'each module keeps its own');
  // Every call names a function the bundle declares.
  for (const [, called] of one.code.matchAll(/\b(f\d+)\(/g)) {
    assert.ok(one.code.includes(`fun ${called}(`), called);
  }
  // Every name passed on by `export *` that the bundle reads is declared at
  // the top level (a namespace object's own properties are indented).
  const declared = new Set([...one.code.matchAll(/^(?:fun|val|var) (\w+)/gm)].map(([, name]) => name));
  const used = passed.filter((name) => new RegExp(`\\b${name}\\b`).test(one.code));
  assert.ok(used.length > 0, 'names passed on are used');
  for (const name of used) assert.ok(declared.has(name), `${name} declared`);
});
