'use strict';
// Bundles whose modules pass names on with `export *`: chains up to the
// entry, modules re-exporting each other, one module re-exported by two,
// an entry re-exporting two modules, and names a chain takes from a
// package, imported from it.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, rejection, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

// name: [files, the merged files in order, Kotlin, Swift]
const LINKED = {
  'a chain entry -> a -> b': [{
    'main.kuv': "import { x } from './a';\nconsole.log(x);\nexport * from './a';\n",
    'a.kuv': "export * from './b';\n",
    'b.kuv': 'export const x = 1;\n',
  }, ['a', 'b'], `val x = 1;
val runBlock1 = run {
    console.log(1);
}
`, `var x = 1;
console.log(x);
`],
  'two modules re-exporting each other': [{
    'main.kuv': "import { x, y } from './a';\nconsole.log(x, y);\n",
    'a.kuv': "export * from './b';\nexport const x = 1;\n",
    'b.kuv': "export * from './a';\nexport const y = 2;\n",
  }, ['a', 'b'], `val runBlock1 = run {
    console.log(1, 2);
}
`, `var y = 2;
var x = 1;
console.log(x, y);
`],
  'three modules re-exporting each other in a ring': [{
    'main.kuv': "import { x, y, z } from './a';\nconsole.log(x, y, z);\n",
    'a.kuv': "export * from './b';\nexport const x = 1;\n",
    'b.kuv': "export * from './c';\nexport const y = 2;\n",
    'c.kuv': "export * from './a';\nexport const z = 3;\n",
  }, ['a', 'b', 'c'], `val runBlock1 = run {
    console.log(1, 2, 3);
}
`, `var z = 3;
var y = 2;
var x = 1;
console.log(x, y, z);
`],
  'one module re-exported by two, a name taken through each': [{
    'main.kuv': "import { x } from './a';\nimport { y } from './b';\nconsole.log(x, y);\n",
    'a.kuv': "export * from './base';\n",
    'b.kuv': "export * from './base';\n",
    'base.kuv': 'export const x = 1, y = 2;\n',
  }, ['a', 'base', 'b'], `val runBlock1 = run {
    console.log(1, 2);
}
`, `var x = 1;
var y = 2;
console.log(x, y);
`],
  // Both export `shared`: the entry's export context declares it once, and
  // each module keeps its own binding under a name of its own.
  'an entry re-exporting two modules': [{
    'main.kuv': "export * from './a';\nexport * from './b';\n",
    'a.kuv': 'export const x = 1, shared = 2;\n',
    'b.kuv': 'export const y = 3, shared = 4;\n',
  }, ['a', 'b'], `val x = 1;
val shared = 2;
val y = 3;
val shared1 = 4;
`, `var x = 1;
var shared = 2;
var y = 3;
var shared1 = 4;
`],
  'a name a dependency passes on from a package': [{
    'main.kuv': "import { KUVAndroid, v } from './dep';\nconsole.log(KUVAndroid, v);\n",
    'dep.kuv': "export * from 'io.brenlo.kuv';\nexport const v = 1;\n",
  }, ['dep'], `import io.brenlo.kuv.KUVAndroid;
val runBlock1 = run {
    console.log(KUVAndroid, 1);
}
`, `import io.brenlo.kuv;
var v = 1;
console.log(KUVAndroid, v);
`],
  'a module\'s own export beside a package it passes on': [{
    'main.kuv': "import { b } from './a';\nlog(b);\n",
    'a.kuv': "export * from 'io.brenlo.kuv';\nexport const b = 1;\n",
  }, ['a'], `val runBlock1 = run {
    log(1);
}
`, `var b = 1;
log(b);
`],
  'a dependency passing on another': [{
    'main.kuv': "import { b } from './a';\nlog(b);\n",
    'a.kuv': "export * from './b';\n",
    'b.kuv': 'export const b = 1;\n',
  }, ['a', 'b'], `val runBlock1 = run {
    log(1);
}
`, `var b = 1;
log(b);
`],
};

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt', index: 2 },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift', index: 3 },
];

for (const { name, bundle, extname, index } of TARGETS) {
  const project = scratchProjects(`kuv-reexport-${extname}-`, extname);
  const printed = (dir) => fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');

  test(`${name}: names passed on with export * are linked`, async () => {
    for (const [what, linked] of Object.entries(LINKED)) {
      const [files, merged, expected] = [linked[0], linked[1], linked[index]];
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options('main.kuv')));
      const deps = merged.map((file) => path.join(dir, 'src', `${file}.kuv`));
      assert.deepEqual(json, { filename: `main.${extname}`, deps }, what);
      assert.equal(printed(dir), expected, what);
    }
  });

  test(`${name}: a name a chain could take from two packages is refused`, async () => {
    const { dir, options } = project({
      'main.kuv': "import { KUVAndroid } from './dep';\nconsole.log(KUVAndroid);\n",
      'dep.kuv': "export * from 'io.brenlo.kuv';\nexport * from './ui';\n",
      'ui.kuv': "export * from 'io.brenlo.ui';\n",
    });
    const error = await rejection(bundle(options('main.kuv')));
    assert.equal(error.message, 'ambiguous re-export: KUVAndroid of '
      + `${path.join(dir, 'src', 'dep.kuv')} may come from any of the packages io.brenlo.kuv, io.brenlo.ui`);
    assert.ok(!fs.existsSync(path.join(dir, 'out')));
  });
}
