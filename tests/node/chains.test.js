'use strict';
// Chains read in a loop. The links of an expression chain (`a.b`, `f()()`,
// `a[0]`, `a!`, `a?.b`, a tagged template, `x as T`, `x satisfies T`) and of
// an `else if` chain take no nesting level: a million links compile through
// every request, since every walk over such a spine (the printers, the
// passes, the optimizer, the JSON writer, dropping the tree) is safe at any
// length. What a link holds (arguments, an index) still counts, and so do the
// links of a type chain (`T[]`, `T[K]`): a chain at the limit compiles, one
// link more is "Nesting is too deep" within the link that passes it or at the
// token after it, and a million links are refused as quickly. Flat lists
// (`+`, `&&`, `??`, commas, qualified type names) stay unlimited.
//
// Each request runs the whole table in one child process with a time limit:
// a chain that overflows the stack ends the child, not the test runner.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { addonPath } = require('./helpers');

// `pre + link * n + post`, a million links unless `n` says. Each chain stands where no request may drop it
// (an argument of a call with effects), so the bundles' optimizer walks it.
const UNCOUNTED = {
  members: { pre: 'console.log(a', link: '.b', post: ');' },
  calls: { pre: 'console.log(a', link: '()', post: ');' },
  nonNull: { pre: 'console.log(a', link: '!', post: ');' },
  as: { pre: 'console.log(a ', link: 'as any ', post: ');' },
  satisfies: { pre: 'console.log(a ', link: 'satisfies any ', post: ');' },
  optional: { pre: 'console.log(a', link: '?.b', post: ');' },
  optionalCalls: { pre: 'console.log(a', link: '?.()', post: ');' },
  index: { pre: 'console.log(a', link: '[0]', post: ');' },
  // The dialect refuses tagged templates, once the whole chain is read.
  taggedTemplates: {
    pre: 'console.log(a', link: '`t`', post: ');', refused: /Tagged Templates is not supported\./,
  },
  // Five links a round.
  mixed: { pre: 'console.log(a', link: '.b(c)[0]!?.d', post: ');', n: 200000 },
  newMembers: { pre: 'console.log(new a', link: '.b', post: '());' },
  superCalls: { pre: 'class C extends a', link: '()', post: ' {}' },
  privateNames: {
    pre: 'class C { #p: any = 0; m(): any { return this', link: '.#p', post: '; } }\nconsole.log(new C().m());',
  },
  // Swift prints each `else if` one level deeper than the one before, so the
  // text grows with the square of the chain and passes the printed text's
  // bound long before a million.
  elseIf: {
    pre: 'if (a) f(); ', link: 'else if (a) f(); ', post: '', swiftRefused: /longer than 256 MiB/,
  },
};

// `close` ends each link after the last (brackets opened by links).
// `limit`: the most links that compile (the limit less the levels around the
// chain and inside its last link).
const COUNTED = {
  arrayTypes: { pre: 'let x: B', link: '[]', post: ' = [];', limit: 1023 },
  indexedTypes: { pre: 'let x: B', link: '[K]', post: ' = 0;', limit: 1022 },
  // What links hold: brackets nested in a call's argument, and calls nested
  // in each other's arguments.
  argumentBrackets: { pre: 'const x: any = a.b(', link: '[', close: ']', post: ');', limit: 1022 },
  nestedCalls: { pre: 'const x: any = ', link: 'f(', close: ')', post: ';', limit: 512 },
};

// Lists read flat, which every walk iterates: far past the limit they still
// compile.
const FLAT = {
  plus: { pre: 'const x: any = a', link: ' + a', post: ';' },
  and: { pre: 'const x: any = a', link: ' && a', post: ';' },
  nullish: { pre: 'const x: any = a', link: ' ?? a', post: ';' },
  commas: { pre: 'const x: any = [a', link: ', a', post: '];' },
  qualifiedNames: { pre: 'let x: a', link: '.b', post: ' = 0;' },
};

// The child: runs `request` on every case and prints, per case, whether it
// resolved and the length of what it made, or the first line and place of
// its error; and how long it took.
const CHILD = `
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const kuv = require(process.env.ADDON);
  const request = process.env.REQUEST;
  const cases = JSON.parse(process.env.CASES);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-chains-'));
  const out = path.join(dir, 'out');
  const plain = (text) => text.replace(/\\u001b\\[[0-9;]*m/g, '');
  async function run(src, i) {
    let options;
    if (request === 'parse') {
      options = Buffer.from(JSON.stringify({ noColor: true }));
    } else {
      const file = path.join(dir, 'c' + i + '.kuv');
      fs.writeFileSync(file, src);
      options = Buffer.from(JSON.stringify({
        input: { root: dir, filename: file },
        output: { outDir: out, noColor: true },
      }));
    }
    const started = process.hrtime.bigint();
    const ms = () => Number(process.hrtime.bigint() - started) / 1e6;
    const args = request === 'parse' ? [src, options] : [options];
    try {
      const result = await kuv[request](...args);
      const made = request === 'parse'
        ? result : fs.readFileSync(path.join(out, JSON.parse(result).filename), 'utf8');
      return { ok: true, length: made.length, ms: ms() };
    } catch (error) {
      const text = plain(error.message);
      const place = /(?:<anon>|\\.kuv):(\\d+):(\\d+)/.exec(text);
      return {
        ok: false,
        first: text.split('\\n')[0],
        text: text.slice(0, 4096),
        line: place && Number(place[1]),
        column: place && Number(place[2]),
        ms: ms(),
      };
    }
  }
  (async () => {
    const results = [];
    for (let i = 0; i < cases.length; i++) {
      const { pre, link, close = '', post, n } = cases[i];
      results.push(await run(pre + link.repeat(n) + close.repeat(n) + post, i));
    }
    fs.rmSync(dir, { recursive: true, force: true });
    process.stdout.write(JSON.stringify(results));
  })();`;

