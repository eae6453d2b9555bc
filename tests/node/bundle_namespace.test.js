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
  }, `fun a() {
    console.log("a");
}
val b = 2;
val mod = (fun() {
    return object : KUVJSONObject() {
        var a = a
        var b = b
    };
}
)();
fun f(ns: Any) {
    console.log(ns);
}
val runBlock1 = run {
    f(mod);
}
`, `func a() {
    console.log("a");
}
var b = 2;
var mod = (func() {
    return KUVJSONObject([
        "a": a,
        "b": b
    ]);
}
)();
func f(_ ns: Any) {
    console.log(ns);
}
f(mod);
`],
  'a namespace only read by name builds no object': [{
    'main.kuv': "import * as m from './m';\nm.a();\n",
    'm.kuv': "export function a() {\n  console.log('a');\n}\nexport const b = 2;\n",
  }, `fun a() {
    console.log("a");
}
val b = 2;
val runBlock1 = run {
    a();
}
`, `func a() {
    console.log("a");
}
var b = 2;
a();
`],
  'a namespace whose module awaits at its top level': [{
    'main.kuv': "import * as m from './m';\nconsole.log(m);\n",
    'm.kuv': 'async function load(): Promise<number> {\n  return 1;\n}\nexport const v = await load();\n',
  }, `suspend fun load(): Deferred<Number> = CoroutineScope(Dispatchers.Default).async {
    return@async 1;
}
val v = load().await();
val mod = (suspend fun() = CoroutineScope(Dispatchers.Default).async {
    return@async object : KUVJSONObject() {
        var v = v
    };
}
)().await();
val runBlock1 = run {
    console.log(mod);
}
`, `@available(iOS 13.0.0, *)
func load() async -> NSNumber {
    return 1;
}
var v = await load();
var mod = await (func() async {
    return KUVJSONObject([
        "v": v
    ]);
}
)();
console.log(mod);
`],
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
