'use strict';
// A bare name read in a class body means the binding the source declares,
// never a member of the class: Kotlin and Swift would bind it to the member
// of the same text, one the class inherits as well as its own. The outer binding is renamed where it may be (single
// files and bundles alike), and a request whose binding's text cannot
// change is refused with the place of the read.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, rejection, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const TARGETS = [
  { target: 'Kotlin', extname: 'kt', fn: 'fun', val: 'val', ret: ':', self: 'this' },
  { target: 'Swift', extname: 'swift', fn: 'func', val: 'var', ret: ' ->', self: 'self' },
];

const LABEL = [
  'function label(): string { return "top"; }',
  'class Item { label(): string { return "member"; } text(): string { return label(); } }',
  'export function main(): string { return new Item().text(); }',
  '',
].join('\n');

// A chain of classes C0 .. C<depth>, each extending the one before; `member(i)` is the body of C<i>
// before its own members, `last` C<depth>'s. A class `Side` extends C<depth / 2> beside the next one
// in the chain, declared before it, holding `side`: a member of a class the bottom one does not extend.
function deepChain(depth, member, side, last) {
  const lines = [];
  for (let i = 0; i <= depth; i++) {
    if (i === depth / 2 + 1) lines.push(`class Side extends C${depth / 2} { ${side} }`);
    lines.push(`class C${i}${i > 0 ? ` extends C${i - 1}` : ''} { ${member(i)} ${i === depth ? last : ''} }`);
  }
  return lines.join('\n');
}

// A function read 500 classes below a method of its text, whose first numbered form a class 300
// classes below that holds; `side` is the body of the class beside the chain.
function deepLabel(side) {
  return [
    'function label(): string { return "top"; }',
    deepChain(500, (i) => ({ 0: 'label(): string { return "root"; }', 200: 'label1: string = "x";' })[i] ?? '',
      side, 'text(): string { return label(); }'),
    'export function main(): string { return new C500().text() + new Side().other(); }',
    '',
  ].join('\n');
}

// One module: name: [source, lines each target prints, in this order;
// lines it must not print]. Single files and bundles print these alike.
const ONE_MODULE = {
  'a function called by the name of a method': [LABEL, (t) => [
    `${t.fn} label1()${t.ret}`, `${t.fn} label()${t.ret}`, 'return label1();',
  ], ['return label();']],
  'a shorthand property, a member read through this, a local and a property initializer': [[
    'function label(): string { return "top"; }',
    'class Item {',
    '  label(): string { return "member"; }',
    '  make = (): string => label();',
    '  own(): string { const label = "local"; return label; }',
    '  obj(): any { return { label }; }',
    '  both(): string { return label() + this.label(); }',
    '}',
    'export function main(): string { return new Item().both() + new Item().own(); }',
    '',
  ].join('\n'), (t) => [
    `${t.fn} label1()${t.ret}`, 'return label1();', 'return label;', 'label1', `return label1() + ${t.self}.label();`,
  ], ['return label();']],
  'a constant read in a nested class and in a constructor, around a parameter property': [[
    'const title: string = "t";',
    'class Box {',
    '  constructor(public title: string) { console.log(title); }',
    '  show(): string {',
    '    class Inner { title(): string { return "x"; } get(): string { return title; } }',
    '    return new Inner().get() + this.title;',
    '  }',
    '}',
    'export function main(): string { return new Box("a").show(); }',
    '',
  ].join('\n'), (t) => [`${t.val} title1`, 'console.log(title);', 'return title1;'], ['return title;']],
  'a constant read in a subclass whose superclass holds a field of its text': [[
    'const title: string = "top";',
    'class Base { title: string = "field"; }',
    'class Item extends Base {',
    '  constructor() { super(); }',
    '  text(): string { return title; }',
    '}',
    'export function main(): string { return new Item().text(); }',
    '',
  ].join('\n'), (t) => [`${t.val} title1`, 'return title1;'], ['return title;']],
  'a function called by the name of a method two superclasses up': [[
    'function label(): string { return "top"; }',
    'class Root { label(): string { return "root"; } }',
    'class Base extends Root { other(): string { return "b"; } }',
    'class Item extends Base { text(): string { return label(); } }',
    'export function main(): string { return new Item().text(); }',
    '',
  ].join('\n'), (t) => [`${t.fn} label1()${t.ret}`, `${t.fn} label()${t.ret}`, 'return label1();'],
  ['return label();']],
  'a numbered form an inherited member holds is passed over': [[
    'const title: string = "top";',
    'class Base { title1: string = "field"; }',
    'class Item extends Base { title(): string { return "own"; } text(): string { return title; } }',
    'export function main(): string { return new Item().text(); }',
    '',
  ].join('\n'), (t) => [`${t.val} title2`, 'return title2;'], ['return title;', 'return title1;']],
  'a function called by the name of a method 500 superclasses up, its numbered form 300 up passed over': [
    deepLabel('other(): string { return "side"; }'), (t) => [`${t.fn} label2()${t.ret}`, 'return label2();'],
    ['return label();', 'return label1();']],
  'a numbered form taken already is passed over': [[
    'let label1 = 0;',
    'function label(): string { return "top"; }',
    'class Item { label(): string { return "m"; } label2 = 1; text(): string { return label() + label1; } }',
    'export function main(): string { return new Item().text(); }',
    '',
  ].join('\n'), (t) => [`${t.fn} label3()${t.ret}`, 'return label3() + label1;'], ['return label();']],
};