function runChild(request, cases) {
  const env = { ...process.env, ADDON: addonPath, REQUEST: request, CASES: JSON.stringify(cases) };
  const run = spawnSync(process.execPath, ['-e', CHILD], { encoding: 'utf8', env, timeout: 300000 });
  assert.equal(run.status, 0, `the child ended with ${run.status} ${run.signal}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// Each link prints at least one character in every output, so a shorter one
// lost links.
function assertCompiled(result, n, what) {
  assert.equal(result.ok, true, `${what}: ${JSON.stringify(result)}`);
  assert.ok(result.length >= n, `${what} made ${result.length} characters`);
}

for (const request of ['parse', 'toKotlin', 'toSwift', 'bundleKotlin', 'bundleSwift']) {
  test(`${request}: expression and else-if chains of a million links compile`, () => {
    const cases = Object.entries(UNCOUNTED).map(([name, chain]) => ({ name, n: 1000000, ...chain }));
    const results = runChild(request, cases);
    cases.forEach((c, i) => {
      const what = `${c.name} with ${c.n} links`;
      const refused = c.refused ?? (request.endsWith('Swift') ? c.swiftRefused : undefined);
      if (refused === undefined) {
        assertCompiled(results[i], c.n, what);
        return;
      }
      assert.equal(results[i].ok, false, what);
      assert.match(results[i].text, refused, what);
    });
  });
}

for (const request of ['parse', 'toKotlin', 'toSwift']) {
  test(`${request}: each counted chain compiles at the limit and is too deep one link past it or at a million`, () => {
    const cases = [];
    for (const [name, chain] of Object.entries(COUNTED)) {
      for (const n of [chain.limit, chain.limit + 1, 1000000]) cases.push({ name, ...chain, n });
    }
    const results = runChild(request, cases);
    cases.forEach((c, i) => {
      const result = results[i];
      const what = `${c.name} with ${c.n} links`;
      if (c.n === c.limit) {
        assertCompiled(result, c.n, what);
        return;
      }
      assert.equal(result.ok, false, what);
      assert.equal(result.first, 'error: Nesting is too deep', what);
      assert.equal(result.line, 1, what);
      // From the first character of link `limit + 1` to the token after it.
      const src = c.pre + c.link.repeat(Math.min(c.n, c.limit + 2)) + c.post;
      const first = c.pre.length + c.limit * c.link.length;
      let after = first + c.link.length;
      while (src[after] === ' ') after++;
      const offset = result.column - 1;
      assert.ok(offset >= first && offset <= after, `${what} fails at ${offset}, not in ${first}..${after}`);
      assert.ok(result.ms < 5000, `${what} took ${result.ms} ms`);
    });
  });
}

// The printers are what would recurse per operand; the JSON writer of
// `parse` is held to long binary chains in parse.test.js.
for (const request of ['toKotlin', 'toSwift']) {
  test(`${request}: flat lists of two million compile`, () => {
    const cases = Object.entries(FLAT).map(([name, list]) => ({ name, ...list, n: 2000000 }));
    const results = runChild(request, cases);
    cases.forEach((c, i) => assertCompiled(results[i], c.n, c.name));
  });
}

// Past a few dozen links the printers print a chain in a loop: a long chain
// prints as the short ones do, link for link, comments included. What one
// link prints is what a chain of two adds to a chain of one.
test('a long chain prints as its links print in a short one', async () => {
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const kuv = require(addonPath);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-chain-print-'));
  const LINKS = ['.b', '(c, d.e)', '[0]', '!', '?.b', '?.(c)', ' as any', '.b /* k */', '\n  .b(c)'];
  try {
    for (const [request, extname] of [['toKotlin', 'kt'], ['toSwift', 'swift']]) {
      const print = async (link, n) => {
        const file = path.join(dir, 'c.kuv');
        fs.writeFileSync(file, `console.log(a${link.repeat(n)});\n`);
        const options = Buffer.from(JSON.stringify({
          input: { root: dir, filename: file },
          output: { outDir: path.join(dir, 'out'), extname, noColor: true },
        }));
        const { filename } = JSON.parse(await kuv[request](options));
        return fs.readFileSync(path.join(dir, 'out', filename), 'utf8');
      };
      // `long`, made of `one` with what `two` adds repeated `n - 1` times.
      const assertRepeats = (one, two, long, n, what) => {
        let start = 0;
        while (start < one.length && one[start] === two[start]) start++;
        let end = 0;
        while (end < one.length - start && one[one.length - 1 - end] === two[two.length - 1 - end]) end++;
        assert.equal(start + end, one.length, what);
        const added = two.slice(start, two.length - end);
        assert.ok(added.length > 0, what);
        assert.equal(long, one.slice(0, start) + added.repeat(n - 1) + one.slice(start), what);
      };
      for (const link of LINKS) {
        const n = 500;
        const [one, two, long] = [await print(link, 1), await print(link, 2), await print(link, n)];
        assertRepeats(one, two, long, n, `${request} ${JSON.stringify(link)}`);
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
