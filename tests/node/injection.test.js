'use strict';
// Nothing in a source or an option becomes code in the output. Import lines
// and the package line print their text bare, so a text holding "/*" would
// open a comment that the next "*/" of the output (inside any later string)
// closes, and the string's remaining text would be code; block comments
// nest in both targets, so a source comment holding "/*" would leave a
// level open the same way. Each case reads the printed text as the
// target's compiler does (target_text.js) and finds no declaration the
// source did not have, or is refused with nothing written.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, filesUnder, rejection, scratchProjects } = require('./helpers');
const { declarationsOf } = require('./target_text');

const kuv = require(addonPath);

const REQUESTS = [
  { name: 'toKotlin', run: kuv.toKotlin, target: 'kotlin', extname: 'kt', bundle: false },
  { name: 'toSwift', run: kuv.toSwift, target: 'swift', extname: 'swift', bundle: false },
  { name: 'bundleKotlin', run: kuv.bundleKotlin, target: 'kotlin', extname: 'kt', bundle: true },
  { name: 'bundleSwift', run: kuv.bundleSwift, target: 'swift', extname: 'swift', bundle: true },
];

// Strings that turn into a declaration of `injected` once a comment left
// open before them is closed by their "*/".
const PAYLOAD = [
  'console.log("*/ fun injected(): Int { return 42 //");',
  'console.log("*/ func injected() -> Int { return 42 } //");',
  '',
].join('\n');

const IMPORTS_SHAPE = 'is neither names joined by dots (a final ".*" allowed) nor a relative path '
  + '("./" or "../", then names, dots and dashes between single slashes), the forms a Kotlin or '
  + 'Swift import can hold';
const PACKAGE_SHAPE = 'is not names joined by dots, the form a Kotlin or Swift package name can hold';
const OBJC_PREFIX_SHAPE = "is not one name, the form a Swift plugin's Objective-C name prefix can hold";

