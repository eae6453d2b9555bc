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
  // Names a wrapped module passes on with `export *` join its object after
  // its own.
  'a wrapped module passing names on with export *': [{
    'main.kuv': "import * as w from './w';\nlog(w);\n",
    'w.kuv': "export * from './c';\nexport let own = 1;\n",
    'c.kuv': 'export let passed = 2;\nexport function twice(): number {\n  return passed * 2;\n}\n',
  }, `var passed = 2;
fun twice(): Number {
    return passed * 2;
}
var own = 1;
val mod = object : KUVJSONObject() {
    var own = own
    var passed = passed
    var twice = twice
};
val runBlock1 = run {
    log(mod);
}
`, `var passed = 2;
func twice() -> NSNumber {
    return passed * 2;
}
var own = 1;
var mod = KUVJSONObject([
    "own": own,
    "passed": passed,
    "twice": twice
]);
log(mod);
`],
  'a namespace passed to a function': [{
    'main.kuv': "import * as m from './m';\nfunction f(ns: any) {\n  console.log(ns);\n}\nf(m);\n",
    'm.kuv': "export function a() {\n  console.log('a');\n}\nexport const b = 2;\n",
  }, `fun a() {
    console.log("a");
}
val mod = object : KUVJSONObject() {
    var a = a
    var b = 2
};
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
var mod = KUVJSONObject([
    "a": a,
    "b": b
]);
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
val runBlock1 = run {
    a();
}
`, `func a() {
    console.log("a");
}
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
  // A namespace read only where a constant branch is dropped goes with it:
  // no object is built, also once a constant's value stands in it.
  'a namespace read only in removed code': [{
    'main.kuv': "import * as util from './model';\nexport function build(): string {\n"
      + "  if (true) { return 'b'; }\n  return util.name() + util.size;\n}\n"
      + "export function other(): any {\n  return false ? util : 'c';\n}\n",
    'model.kuv': "export function name(): string { return 'm'; }\nexport const size: number = 3;\n",
  }, `fun build(): String {
    return "b";
}
fun other(): Any {
    return "c";
}
`, `func build() -> String {
    return "b";
}
func other() -> Any {
    return "c";
}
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
      const deps = Object.keys(files).filter((file) => file !== 'main.kuv')
        .map((file) => path.join(dir, 'src', file));
      assert.deepEqual(json, { filename: `main.${extname}`, deps }, what);
      assert.equal(printed(dir), expected, what);
    }
  });
}
