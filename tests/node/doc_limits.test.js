'use strict';
// The limits the reference names (README.md, docs/api.md "What it does not
// do", docs/bundling.md "Limits of bundling"): each case reaches one through
// the add-on and expects the message the documentation quotes, so that a
// limit whose message changes, or that is lifted, shows here and the text
// is brought along.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, rejection, root, scratchProjects } = require('./helpers');

const kuv = require(addonPath);
const project = scratchProjects('kuv-doc-limits-', 'kt');

// The documentation as one text, white space collapsed, so that a message
// wrapped across lines is found.
const docs = ['README.md', 'docs/api.md', 'docs/bundling.md']
  .map((file) => fs.readFileSync(path.join(root, file), 'utf8'))
  .join('\n')
  .replace(/\s+/g, ' ');

const ANNOTATED = 'export const a: number = 1;\n';

// [what, request, files (the first is compiled) or source text, message]
const CASES = [
  ['import equals', 'toKotlin', "import x = require('y');\n", 'The syntax is not supported.'],
  ['declare', 'toKotlin', 'declare const x: number;\n', '`declare` is not supported.'],
  ['global', 'toKotlin', 'global { }\n', '`global` is not supported.'],
  ['definite assignment', 'toKotlin', 'class A { x!: number; }\n',
    'Definite Assignment Assertions is not supported.'],
  ['with', 'toKotlin', 'with (a) { b; }\n', "The 'with' statement is not supported."],
  ['tagged template', 'toKotlin', 'const s: string = tag`x`;\n', 'Tagged Templates is not supported.'],
  ['namespace', 'toKotlin', 'namespace N { }\n', "Expected ';', '}' or <eof>"],
  ['export namespace', 'toKotlin', 'export namespace N { }\n', "Expected '{', got 'namespace'"],
  ['import attributes', 'toKotlin', "import a from './a.json' with { type: 'json' };\n",
    "Expected ';', got 'with'"],
  ['JSX', 'toKotlin', 'const a = <div/>;\n', 'Expression expected'],
  ['parameter annotation', 'toKotlin', 'function f(a = 1): void {}\n',
    'A type annotation is required on a value parameter.'],
  ['return annotation', 'toKotlin', 'class A { m() { return 1; } }\n',
    'A type annotation is required on a return.'],
  ['getter annotation', 'toKotlin', 'class A { get x() {} }\n',
    'A type annotation is required on a getter.'],
  ['constructor body', 'toKotlin', 'class A { constructor(); }\n',
    'Constructor implementation is missing.'],
  ['nesting', 'toKotlin', `const a: number = ${'('.repeat(1100)}1${')'.repeat(1100)};\n`,
    'Nesting is too deep'],
  ['not UTF-8', 'toKotlin', Buffer.from([0x6c, 0x65, 0x74, 0x20, 0xff, 0x3b, 0x0a]),
    'stream did not contain valid UTF-8'],
  ['import source', 'toKotlin', "import { a } from 'a\"b';\nconsole.log(a);\n",
    'which no Kotlin or Swift import can hold'],
  ['import source form', 'toKotlin', "import { a } from 'io.a/*';\nconsole.log(a);\n",
    'the forms a Kotlin or Swift import can hold'],
  ['backticked key', 'toKotlin', "function f(): any { return { 'a`b': 1 }; }\n",
    'which no Kotlin name in backticks can hold'],
  ['alias', 'bundleKotlin',
    { 'main.kuv': "import { a } from '@/lib/a';\nexport const b: number = a;\n", 'lib/a.kuv': ANNOTATED },
    'Impossible to get the node_modules path'],
  ['exported enum', 'bundleKotlin',
    { 'main.kuv': "import { E } from './e';\nexport const b: number = E.A;\n", 'e.kuv': 'export enum E { A }\n' },
    'Decl in ExportDecl: enum'],
  ['module string name', 'bundleKotlin',
    { 'main.kuv': "import { 'a' as b } from './e';\nexport const c: number = b;\n", 'e.kuv': ANNOTATED },
    'not implemented: module string names unimplemented'],
  ['component props', 'bundleKotlin',
    { 'main.vue': "<template><div/></template>\n<script>\nexport default { name: 'demo', props: ['a'] }\n</script>\n" },
    'not implemented: props only support object-based syntax'],
];

test('every limit the documentation names refuses with the message it quotes', async () => {
  for (const [what, request, files, message] of CASES) {
    assert.ok(docs.includes(message), `${what}: the documentation does not quote "${message}"`);
    const given = typeof files === 'string' || Buffer.isBuffer(files) ? { 'main.kuv': files } : files;
    const { dir, options } = project(given);
    const error = await rejection(kuv[request](options(Object.keys(given)[0])));
    assert.equal(error.code, 'GenericFailure', what);
    assert.ok(error.message.includes(message), `${what}: ${error.message}`);
    assert.deepEqual(fs.readdirSync(dir), ['src'], `${what}: something was written`);
  }
});

test("a parse's filename that ends with '>' is refused with the message the documentation quotes", async () => {
  const message = 'file names ending with ">" are reserved for synthetic sources';
  assert.ok(docs.includes(message));
  const error = await rejection(kuv.parse('let a = 1;', Buffer.from(JSON.stringify({ filename: 'a.kuv>' }))));
  assert.equal(error.code, 'GenericFailure');
  assert.ok(error.message.includes(message), error.message);
});
