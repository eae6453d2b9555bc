'use strict';
// The require helper that bundles of CommonJS modules call, run as it is
// shipped: its text is read from the file the compiler embeds. Each loader
// is a bound call of the helper with the module's function, as a bundle
// declares it.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');

const HELPER_FILE = path.join(__dirname, '..', '..', 'src', 'kuv_bundler', 'bundler',
  'require_helper.inc');

function helperText() {
  const embedded = fs.readFileSync(HELPER_FILE, 'utf8');
  const open = 'R"JS(';
  const close = ')JS"';
  const start = embedded.indexOf(open);
  const end = embedded.lastIndexOf(close);
  assert.ok(start >= 0 && end > start, 'the helper text sits between raw-string delimiters');
  return embedded.slice(start + open.length, end);
}

// A fresh copy of the helper, as each bundle has its own.
function makeHelper() {
  // eslint-disable-next-line no-new-func
  return new Function(`${helperText()}\nreturn __tarvexpack_require__;`)();
}

// A loader over `body(module, exports)` that counts how often the body ran.
function loader(helper, body) {
  const counted = function (module, exports) {
    counted.runs += 1;
    body(module, exports);
  };
  counted.runs = 0;
  return { load: helper.bind(void 0, counted), body: counted };
}

test('the helper text is one function declaration', () => {
  const helper = makeHelper();
  assert.equal(typeof helper, 'function');
  assert.equal(helper.name, '__tarvexpack_require__');
  assert.equal(helper.length, 1);
});

test('each body runs once however often its module is loaded, each loader keeping its own result', () => {
  const helper = makeHelper();
  const first = loader(helper, (module) => { module.exports = { name: 'first' }; });
  const second = loader(helper, (module, exports) => { exports.name = 'second'; });

  const a1 = first.load();
  const b1 = second.load();
  const a2 = first.load();
  const b2 = second.load();
  first.load();

  assert.equal(first.body.runs, 1);
  assert.equal(second.body.runs, 1);
  assert.equal(a1, a2, 'a later load answers the first result itself');
  assert.equal(b1, b2);
  assert.notEqual(a1, b1, 'two loaders never share a result');
  assert.equal(a1.name, 'first');
  assert.equal(b1.name, 'second');
});

test('a module that loads itself while its body runs gets its exports so far', () => {
  const helper = makeHelper();
  let seenInside;
  let keysInside;
  let ownExports;
  const self = loader(helper, (module, exports) => {
    ownExports = exports;
    exports.before = 1;
    seenInside = self.load();
    keysInside = Object.keys(seenInside);
    exports.after = 2;
  });
  const result = self.load();
  assert.equal(self.body.runs, 1, 'the body is not run again by the inner load');
  assert.equal(seenInside, ownExports, 'the module\'s own exports object, not a copy');
  assert.deepEqual(keysInside, ['before']);
  assert.equal(result.before, 1);
  assert.equal(result.after, 2);
});

test('two modules requiring each other see each other part-way, each body once', () => {
  const helper = makeHelper();
  let bSawA;
  const a = loader(helper, (module, exports) => {
    exports.first = 'a';
    b.load();
    exports.last = 'a';
  });
  const b = loader(helper, (module, exports) => {
    bSawA = { ...a.load() };
    exports.value = 'b';
  });
  const fromA = a.load();
  assert.equal(a.body.runs, 1);
  assert.equal(b.body.runs, 1);
  assert.deepEqual(bSawA, { first: 'a' }, 'what a had exported when b asked');
  assert.equal(fromA.last, 'a');
  assert.equal(b.load().value, 'b');
});

test('exports marked as ES modules come back as they are; others as a copy with default set', () => {
  const helper = makeHelper();
  const esm = { __esModule: true, default: 'kept', a: 1 };
  const marked = loader(helper, (module) => { module.exports = esm; });
  assert.equal(marked.load(), esm);

  const plain = { a: 1, b: 'two' };
  const copied = loader(helper, (module) => { module.exports = plain; }).load();
  assert.notEqual(copied, plain);
  assert.equal(copied.default, plain);
  assert.equal(copied.a, 1);
  assert.equal(copied.b, 'two');

  const fn = function named() { return 3; };
  const wrapped = loader(helper, (module) => { module.exports = fn; }).load();
  assert.equal(wrapped.default, fn, 'a function export is the default of its copy');

  const nothing = loader(helper, (module) => { module.exports = null; }).load();
  assert.deepEqual(Object.keys(nothing), ['default']);
  assert.equal(nothing.default, null);
});

test('accessors are copied as accessors, inherited properties are not copied', () => {
  const helper = makeHelper();
  let reads = 0;
  const proto = { inherited: true };
  const exported = Object.create(proto, {
    live: { get() { reads += 1; return reads; }, enumerable: true },
  });
  const copy = loader(helper, (module) => { module.exports = exported; }).load();
  assert.equal(reads, 0, 'copying did not read the accessor');
  assert.equal(copy.live, 1);
  assert.equal(copy.live, 2);
  assert.equal(Object.prototype.hasOwnProperty.call(copy, 'inherited'), false);
});

test('a body that throws keeps no result: the next load runs it again', () => {
  const helper = makeHelper();
  let fail = true;
  const flaky = loader(helper, (module, exports) => {
    exports.started = true;
    if (fail) throw new Error('first run fails');
    exports.done = true;
  });
  assert.throws(() => flaky.load(), /first run fails/);
  fail = false;
  const result = flaky.load();
  assert.equal(flaky.body.runs, 2);
  assert.equal(result.done, true);
  assert.equal(flaky.load(), result);
});
