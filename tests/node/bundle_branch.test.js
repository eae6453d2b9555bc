'use strict';
// Dead branches leave every module a bundle request loads: a known `if`,
// a loop that never runs and a switch on a known value keep only the calls
// that can run, and the loop's `var` stays declared without its value. The
// single-file request runs no optimizer and keeps all of it.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);

const ENTRY = [
  'if (false) { f(); } else { g(); }',
  'while (0) { var i = 0; }',
  'console.log(i);',
  'switch (2) { case 1: a(); break; case 2: b(); }',
  '',
].join('\n');

const calls = (code) => ['f', 'g', 'a', 'b', 'console.log']
  .filter((name) => new RegExp(`(^|[^\\w.])${name.replace('.', '\\.')}\\(`).test(code));

const REQUESTS = [
  { name: 'bundleKotlin', compile: kuv.bundleKotlin, extname: 'kt' },
  { name: 'bundleSwift', compile: kuv.bundleSwift, extname: 'swift' },
  { name: 'toKotlin', compile: kuv.toKotlin, extname: 'kt' },
];

for (const { name, compile, extname } of REQUESTS) {
  const bundled = name !== 'toKotlin';
  test(`${name}: ${bundled ? 'only the calls that can run are left' : 'every branch is kept'}`, async () => {
    const project = scratchProjects(`kuv-branch-${name}-`, extname);
    const { dir, options } = project({ 'main.kuv': ENTRY });
    await compile(options('main.kuv'));
    const code = fs.readFileSync(path.join(dir, 'out', `main.${extname}`), 'utf8');
    assert.deepEqual(calls(code), bundled ? ['g', 'b', 'console.log'] : ['f', 'g', 'a', 'b', 'console.log'], code);
    // `i` is declared either way; only the loop that never runs set it.
    assert.match(code, /\b(var|let)\s+i\b/, code);
    if (bundled) {
      assert.doesNotMatch(code, /\bi\s*=\s*0\b/, code);
      assert.doesNotMatch(code, /\bwhile\b|\bwhen\b|\bswitch\b/, code);
    } else {
      assert.match(code, /\bi\s*=\s*0\b/, code);
    }
  });
}
