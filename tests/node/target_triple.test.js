'use strict';
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { addonPath } = require('./helpers');

const binding = require(addonPath);

// The triple that this very process runs on, where we know its spelling.
function hostTriple() {
  const arch = { x64: 'x86_64', arm64: 'aarch64', ia32: 'i686' }[process.arch];
  if (!arch || process.platform !== 'linux') return null;
  const header = process.report.getReport().header;
  const env = header.glibcVersionRuntime ? 'gnu' : 'musl';
  return `${arch}-unknown-linux-${env}`;
}

test('getTargetTriple names the platform the add-on runs on', (t) => {
  const expected = hostTriple();
  if (expected === null) {
    t.skip(`no known triple for ${process.platform}/${process.arch}`);
    return;
  }
  assert.equal(binding.getTargetTriple(), expected);
});

test('getTargetTriple answers the same text on every call, whatever the arguments', () => {
  const first = binding.getTargetTriple();
  assert.equal(typeof first, 'string');
  for (const args of [[], [1], ['x', {}], [undefined, null]]) {
    assert.equal(binding.getTargetTriple(...args), first);
  }
});
