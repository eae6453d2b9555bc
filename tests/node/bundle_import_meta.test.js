'use strict';
// `import.meta` in bundles: every module reads its own, a constant that
// holds the module's path as `url` and, for `main`, false in a dependency
// while the entry still asks the host.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const FILES = {
  'main.kuv': "import { located } from './lib/located';\nconsole.log(import.meta.url);\n"
    + 'console.log(located(), import.meta.main);\n',
  'lib/located.kuv': "console.log(import.meta.url);\nexport function located(): string {\n"
    + '  return import.meta.url + (import.meta.main ? "!" : "");\n}\n',
};

// The bundle printed for sources under `src`, per target.
const EXPECTED = {
  kt: (src) => `val importMeta = object : KUVJSONObject() {
    var url = "${src}/lib/located.kuv"
    var main = false
};
val runBlock1 = run {
    console.log(importMeta.url);
}
fun located(): String {
    return importMeta.url + (if (importMeta.main) "!" else "");
}
val importMeta1 = object : KUVJSONObject() {
    var url = "${src}/main.kuv"
    var main = import.meta.main
};
val runBlock2 = run {
    console.log(importMeta1.url);
    console.log(located(), importMeta1.main);
}
`,
  swift: (src) => `var importMeta = KUVJSONObject([
    "url": "${src}/lib/located.kuv",
    "main": false
]);
console.log(importMeta.url);
func located() -> String {
    return importMeta.url + (importMeta.main ? "!" : "");
}
var importMeta1 = KUVJSONObject([
    "url": "${src}/main.kuv",
    "main": import.meta.main
]);
console.log(importMeta1.url);
console.log(located(), importMeta1.main);
`,
};

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt' },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift' },
];

for (const { name, bundle, extname } of TARGETS) {
  const project = scratchProjects(`kuv-meta-${extname}-`, extname);

  test(`${name}: each module's import.meta is its own`, async () => {
    const { dir, options } = project(FILES);
    const src = path.join(dir, 'src');
    const json = JSON.parse(await bundle(options('main.kuv')));
    assert.deepEqual(json, { filename: `main.${extname}`, deps: [path.join(src, 'lib', 'located.kuv')] });
    const code = fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');
    assert.equal(code, EXPECTED[extname](src));
  });

  test(`${name}: a module without import.meta gets no constant`, async () => {
    const { dir, options } = project({
      'main.kuv': "import { v } from './v';\nconsole.log(v);\n",
      'v.kuv': 'export const v = 1;\n',
    });
    await bundle(options('main.kuv'));
    const code = fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');
    assert.ok(!code.includes('importMeta'), code);
  });
}
