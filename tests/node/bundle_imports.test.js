'use strict';
// What a bundle's modules ask of each other by their import specifiers:
// "." and ".." name their folder's index file as "./" and "../" do, and a
// name asked of a bundled module whose exports are all known must be one it
// exports, and one some module declares, or the request is refused where
// the name is asked.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, filesUnder, rejection, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt' },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift' },
];

const INDEX = 'export function hello(): string { return "hi"; }\n';

// name: [files, entry, the merged files in order]. None of them may stay an
// import of a package.
const DOT_SPECIFIERS = {
  "an import from '..'": [{
    'index.kuv': INDEX,
    'sub/main.kuv': "import { hello } from '..';\nexport function main(): string { return hello(); }\n",
  }, 'sub/main.kuv', ['index.kuv']],
  "an import from '.' in a dependency": [{
    'main.kuv': "import { twice } from './lib/a.kuv';\nexport function main(): string { return twice(); }\n",
    'lib/a.kuv': "import { hello } from '.';\nexport function twice(): string { return hello() + hello(); }\n",
    'lib/index.kuv': INDEX,
  }, 'main.kuv', ['lib/a.kuv', 'lib/index.kuv']],
  "export { … } from '..'": [{
    'index.kuv': INDEX,
    'sub/main.kuv': "export { hello as greet } from '..';\n",
  }, 'sub/main.kuv', ['index.kuv']],
  "export * from '.'": [{
    'main.kuv': "import { hello } from './lib/a.kuv';\nexport function main(): string { return hello(); }\n",
    'lib/a.kuv': "export * from '.';\n",
    'lib/index.kuv': INDEX,
  }, 'main.kuv', ['lib/a.kuv', 'lib/index.kuv']],
  "an import of '..' for its effects": [{
    'index.kuv': 'console.log("loaded");\n',
    'sub/main.kuv': "import '..';\nexport const v = 1;\n",
  }, 'sub/main.kuv', ['index.kuv']],
};

// name: [files, where the name is asked (file:line:column), the message
// before it]. The entry is main.kuv.
const MISSING = {
  'a named import of a name declared but not exported': [{
    'store.kuv': "const state = { token: '' };\nexport function useState(): any { return state }\n",
    'main.kuv': "import { state, useState } from './store.kuv'\n"
      + 'export function main(): string { useState(); return state.token }\n',
  }, 'main.kuv:1:10', 'the module store.kuv does not export state'],
  'a renamed import, named by the name asked': [{
    'a.kuv': 'export const x = 1;\n',
    'main.kuv': "import { x, y as z } from './a';\nexport const v = x + z;\n",
  }, 'main.kuv:1:13', 'the module a.kuv does not export y'],
  'a default import of a module without a default export': [{
    'a.kuv': 'export const x = 1;\n',
    'main.kuv': "import a from './a';\nexport const v = a;\n",
  }, 'main.kuv:1:8', 'the module a.kuv does not export default'],
  'a type-only import': [{
    'a.kuv': 'export interface Shape { w: number }\n',
    'main.kuv': "import type { Size } from './a';\nexport function f(s: Size): number { return 1; }\n",
  }, 'main.kuv:1:15', 'the module a.kuv does not export Size'],
  'a name passed on by a dependency, in a folder, asked where it is passed on': [{
    'lib/a.kuv': 'export const x = 1;\n',
    'lib/b.kuv': "export { x, w } from './a';\n",
    'main.kuv': "import { x } from './lib/b';\nexport const v = x;\n",
  }, 'lib/b.kuv:1:13', 'the module lib/a.kuv does not export w'],
  'a name no module of an export * chain exports': [{
    'a.kuv': "export * from './b';\n",
    'b.kuv': "export * from './c';\nexport const y = 2;\n",
    'c.kuv': 'export const z = 3;\n',
    'main.kuv': "import { y, q } from './a';\nexport const v = y + q;\n",
  }, 'main.kuv:1:13', 'the module a.kuv does not export q'],
  'a name asked of a cycle of export *': [{
    'a.kuv': "export * from './b';\nexport const x = 1;\n",
    'b.kuv': "export * from './a';\nexport const y = 2;\n",
    'main.kuv': "import { x, y, q } from './b';\nexport const v = x + y + q;\n",
  }, 'main.kuv:1:16', 'the module b.kuv does not export q'],
  'a default export reached only through export *': [{
    'a.kuv': "export * from './b';\n",
    'b.kuv': 'export default 1;\nexport const y = 2;\n',
    'main.kuv': "import d from './a';\nexport const v = d;\n",
  }, 'main.kuv:1:8', 'the module a.kuv does not export default'],
  'a module of no exports at all': [{
    'a.kuv': 'console.log("loaded");\n',
    'main.kuv': "import { x } from './a';\nexport const v = x;\n",
  }, 'main.kuv:1:10', 'the module a.kuv does not export x'],
  // Passed on by name and never declared: the chain comes back to itself.
  'a module re-exporting a name from itself': [{
    'm.kuv': "export { x } from './m';\n",
    'main.kuv': "import { x } from './m';\nexport const v = x;\n",
  }, 'main.kuv:1:10', 'the module m.kuv has a circular re-export of x'],
  'two modules re-exporting one name from each other': [{
    'a.kuv': "export { x } from './b';\nexport const y = 1;\n",
    'b.kuv': "export { x as z, x } from './a';\n",
    'main.kuv': "import { y } from './a';\nimport { z } from './b';\nexport const v = y + z;\n",
  }, 'main.kuv:2:10', 'the module b.kuv has a circular re-export of z'],
};