const plain = (text) => text.replace(/\u001b\[[0-9;]*m/g, '');

// The printed file's declarations; fails when the text ends inside a
// comment or a string, or declares `injected`.
function assertNoInjection(code, target, what) {
  const { names, unclosed } = declarationsOf(code, target);
  assert.equal(unclosed, null, `${what}: the output ends inside a ${unclosed}\n${code}`);
  assert.ok(!names.includes('injected'), `${what}: the output declares injected\n${code}`);
  return names;
}

for (const { name, run, target, extname, bundle } of REQUESTS) {
  const project = scratchProjects(`kuv-inject-${name}-`, extname);
  const printed = (dir) => fs.readFileSync(path.join(dir, 'out', `a.${extname}`), 'utf8');

  test(`${name}: a comment holding comment marks prints whole, never a nested level`, async () => {
    // Each source and the comment it prints (a bundle prints none), in
    // both targets unless named.
    const cases = [
      ['/* /* */\n', '/* / * */'],
      ['/* a /*/\n', '/* a / */'],
      ['/*/* /*/\n', '/* / * / */'],
      ['// line /* then\n/* and */\n', '// line /* then\n/* and */'],
      ['/** @param x a /* b */\nfunction f(x: number): number { return x; }\nf(1);\n',
        '/** @param x a / * b */'],
      ['class A {\n  /** /* */\n  m(): number { return 1; }\n}\nconsole.log(new A().m());\n', '/** / * */'],
      ['class B {\n  /* /* */ n: number = 1;\n}\nconsole.log(new B().n);\n', '/* / * */'],
      // Comments the passes move: a function-valued constant and an object
      // type turned into a class.
      // (Swift's declaration made from the constant carries no comment.)
      ['/* /* */ const g = (a: number): number => a;\nconsole.log(g(1));\n', '/* / * */', ['kotlin']],
      ['type P = {\n  /* /* */\n  a: number\n};\nconst p: P = { a: 1 };\nconsole.log(p.a);\n',
        '/* / * */'],
      ['const o = {\n  /* /* */ k: 1,\n};\nconsole.log(o.k);\n', '/* / * */'],
      ['function h(): number {\n  return /* /* */ 1;\n}\nconsole.log(h());\n', '/* / * */'],
    ];
    for (const [source, comment, printedBy = ['kotlin', 'swift']] of cases) {
      const { dir, options } = project({ 'a.kuv': source + PAYLOAD });
      await run(options('a.kuv', { input: { comments: true }, output: { isPlugin: true } }));
      const code = printed(dir);
      assertNoInjection(code, target, source);
      if (!bundle && printedBy.includes(target)) assert.ok(code.includes(comment), `${source}\n${code}`);
    }
  });

  test(`${name}: an output.imports entry is printed only as dotted names or a relative path`, async () => {
    const { dir, options } = project({ 'a.kuv': PAYLOAD });
    for (const entry of ['io.a/*', 'io.a//b', 'a*/b', '*/', 'io.a.*.b', '*', 'a.', '.a', 'a..b',
      '@scope/pkg', 'a-b.c', 'a+b', '', './a/*', './a//b', '/abs/a', '.../a', '1a.b']) {
      const error = await rejection(run(options('a.kuv', { output: { imports: [entry] } })));
      assert.deepEqual([error.code, error.message], ['GenericFailure',
        `the output.imports entry "${entry}" ${IMPORTS_SHAPE}`], entry);
    }
    assert.deepEqual(filesUnder(dir), ['src/a.kuv']);
    const entries = ['kotlinx.coroutines.*', 'Foundation', 'io.k$uv.démo_2.Thing', './a', '../lib/util-v1.uts', '..', './'];
    await run(options('a.kuv', { output: { imports: entries } }));
    const code = printed(dir);
    assert.ok(code.startsWith(entries.map((entry) => `import ${entry};\n`).join('')), code);
    assertNoInjection(code, target, 'entries');
  });

  // Kotlin prints the package on its first line; a Swift plugin prefixes its
  // classes' Objective-C names with it, and no such name holds a dot.
  test(`${name}: an output.package is printed only as dotted names, in Swift as one name`, async () => {
    const { dir, options } = project({ 'a.kuv': `class C {}\nexport { C };\n${PAYLOAD}` });
    const refused = ['io.a/*', 'io.a//b', 'a*/b', 'io.a.*', 'a..b', '.a', 'a.', 'a-b', '1a', './a']
      .map((pkg) => [pkg, PACKAGE_SHAPE]);
    if (target === 'swift') {
      for (const pkg of ['io.kuv.demo', 'io.k$uv.démo_2']) refused.push([pkg, OBJC_PREFIX_SHAPE]);
    }
    for (const [pkg, shape] of refused) {
      const error = await rejection(run(options('a.kuv', { output: { package: pkg, isPlugin: true } })));
      assert.deepEqual([error.code, error.message], ['GenericFailure',
        `the output.package "${pkg}" ${shape}`], pkg);
    }
    assert.deepEqual(filesUnder(dir), ['src/a.kuv']);
    const pkg = target === 'swift' ? 'k$uv_démo_2' : 'io.k$uv.démo_2';
    await run(options('a.kuv', { output: { package: pkg, isPlugin: true } }));
    const code = printed(dir);
    assert.ok(code.includes(target === 'swift' ? `@objc(${pkg}C)` : `package ${pkg}`), code);
    assertNoInjection(code, target, 'package');
  });

  test(`${name}: an import source is printed only as dotted names or a relative path`, async () => {
    // A bundle resolves every source that holds "/" (and fails on these);
    // the others stay imports of outside modules and print.
    const bad = bundle
      ? ['io.a*', 'a-b', 'io.*.a', 'a..b', '*']
      : ['io.a/*', 'io.a//b', './a/*', './a//b', 'a*/b', '@scope/pkg', 'a+b', 'io.*.a', '', '/abs/a'];
    const { dir, options } = project({ 'a.kuv': '' });
    const file = path.join(dir, 'src', 'a.kuv');
    for (const source of bad) {
      for (const [form, what] of [[`import { x } from '${source}';\nconsole.log(x);\n`, 'the import source'],
        [`import X from '${source}';\nconsole.log(X);\n`, 'the import source'],
        [`export * from '${source}';\n`, 'the re-export source']]) {
        if (bundle && what !== 'the import source') continue;  // a bundle prints no re-export
        fs.writeFileSync(file, `let y = 1;\n${form}${PAYLOAD}`);
        const error = await rejection(run(options('a.kuv')));
        assert.deepEqual([error.code, plain(error.message)], ['GenericFailure',
          'failed to emit module\n\nCaused by:\n    ' +
          `${what} "${source}" ${IMPORTS_SHAPE}, at ${file}:2:${form.indexOf("'") + 1}`], form);
        assert.deepEqual(filesUnder(dir), ['src/a.kuv'], form);
      }
    }
    const good = bundle ? ['io.kuv.Thing', 'kotlinx.coroutines.*', 'Foundation']
      : ['io.kuv.Thing', 'kotlinx.coroutines.*', './components/button', '../lib/util-v1.uts', '.', '..',
        'modulé.ünïcode'];
    for (const source of good) {
      fs.writeFileSync(file, `import { x } from '${source}';\nconsole.log(x);\n${PAYLOAD}`);
      await run(options('a.kuv'));
      const code = printed(dir);
      assert.ok(code.includes(`import ${source}.x;\n`) || code.includes(`import ${source};\n`), code);
      assertNoInjection(code, target, source);
    }
  });
}