// Lines in order, and none of the absent ones.
function assertPrints(what, code, present, absent) {
  let from = 0;
  for (const line of present) {
    const at = code.indexOf(line, from);
    assert.ok(at >= 0, `${what}: ${JSON.stringify(line)} after offset ${from} in\n${code}`);
    from = at + line.length;
  }
  for (const line of absent) assert.ok(!code.includes(line), `${what}: ${JSON.stringify(line)} in\n${code}`);
}

for (const t of TARGETS) {
  const single = kuv[`to${t.target}`];
  const bundle = kuv[`bundle${t.target}`];
  const project = scratchProjects(`kuv-member-reads-${t.extname}-`, t.extname);
  const printed = (dir, name) => fs.readFileSync(path.join(dir, 'out', name), 'utf8');

  test(`to${t.target} and bundle${t.target}: an outer binding read in a class body is renamed off the member names`, async () => {
    for (const [what, [source, present, absent]] of Object.entries(ONE_MODULE)) {
      const { dir, options } = project({ 'main.kuv': source });
      await single(options('main.kuv'));
      assertPrints(`single file, ${what}`, printed(dir, `main.${t.extname}`), present(t), absent);
      const { dir: bundled, options: bundleOptions } = project({ 'main.kuv': source });
      await bundle(bundleOptions('main.kuv'));
      assertPrints(`bundle, ${what}`, printed(bundled, `main.${t.extname}`), present(t), absent);
    }
  });

  test(`to${t.target}: a file without such a read prints as it did`, async () => {
    const source = [
      'function label(): string { return "top"; }',
      'class Item { name(): string { return label(); } label2(): string { return this.name(); } }',
      'export function main(): string { return new Item().label2(); }',
      '',
    ].join('\n');
    const { dir, options } = project({ 'main.kuv': source });
    await single(options('main.kuv'));
    assertPrints('no capture', printed(dir, `main.${t.extname}`), [`${t.fn} label()${t.ret}`, 'return label();'], ['label1']);
  });

  test(`bundle${t.target}: an imported function or a constant numbered by the bundle keeps off the members of the class reading it, inherited ones from any module included`, async () => {
    const cases = {
      'an imported function': [{
        'main.kuv': "import { label as tag } from './b.kuv';\n"
          + 'class Item { label(): string { return "member"; } text(): string { return tag(); } }\n'
          + 'export function main(): string { return new Item().text(); }\n',
        'b.kuv': 'export function label(): string { return "top"; }\n',
      }, [`${t.fn} label1()${t.ret}`, 'return label1();'], ['return label();']],
      'a constant numbered for a clash': [{
        'main.kuv': "import { other } from './b.kuv';\nconst title: string = \"m\";\n"
          + 'class Item { title1(): string { return "member"; } text(): string { return title + other(); } }\n'
          + 'export function main(): string { return new Item().text(); }\n',
        'b.kuv': 'const title: string = "b";\nexport function other(): string { return title; }\n',
      }, [`${t.val} title2`, 'return title2 + other();'], ['return title1 + other();']],
      'a field of a superclass another module declares': [{
        'main.kuv': "import { Base } from './base.kuv';\nconst title: string = \"top\";\n"
          + 'class Item extends Base { text(): string { return title; } }\n'
          + 'export function main(): string { return new Item().text(); }\n',
        'base.kuv': 'export class Base { title: string = "field"; }\n',
      }, [`${t.val} title1`, 'return title1;'], ['return title;']],
      'an imported function read in a subclass of an imported class with a method of its text': [{
        'main.kuv': "import { label as tag } from './util.kuv';\nimport { Base } from './base.kuv';\n"
          + 'class Item extends Base { text(): string { return tag(); } }\n'
          + 'export function main(): string { return new Item().text(); }\n',
        'util.kuv': 'export function label(): string { return "top"; }\n',
        'base.kuv': 'export class Base { label(): string { return "member"; } }\n',
      }, [`${t.fn} label1()${t.ret}`, 'return label1();'], ['return label();']],
      'a constant numbered for a clash to the text of an inherited field': [{
        'main.kuv': "import { other } from './b.kuv';\nimport { Base } from './base.kuv';\n"
          + 'const title: string = "m";\n'
          + 'class Item extends Base { text(): string { return title + other(); } }\n'
          + 'export function main(): string { return new Item().text(); }\n',
        'b.kuv': 'const title: string = "b";\nexport function other(): string { return title; }\n',
        'base.kuv': 'export class Base { title1: string = "member"; }\n',
      }, [`${t.val} title2`, 'return title2 + other();'], ['return title1 + other();']],
      'a field two superclasses up, reached through a renamed import and a module between': [{
        'main.kuv': "import { Middle as Parent } from './middle.kuv';\nconst title: string = \"top\";\n"
          + 'class Item extends Parent { text(): string { return title; } }\n'
          + 'export function main(): string { return new Item().text(); }\n',
        'middle.kuv': "import { Root } from './root.kuv';\nexport class Middle extends Root { other(): string { return \"m\"; } }\n",
        'root.kuv': 'export class Root { title: string = "root"; }\n',
      }, [`${t.val} title1`, 'return title1;'], ['return title;']],
    };
    // A single file keeps its names off every text the file holds; a bundle only off the members of
    // the classes reading them.
    cases['the numbered form of a method 500 superclasses up held by a class beside the chain'] = [{
      'main.kuv': deepLabel('label2: string = "side"; other(): string { return this.label2; }'),
    }, [`${t.fn} label2()${t.ret}`, 'return label2();'], ['return label();', 'return label1();']];
    for (const [what, [files, present, absent]] of Object.entries(cases)) {
      const { dir, options } = project(files);
      await bundle(options('main.kuv'));
      assertPrints(what, printed(dir, `main.${t.extname}`), present, absent);
    }
  });

  test(`to${t.target} and bundle${t.target}: a binding a member would capture whose text cannot change is refused at the read, nothing written`, async () => {
    const message = (cls, what, name, from = '') => `the class ${cls} reads the ${what} ${name}, but its member ${name}`
      + `${from && `, inherited from the class ${from},`} would be read in its place in the output; rename one of them`;
    // name: [files, the requests refused (the other one prints), message,
    // line:column of the read in main.kuv].
    const cases = {
      'an exported function, a method of the class': [{
        'main.kuv': [
          'export function label(): string { return "top"; }',
          'class Item { label(): string { return "member"; } text(): string { return label(); } }',
          'export function main(): string { return new Item().text(); }',
          '',
        ].join('\n'),
      }, ['single', 'bundle'], message('Item', 'exported name', 'label'), '2:75'],
      'an exported constant, a field of the superclass': [{
        'main.kuv': [
          'export const title: string = "top";',
          'class Base { title: string = "field"; }',
          'class Item extends Base { text(): string { return title; } }',
          'export function main(): string { return new Item().text(); }',
          '',
        ].join('\n'),
      }, ['single', 'bundle'], message('Item', 'exported name', 'title', 'Base'), '3:51'],
      'an imported function, a method two superclasses up': [{
        'main.kuv': [
          "import { label } from './util.kuv';",
          'class Root { label(): string { return "root"; } }',
          'class Base extends Root {}',
          'class Item extends Base { text(): string { return label(); } }',
          'export function main(): string { return new Item().text(); }',
          '',
        ].join('\n'),
        'util.kuv': 'export function label(): string { return "top"; }\n',
      }, ['single'], message('Item', 'imported name', 'label', 'Root'), '4:51'],
      'an exported constant, a field of a superclass another module declares': [{
        'main.kuv': [
          "import { Base } from './base.kuv';",
          'export const title: string = "top";',
          'class Item extends Base { text(): string { return title; } }',
          'export function main(): string { return new Item().text(); }',
          '',
        ].join('\n'),
        'base.kuv': 'export class Base { title: string = "field"; }\n',
      }, ['bundle'], message('Item', 'exported name', 'title', 'Base'), '3:51'],
      'an exported constant, a field 500 superclasses up beneath one of its text beside the chain': [{
        'main.kuv': [
          'export const title: string = "top";',
          deepChain(500, (i) => (i === 0 ? 'title: string = "root";' : ''), 'title: string = "side";',
            'text(): string { return title; }'),
          'export function main(): string { return new C500().text(); }',
          '',
        ].join('\n'),
      }, ['single', 'bundle'], message('C500', 'exported name', 'title', 'C0'), '503:52'],
    };
    const escaped = (text) => text.replace(/[.;()]/g, '\\$&');
    for (const [what, [files, refused, text, at]] of Object.entries(cases)) {
      for (const [kind, request] of [['single', single], ['bundle', bundle]]) {
        const { dir, options } = project(files);
        if (!refused.includes(kind)) {
          await request(options('main.kuv'));
          continue;
        }
        const error = await rejection(request(options('main.kuv')));
        assert.equal(error.code, 'GenericFailure', `${kind}, ${what}`);
        if (kind === 'single') {
          assert.equal(error.message, `${text} (${path.join(dir, 'src', 'main.kuv')}:${at})`, what);
        } else {
          assert.match(error.message, new RegExp(`^${escaped(text)} \\(.*main\\.kuv:${at}\\)$`), what);
        }
        assert.equal(fs.existsSync(path.join(dir, 'out')), false, `${kind}, ${what}`);
      }
    }
  });
}
