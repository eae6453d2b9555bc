'use strict';
// Modules used as namespace objects: a namespace passed as a value makes its
// module build the object after its statements (`const mod = function () {
// ...; return { ... }; }()`), awaited when the module awaits at its top
// level; a namespace only read by name needs no object at all.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

// name: [files, Kotlin, Swift]
const NAMESPACES = {
  'a namespace passed to a function': [{
    'main.kuv': "import * as m from './m';\nfunction f(ns: any) {\n  console.log(ns);\n}\nf(m);\n",
    'm.kuv': "export function a() {\n  console.log('a');\n}\nexport const b = 2;\n",
  }, 'KOTLIN_F', 'SWIFT_F'],
  'a namespace only read by name builds no object': [{
    'main.kuv': "import * as m from './m';\nm.a();\n",
    'm.kuv': "export function a() {\n  console.log('a');\n}\nexport const b = 2;\n",
  }, 'KOTLIN_BY_NAME', 'SWIFT_BY_NAME'],
  'a namespace whose module awaits at its top level': [{
    'main.kuv': "import * as m from './m';\nconsole.log(m);\n",
    'm.kuv': 'async function load(): Promise<number> {\n  return 1;\n}\nexport const v = await load();\n',
  }, 'KOTLIN_AWAIT', 'SWIFT_AWAIT'],
};

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt', index: 1 },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift', index: 2 },
];

for (const { name, bundle, extname, index } of TARGETS) {
  const project = scratchProjects(`kuv-namespace-${extname}-`, extname);
  const printed = (dir) => fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');

  test(`${name}: namespace objects`, async () => {
    for (const [what, linked] of Object.entries(NAMESPACES)) {
      const [files, expected] = [linked[0], linked[index]];
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options('main.kuv')));
      assert.deepEqual(json, { filename: `main.${extname}`, deps: [path.join(dir, 'src', 'm.kuv')] },
        what);
      assert.equal(printed(dir), expected, what);
    }
  });
}
