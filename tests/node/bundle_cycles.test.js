'use strict';
// Modules that import each other are put together statement by statement:
// each statement after the declarations it needs when it runs, each
// module's statements in their written order, in both targets.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

// name: [files, Kotlin, Swift]
const CYCLES = {
  // The module the entry imports runs first, as it does when the modules are
  // loaded one by one: its log and `total` come before the entry's logs, and
  // `base`, which `total` calls, is declared ahead of `total`.
  'two modules': [{
    'main.kuv': "import { total, describe } from './counter';\n"
      + 'export function base(): number {\n  return 10;\n}\n'
      + "console.log('main', total);\nconsole.log(describe());\n",
    'counter.kuv': "import { base } from './main';\nconsole.log('counter');\n"
      + 'export const total = base() + 1;\n'
      + "export function describe(): string {\n  return 'total ' + total;\n}\n",
  }, `val runBlock1 = run {
    console.log("counter");
}
fun base(): Number {
    return 10;
}
val total = base() + 1;
fun describe(): String {
    return "total " + total;
}
val runBlock2 = run {
    console.log("main", total);
    console.log(describe());
}
`, `console.log("counter");
func base() -> NSNumber {
    return 10;
}
var total = base() + 1;
func describe() -> String {
    return "total " + total;
}
console.log("main", total);
console.log(describe());
`],
  // main -> b -> c -> main: `c` needs main's `m`, `b` needs `c`, and both
  // logs need `b`.
  'three modules in a ring': [{
    'main.kuv': "import { b } from './b';\nexport const m = 1;\nconsole.log('main', b);\n",
    'b.kuv': "import { c } from './c';\nexport const b = c + 1;\nconsole.log('b', b);\n",
    'c.kuv': "import { m } from './main';\nconsole.log('c');\nexport const c = m + 1;\n",
  }, `val runBlock1 = run {
    console.log("c");
}
val m = 1;
val c = 1 + 1;
val b = c + 1;
val runBlock2 = run {
    console.log("b", b);
    console.log("main", b);
}
`, `console.log("c");
var m = 1;
var c = m + 1;
var b = c + 1;
console.log("b", b);
console.log("main", b);
`],
  // `first` calls `wrap`, which reads `greeting`: they keep their written
  // order although the entry's `main`, which reads `first`, is called back
  // by `again` across the cycle.
  'a constant set by a call into its own module': [{
    'main.kuv': "import { first } from './core';\n"
      + 'export function main(): string {\n  return first;\n}\n',
    'core.kuv': "import { main } from './main';\n"
      + 'export function again(): string {\n  return main();\n}\n'
      + 'const greeting: string = "hi";\n'
      + 'function wrap(): string {\n  return greeting + "!";\n}\n'
      + 'export const first: string = wrap();\n',
  }, `val greeting: String = "hi";
fun wrap(): String {
    return greeting + "!";
}
val first: String = wrap();
fun main(): String {
    return first;
}
`, `var greeting: String = "hi";
func wrap() -> String {
    return greeting + "!";
}
var first: String = wrap();
func main() -> String {
    return first;
}
`],
  // A module's constant set by calling another module's function runs
  // after what that function reads there, though the two modules import
  // each other's modules in a ring.
  'a constant set by a call into a module of the ring': [{
    'main.kuv': "import { greet as first } from './parts';\nimport { limit as again } from './model';\n"
      + "export function main(): string {\n  return '' + first + again(1);\n}\n",
    'parts.kuv': "import { limit as count } from './model';\nconst greet: number = count(19);\n"
      + 'export { greet };\n',
    'model.kuv': "import { main } from './main';\n"
      + 'export function limit(n: number): number {\n  return twice + n;\n}\n'
      + 'export const twice: number = 5;\n',
  }, `fun limit(n: Number): Number {
    return twice + n;
}
val twice: Number = 5;
val greet: Number = limit(19);
fun main(): String {
    return "" + greet + limit(1);
}
`, `func limit(_ n: NSNumber) -> NSNumber {
    return twice + n;
}
var twice: NSNumber = 5;
var greet: NSNumber = limit(19);
func main() -> String {
    return "" + greet + limit(1);
}
`],
  // `export { … } from` runs nothing where it is written: the class after
  // it does not wait, through its module's order, for what the re-exported
  // module computes.
  'a re-export above a class that a constant of the ring builds': [{
    'main.kuv': "import { greet } from './parts';\nimport limit from './model';\n"
      + "export function main(): string {\n  return '' + greet + limit(1);\n}\n",
    'parts.kuv': "import count from './model';\nconst greet: number = count(19);\n"
      + 'export default class Store {\n  v: number = 1;\n  calc(): number {\n    return greet;\n  }\n}\n'
      + 'export { greet };\n',
    'util.kuv': "export { default as Square } from './parts';\n"
      + 'export class Entry {\n  v: number = 1;\n  scale(): number {\n    return -1;\n  }\n}\n',
    'model.kuv': "import { main } from './main';\nimport { Entry as Box } from './util';\n"
      + 'export default function limit(n: number): number {\n  return twice + n;\n}\n'
      + 'export const twice: number = new Box(18).scale();\n',
  }, `open class Entry {
    open var v: Number = 1;
    open fun scale(): Number {
        return -1;
    }
}
fun limit(n: Number): Number {
    return twice + n;
}
val twice: Number = Entry(18).scale();
val greet: Number = limit(19);
fun main(): String {
    return "" + greet + limit(1);
}
`, `class Entry {
    var v: NSNumber = 1;
    func scale() -> NSNumber {
        return -1;
    }
}
func limit(_ n: NSNumber) -> NSNumber {
    return twice + n;
}
var twice: NSNumber = Entry(18).scale();
var greet: NSNumber = limit(19);
func main() -> String {
    return "" + greet + limit(1);
}
`],
  // A module that imports the entry as a namespace makes the entry build
  // its namespace object; the entry's exports stay the bundle's own.
  'a namespace of the entry': [{
    'main.kuv': "import { render } from './index';\n"
      + "export function main(): string {\n  return '' + render(1);\n}\n"
      + 'export const k: number = 2;\n',
    'index.kuv': "import * as entry from './main';\n"
      + 'export function render(n: number): number {\n  return n;\n}\n'
      + 'export function unused(): any {\n  return entry;\n}\n',
  }, `fun render(n: Number): Number {
    return n;
}
fun main(): String {
    return "" + render(1);
}
val k: Number = 2;
`, `func render(_ n: NSNumber) -> NSNumber {
    return n;
}
func main() -> String {
    return "" + render(1);
}
var k: NSNumber = 2;
`],
};