// name: [files, the merged files in order]. The entry is main.kuv; every
// name asked is exported, or its module's exports are not all known.
const ASKED_AND_FOUND = {
  'types: an interface, a type alias, import type and an inline type import': [{
    'a.kuv': 'export interface Shape { w: number }\nexport type Size = number;\n'
      + 'export function area(s: Shape): Size { return s.w; }\n',
    'main.kuv': "import type { Shape } from './a';\nimport { type Size, area } from './a';\n"
      + 'export function f(s: Shape): Size { return area(s); }\n',
  }, ['a']],
  'names reached along a chain and a cycle of export *': [{
    'a.kuv': "export * from './b';\nexport const x = 1;\n",
    'b.kuv': "export * from './c';\nexport * from './a';\nexport const y = 2;\n",
    'c.kuv': 'export const z = 3;\n',
    'main.kuv': "import { x, y, z } from './b';\nexport const v = x + y + z;\n",
  }, ['b', 'c', 'a']],
  'renames passed on by export { a as b } from, and a default passed on by name': [{
    'a.kuv': 'export const x = 1;\nexport default 2;\n',
    'b.kuv': "export { x as renamed, default as two } from './a';\n",
    'main.kuv': "import { renamed, two } from './b';\nexport const v = renamed + two;\n",
  }, ['b', 'a']],
  'names a module passes on from a package, by name and by export * further along': [{
    'a.kuv': "export { KUVAndroid as Native } from 'io.brenlo.kuv';\nexport * from './b';\n",
    'b.kuv': "export * from 'io.brenlo.kuv';\n",
    'main.kuv': "import { Native, KUVIOS } from './a';\nconsole.log(Native, KUVIOS);\n",
  }, ['a', 'b']],
  "a JSON file's default and a module that assigns module.exports": [{
    'data.json': '{ "a": 1 }\n',
    'cjs.kuv': 'module.exports = { a: 1 };\n',
    'main.kuv': "import data from './data.json';\nimport { a } from './cjs';\nconsole.log(data, a);\n",
  }, ['data.json', 'cjs']],
  'a namespace import read by a member its module does not export': [{
    'a.kuv': 'export const x = 1;\n',
    'main.kuv': "import * as ns from './a';\nconsole.log(ns.x, ns.q);\n",
  }, ['a']],
};

for (const { name, bundle, extname } of TARGETS) {
  const project = scratchProjects(`kuv-imports-${extname}-`, extname);
  const printed = (dir, entry) =>
    fs.readFileSync(path.join(dir, 'out', entry.replace(/\.kuv$/, `.${extname}`)), 'utf8');

  test(`${name}: '.' and '..' name their folder's index file`, async () => {
    for (const [what, [files, entry, merged]] of Object.entries(DOT_SPECIFIERS)) {
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options(entry)));
      assert.deepEqual(json.deps, merged.map((file) => path.join(dir, 'src', file)), what);
      const code = printed(dir, entry);
      assert.doesNotMatch(code, /^import /m, `${what}\n${code}`);
      if (what.includes('effects')) {
        assert.match(code, /console\.log\("loaded"\)/, `${what}\n${code}`);
      } else {
        assert.match(code, /return "hi";/, `${what}\n${code}`);
      }
    }
  });

  test(`${name}: '.' without an index file fails to resolve, as './' does`, async () => {
    const { dir, options } = project({ 'main.kuv': "import { x } from '.';\nexport const v = x;\n" });
    const error = await rejection(bundle(options('main.kuv')));
    assert.equal(error.code, 'GenericFailure');
    assert.match(error.message, new RegExp(`failed to resolve \\. from ${path.join(dir, 'src', 'main.kuv')}`));
    assert.ok(!fs.existsSync(path.join(dir, 'out')));
  });

  test(`${name}: a name its bundled module does not export is refused where it is asked`, async () => {
    for (const [what, [files, where, said]] of Object.entries(MISSING)) {
      const { dir, options } = project(files);
      const error = await rejection(bundle(options('main.kuv')));
      assert.equal(error.code, 'GenericFailure', what);
      assert.equal(error.message, `${said} (${path.join(dir, 'src', where)})`, what);
      assert.deepEqual(filesUnder(dir), Object.keys(files).map((file) => `src/${file}`).sort(), what);
    }
  });

  test(`${name}: names exported, or asked of modules whose exports are not all known, are linked`, async () => {
    for (const [what, [files, merged]] of Object.entries(ASKED_AND_FOUND)) {
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options('main.kuv')));
      const deps = merged.map((file) => path.join(dir, 'src', file.includes('.') ? file : `${file}.kuv`));
      assert.deepEqual(json, { filename: `main.${extname}`, deps }, what);
    }
  });
}
