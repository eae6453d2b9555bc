'use strict';
// Under TypeScript syntax without JSX, `<T>(` may begin a generic arrow or a
// type assertion of a parenthesized operand, and the parser tries the arrow
// first. In `<any>(<any>(... a))` each attempt used to read the whole rest of
// the nest to find no `=>` after it, and the nest was read again as the
// assertion's operand: 130 KB of such lines held the calling thread for
// seconds. An attempt now fails at the first item of the list, which cannot
// begin a parameter, so the cost grows with the size of the source, not with
// the square of the nesting.
//
// Timings are taken in a child process with a time limit, each the best of
// several runs, and compared as ratios between sources of the same size
// parsed in the same process, which a loaded machine slows alike.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { addonPath } = require('./helpers');

// Prints, for each source, the best parse time in ms.
const CHILD = `
  const kuv = require(process.env.ADDON);
  const options = Buffer.from(JSON.stringify({ noColor: true }));
  const line = (open, depth) => 'v = ' + open.repeat(depth) + 'a' + ')'.repeat(depth) + ';\\n';
  const source = (open, depth) => {
    const one = line(open, depth);
    return one.repeat(Math.ceil(130000 / one.length));
  };
  const sources = {
    shallow: source('<any>(', 25),
    deep: source('<any>(', 400),
    // The same bytes and nesting without an attempt: another prefix
    // operator over a parenthesized operand.
    voided: source('void (', 400),
  };
  (async () => {
    const best = {};
    for (const name of Object.keys(sources)) best[name] = Infinity;
    for (let round = 0; round < 7; round++) {
      for (const [name, src] of Object.entries(sources)) {
        const started = process.hrtime.bigint();
        await kuv.parse(src, options);
        best[name] = Math.min(best[name], Number(process.hrtime.bigint() - started) / 1e6);
      }
    }
    process.stdout.write(JSON.stringify(best));
  })();`;

test('parse of nested type assertions costs with the size of the source, not the square of the nesting', () => {
  const env = { ...process.env, ADDON: addonPath };
  const run = spawnSync(process.execPath, ['-e', CHILD], { encoding: 'utf8', env, timeout: 60000 });
  assert.equal(run.status, 0, `the child ended with ${run.status} ${run.signal}: ${run.stderr}`);
  const best = JSON.parse(run.stdout);
  const what = JSON.stringify(best);
  // Rereading made the deep lines 29 times as slow as the shallow ones.
  assert.ok(best.deep < 3 * best.shallow, `deep against shallow nests: ${what}`);
  assert.ok(best.deep < 3 * best.voided, `assertions against void: ${what}`);
});

// Both readings stay as they were: an arrow where the list can be its
// parameters, an assertion where it cannot. A list whose first item cannot
// begin a parameter is an assertion's operand even before `=>`, which then
// has no arrow to belong to.
test('a generic arrow and a type assertion of a parenthesized operand keep their readings', async () => {
  const kuv = require(addonPath);
  const options = Buffer.from(JSON.stringify({ noColor: true }));
  const kinds = async (src) => {
    const tree = JSON.parse(await kuv.parse(src, options));
    return tree.body.map((stmt) => stmt.expression.type);
  };
  assert.deepEqual(await kinds('<T>(x: T) => x;\n<T>(x) => x;\n<T>() => 1;\n<T>({ a }: T) => a;\n'), [
    'ArrowFunctionExpression', 'ArrowFunctionExpression', 'ArrowFunctionExpression',
    'ArrowFunctionExpression',
  ]);
  assert.deepEqual(await kinds('<any>(<any>(a));\n<any>((a));\n<any>(1);\n<any>(!a);\n<any>(-a);\n<any>(a);\n'), [
    'TsTypeAssertion', 'TsTypeAssertion', 'TsTypeAssertion', 'TsTypeAssertion', 'TsTypeAssertion',
    'TsTypeAssertion',
  ]);
  await assert.rejects(kuv.parse('<T>(<U>(b) => b) => 1;', options),
    { message: /^error: An arrow function is not allowed here\n --> <anon>:1:4\n/ });
});
