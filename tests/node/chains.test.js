'use strict';
// Chains read in a loop (`a.b.b`, `f()()`, `x as T as T`, `T[][]`, `else if`)
// nest their tree one level per link, and every walk over the tree (the
// printers, the passes, the JSON writer, dropping it) recurses per level: each
// link counts against the nesting limit like a bracket. A chain at the limit
// is compiled; one link more is "Nesting is too deep" within the link that
// passes it or at the token after it; a million links are refused as
// quickly. Flat lists
// (`+`, `&&`, `??`, commas, qualified type names) stay unlimited.
//
// Each request runs the whole table in one child process with a time limit:
// a chain that overflows the stack ends the child, not the test runner.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { addonPath } = require('./helpers');

// `pre + link * n + post`; `limit`: the most links that compile (the
// limit less the levels around the chain and inside its last link).
const CHAINS = {
  members: { pre: 'const x: any = a', link: '.b', post: ';', limit: 1024 },
  calls: { pre: 'const x: any = a', link: '()', post: ';', limit: 1023 },
  nonNull: { pre: 'const x: any = a', link: '!', post: ';', limit: 1024 },
  as: { pre: 'const x: any = a ', link: 'as any ', post: ';', limit: 1023 },
  satisfies: { pre: 'const x: any = a ', link: 'satisfies any ', post: ';', limit: 1023 },
  optional: { pre: 'const x: any = a', link: '?.b', post: ';', limit: 1024 },
  index: { pre: 'const x: any = a', link: '[0]', post: ';', limit: 1023 },
  newMembers: { pre: 'const x: any = new a', link: '.b', post: '();', limit: 1023 },
  superCalls: { pre: 'class C extends a', link: '()', post: ' {}', limit: 1022 },
  privateNames: {
    pre: 'class C { #p: any = 0; m(): any { return this', link: '.#p', post: '; } }', limit: 1021,
  },
  arrayTypes: { pre: 'let x: B', link: '[]', post: ' = [];', limit: 1023 },
  indexedTypes: { pre: 'let x: B', link: '[K]', post: ' = 0;', limit: 1022 },
  elseIf: { pre: 'if (a) x; ', link: 'else if (a) x; ', post: '', limit: 1023 },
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
// resolved, the first line and place of its error, and how long it took.
const CHILD = `
  const fs = require('node:fs');
  const os = require('node:os');
  const path = require('node:path');
  const kuv = require(process.env.ADDON);
  const request = process.env.REQUEST;
  const cases = JSON.parse(process.env.CASES);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-chains-'));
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
        output: { outDir: path.join(dir, 'out'), noColor: true },
      }));
    }
    const started = process.hrtime.bigint();
    const args = request === 'parse' ? [src, options] : [options];
    try {
      await kuv[request](...args);
      return { ok: true };
    } catch (error) {
      const text = plain(error.message);
      const place = /(?:<anon>|\\.kuv):(\\d+):(\\d+)/.exec(text);
      return {
        ok: false,
        first: text.split('\\n')[0],
        line: place && Number(place[1]),
        column: place && Number(place[2]),
        ms: Number(process.hrtime.bigint() - started) / 1e6,
      };
    }
  }
  (async () => {
    const out = [];
    for (let i = 0; i < cases.length; i++) {
      const { pre, link, post, n } = cases[i];
      out.push(await run(pre + link.repeat(n) + post, i));
    }
    fs.rmSync(dir, { recursive: true, force: true });
    process.stdout.write(JSON.stringify(out));
  })();`;

function runChild(request, cases) {
  const env = { ...process.env, ADDON: addonPath, REQUEST: request, CASES: JSON.stringify(cases) };
  const run = spawnSync(process.execPath, ['-e', CHILD], { encoding: 'utf8', env, timeout: 120000 });
  assert.equal(run.status, 0, `the child ended with ${run.status} ${run.signal}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

for (const request of ['parse', 'toKotlin', 'toSwift']) {
  test(`${request}: each chain compiles at the limit and is too deep one link past it or at a million`, () => {
    const cases = [];
    for (const [name, chain] of Object.entries(CHAINS)) {
      for (const n of [chain.limit, chain.limit + 1, 1000000]) cases.push({ name, ...chain, n });
    }
    const results = runChild(request, cases);
    cases.forEach((c, i) => {
      const result = results[i];
      const what = `${c.name} with ${c.n} links`;
      if (c.n === c.limit) {
        assert.deepEqual(result, { ok: true }, what);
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
    cases.forEach((c, i) => assert.deepEqual(results[i], { ok: true }, c.name));
  });
}
