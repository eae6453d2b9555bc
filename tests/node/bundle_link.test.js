'use strict';
// Bundles of several modules, the same on one pool thread and on many: the
// order namespace objects are built in, and a program of 1,000 modules.
// What a bundle prints for a given program is in the bundle golden suites
// (tests/kuv/golden/bundle/).
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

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
