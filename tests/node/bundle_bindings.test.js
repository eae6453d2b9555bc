'use strict';
// Bundles keep every name on the binding it names: a class used above its
// declaration is the class declared below, and a name in type position is
// renamed with its binding when another module's name of the same text
// forces a number, whatever import form brought it in.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, extname: 'kt', iface: 'interface', fn: 'fun' },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, extname: 'swift', iface: 'protocol', fn: 'func' },
];

const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Classes constructed by code resolved before their declaration.
const DECLARED_LATER = {
  'a function above a class of its module': {
    files: {
      'main.kuv': "import { area } from './shapes.kuv'\n"
        + 'export function twice(): number { return area() * 2 }\n',
      'shapes.kuv': 'export function area(): number {\n  return new Square().area() }\n'
        + 'class Square { area(): number { return 4 } }\n',
    },
    classes: ['Square'],
  },
  'a method returning a class exported below it': {
    files: {
      'main.kuv': 'export class A { m(): B { return new B() } }\nexport class B {}\n',
    },
    classes: ['A', 'B'],
  },
};

for (const { name, bundle, extname, fn } of TARGETS) {
  const project = scratchProjects(`kuv-bindings-${extname}-`, extname);

  test(`${name}: a class used above its declaration is kept under its own name`, async () => {
    for (const [what, { files, classes }] of Object.entries(DECLARED_LATER)) {
      const { dir, options } = project(files);
      await bundle(options('main.kuv'));
      const code = fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');
      for (const cls of classes) {
        assert.match(code, new RegExp(`\\bclass ${cls} \\{`), `${what}: class ${cls}\n${code}`);
        assert.doesNotMatch(code, new RegExp(`\\b${cls}\\d+\\b`), `${what}: ${cls} renamed\n${code}`);
      }
      // Whatever is constructed is declared.
      for (const [, called] of code.matchAll(/\b([A-Z]\w*)\(\)/g)) {
        assert.match(code, new RegExp(`\\bclass ${called} \\{`), `${what}: ${called}()\n${code}`);
      }
      if (classes.includes('B')) {
        assert.match(code, new RegExp(`${fn} m\\(\\)(: | -> )B \\{\\n\\s+return B\\(\\);`), code);
      }
    }
  });
}

// How the entry comes by the interface `Api` and the value `defaultApi` of
// api.kuv: the import lines, and the name the type positions use.
const IMPORT_FORMS = {
  'import': ["import { Api, Base, defaultApi } from './api.kuv'", 'Api'],
  'import type': ["import type { Api, defaultApi } from './api.kuv'\n"
    + "import { Base } from './api.kuv'", 'Api'],
  'import { type X }': ["import { type Api, Base, type defaultApi } from './api.kuv'", 'Api'],
  'import type under another name': ["import type { Api as Port, defaultApi } from './api.kuv'\n"
    + "import { Base } from './api.kuv'", 'Port'],
  'declared in the module': [null, 'Api'],
};

const API = "export interface Api { run(): void }\nexport const defaultApi: string[] = ['api']\n"
  + 'export class Base { base(): number { return 1 } }\n';

// A module of its own `Api` and `defaultApi`, reached first, so that the
// entry's ones are the ones given a number.
const OTHER = 'interface Api { other: number }\nconst defaultApi: number[] = [2]\n'
  + 'export function otherMake(): number { const a: Api = { other: 1 }; return a.other + defaultApi[0] }\n';

const entry = (imports, T) => `import { otherMake } from './other.kuv'
${imports}
export class Impl implements ${T} { run(): void {} }
export class Derived extends Base implements ${T} { run(): void {} }
export interface Sub extends ${T} { more(): void }
export function make(a: ${T}): ${T} { const x: ${T} = a; return x }
export function list(): Array<${T}> { return [] }
export function isApi(x: any): x is ${T} { return true }
export function pick(f: ${T}['run']): void {}
export function same(v: typeof defaultApi): void {}
export function id<T>(v: T): T { return v }
export function call(a: ${T}): ${T} { return id<${T}>(a) }
export function conv(a: any): ${T} { return a as ${T} }
export function gen<T extends ${T}>(v: T): T { return v }
export interface Dict { [k: string]: ${T} }
export class Holder { api: ${T} | null = null }
export function n(): number { return otherMake() }
`;

// Each type position as printed, given the interface's printed name `N` and
// the value's `D` (both escaped).
const POSITIONS = {
  'implements': (N) => `class Impl : ${N} \\{`,
  'extends and implements': (N) => `class Derived : Base, ${N} \\{`,
  'interface extends': (N) => `Sub extends ${N} \\{`,
  'parameter and return annotations': (N) => `make\\((_ )?a: ${N}\\)(: | -> )${N} \\{`,
  'local annotation': (N) => `(val|var) x: ${N} = a;`,
  'type argument of a type': (N) => `list\\(\\)(: | -> )(MutableList|Array)<${N}>`,
  'type argument of a call': (N) => `id<${N}>\\(a\\)`,
  'type predicate': (N) => `x is ${N} \\{`,
  'indexed type': (N) => `${N}\\["run"\\]`,
  'typeof': (N, D) => `typeof ${D}\\)`,
  'as': (N) => `a as!? ${N};`,
  'constraint': (N) => `<T : ${N}>`,
  'index signature': (N) => `\\[(_ )?k: String\\]: ${N};`,
  'class property': (N) => `api: ${N}\\? = (null|nil)`,
};

for (const { name, bundle, extname, iface, fn } of TARGETS) {
  const project = scratchProjects(`kuv-type-names-${extname}-`, extname);

  test(`${name}: every type position follows its binding through the bundle's renaming`, async () => {
    for (const [form, [imports, T]] of Object.entries(IMPORT_FORMS)) {
      const main = entry(imports ?? API, T);
      const { dir, options } = project({ 'main.kuv': main, 'api.kuv': API, 'other.kuv': OTHER });
      await bundle(options('main.kuv'));
      const code = fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');
      const declared = (re) => {
        const found = code.match(re);
        assert.ok(found, `${form}: ${re}\n${code}`);
        return found[1];
      };
      const ours = declared(new RegExp(`${iface} (\\w+) \\{\\n\\s+${fn} run\\(`));
      const theirs = declared(new RegExp(`${iface} (\\w+) \\{\\n\\s+var other`));
      const value = declared(/(?:val|var) (defaultApi\d*): (?:MutableList<String>|\[String\])/);
      const otherValue = declared(/(?:val|var) (defaultApi\d*): (?:MutableList<Number>|\[NSNumber\])/);
      assert.notEqual(ours, theirs, `${form}: the interfaces clash\n${code}`);
      assert.notEqual(value, otherValue, `${form}: the values clash\n${code}`);
      for (const [position, printed] of Object.entries(POSITIONS)) {
        const re = new RegExp(printed(escape(ours), escape(value)));
        assert.match(code, re, `${form}, ${position}: names ${ours}\n${code}`);
      }
      assert.doesNotMatch(code, /\bPort\b/, `${form}\n${code}`);
    }
  });
}
