'use strict';
// The export table's mechanisms, through the test add-on: the shipped
// binding plus probe exports (a task class and two functions).
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { probePath } = require('./helpers');

const probe = require(probePath);

test('the test add-on carries the shipped exports and the probes', () => {
  assert.deepEqual(Object.keys(probe).sort(), [
    'BundleKotlinTask',
    'BundleSwiftTask',
    'KotlinTask',
    'ParseTask',
    'ProbeTask',
    'SwiftTask',
    'bundleKotlin',
    'bundleSwift',
    'getTargetTriple',
    'parse',
    'probeAllocate',
    'probeCommits',
    'probeInterning',
    'probeJemallocBytes',
    'probeResultMemory',
    'probeTask',
    'probeThrow',
    'toKotlin',
    'toSwift',
  ]);
});

test('a task class exists but cannot be constructed', () => {
  assert.equal(typeof probe.ProbeTask, 'function');
  assert.equal(probe.ProbeTask.name, 'ProbeTask');
  const refusal = { name: 'Error', message: 'Class contains no `constructor`, can not new it!' };
  for (const args of [[], [1, 'two']]) {
    assert.throws(() => new probe.ProbeTask(...args), refusal);
    // Called as a plain function it refuses the same way.
    assert.throws(() => probe.ProbeTask(...args), refusal);
  }
  class Derived extends probe.ProbeTask {}
  assert.throws(() => new Derived(), refusal);
});

test('a C++ exception in an export becomes a thrown JavaScript error', () => {
  for (const text of ['boom', 'with "quotes" and ünïcödé', '']) {
    assert.throws(() => probe.probeThrow(text), (error) => {
      assert.equal(error.message, text);
      assert.equal(error.code, 'GenericFailure');
      return true;
    });
  }
  assert.throws(() => probe.probeThrow(42), { message: 'probeThrow expects a string' });
  // The add-on stays usable afterwards.
  assert.equal(typeof probe.getTargetTriple(), 'string');
});

test("the add-on's allocation operators serve every form of new and delete", () => {
  let expected = 0;
  for (let i = 0; i < 2000; i++) expected += i % 300;
  for (let i = 0; i < 1000; i++) expected += i;
  for (let round = 0; round < 20; round++) {
    assert.equal(probe.probeAllocate(), String(expected));
  }
});

test("operator new of the add-on allocates from the add-on's own jemalloc", () => {
  assert.ok(probe.probeJemallocBytes() >= 1 << 20);
});