// Two modules of one cycle each call a shared counter as they load, so the
// order in which they run shows in the values. They run in the order the
// program's import declarations ask for them, depth first, a module already
// on the way skipped; an import of types only, or of bindings no value
// reads, asks for nothing. name: [files, the order of the counter calls]
const COUNTER = "let hits: number = 0;\n"
  + 'export function count(): number {\n  hits = hits + 1;\n  return hits;\n}\n';
const RUN_ORDER = {
  'the module asked for first runs last when it asks for the other': [{
    'main.kuv': "import { a } from './a';\nimport { b } from './b';\nconsole.log(a, b);\n",
    'counter.kuv': COUNTER,
    'a.kuv': "import { count } from './counter';\nimport { readA, b } from './b';\n"
      + 'export const a: number = count();\n'
      + 'export function readB(): number {\n  return b + readA();\n}\n',
    'b.kuv': "import { count } from './counter';\nimport { readB, a } from './a';\n"
      + 'export const b: number = count();\n'
      + 'export function readA(): number {\n  return a + readB();\n}\n',
  }, ['b', 'a']],
  'an import of a type asks for nothing': [{
    'main.kuv': "import { a } from './a';\nimport { b } from './b';\nconsole.log(a, b);\n",
    'counter.kuv': COUNTER,
    'a.kuv': "import { count } from './counter';\nimport { Shape } from './b';\n"
      + 'export const a: number = count();\n'
      + 'export function area(s: Shape): number {\n  return s.size;\n}\n',
    'b.kuv': "import { count } from './counter';\nimport { area } from './a';\n"
      + 'export interface Shape {\n  size: number;\n}\n'
      + 'export const b: number = count();\n'
      + 'export function measure(): number {\n  return area({ size: 2 });\n}\n',
  }, ['a', 'b']],
  'an import read only in code that never runs still asks': [{
    'main.kuv': "import { a } from './a';\nimport { b } from './b';\nconsole.log(a, b);\n",
    'counter.kuv': COUNTER,
    'a.kuv': "import { count } from './counter';\nimport { readA } from './b';\n"
      + 'export const a: number = count();\n'
      + 'export function never(): number {\n  if (false) {\n    return readA();\n  }\n  return 0;\n}\n',
    'b.kuv': "import { count } from './counter';\nimport { a } from './a';\n"
      + 'export const b: number = count();\n'
      + 'export function readA(): number {\n  return a;\n}\n',
  }, ['b', 'a']],
  // Reached only through an import of a type, a module is bundled for its
  // types, and its code does not run.
  'a module only a type is taken from never runs': [{
    'main.kuv': "import { a } from './a';\nconsole.log(a);\n",
    'counter.kuv': COUNTER,
    'a.kuv': "import { count } from './counter';\nimport type { Shape } from './shape';\n"
      + 'export const a: number = count();\n'
      + 'export function area(s: Shape): number {\n  return s.size;\n}\n',
    'shape.kuv': "import { count } from './counter';\n"
      + 'export interface Shape {\n  size: number;\n}\n'
      + 'export const shape: number = count();\n'
      + 'console.log(count());\n',
  }, ['a']],
};

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt', index: 1 },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift', index: 2 },
];

for (const { name, bundle, extname, index } of TARGETS) {
  const project = scratchProjects(`kuv-cycles-${extname}-`, extname);

  test(`${name}: modules of a cycle run in the order the program loads them`, async () => {
    for (const [what, [files, order]] of Object.entries(RUN_ORDER)) {
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options('main.kuv')));
      const code = fs.readFileSync(path.join(dir, 'out', json.filename), 'utf8');
      const calls = [...code.matchAll(/^(?:val|var) (\w+)(?:: \w+)? = count\(\);$/gm)];
      assert.deepEqual(calls.map((m) => m[1]), order, `${what}\n${code}`);
    }
  });

  test(`${name}: modules importing each other are ordered statement by statement`, async () => {
    for (const [what, cycle] of Object.entries(CYCLES)) {
      const [files, expected] = [cycle[0], cycle[index]];
      const { dir, options } = project(files);
      const json = JSON.parse(await bundle(options('main.kuv')));
      assert.equal(json.filename, `main.${extname}`, what);
      const code = fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');
      assert.equal(code, expected, what);
    }
  });
}
