'use strict';
// Under TypeScript syntax without JSX, `<T>(` may begin a generic arrow or a
// type assertion of a parenthesized operand, and the parser tries the arrow
// first. In `<any>(<any>(... a))` each attempt used to read the whole rest of
// the nest to find no `=>` after it, and the nest was read again as the
// assertion's operand: 130 KB of such lines held the calling thread for
// seconds. An attempt now fails at the first item of the list, which cannot
// begin a parameter, so the cost grows with the size of the source, not with
// the square of the nesting.
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { addonPath, bestParseTimes } = require('./helpers');

// 130 KB of lines `v = <open><open>... a)) ...;` nesting `depth` deep.
function nests(open, depth) {
  const line = 'v = ' + open.repeat(depth) + 'a' + ')'.repeat(depth) + ';\n';
  return line.repeat(Math.ceil(130000 / line.length));
}

test('parse of nested type assertions costs with the size of the source, not the square of the nesting', () => {
  const best = bestParseTimes({
    shallow: nests('<any>(', 25),
    deep: nests('<any>(', 400),
    // The same bytes and nesting without an attempt: another prefix
    // operator over a parenthesized operand.
    voided: nests('void (', 400),
  });
  const what = JSON.stringify(best);
  // Rereading made the deep lines 29 times as slow as the shallow ones.
  assert.ok(best.deep < 3 * best.shallow, `deep against shallow nests: ${what}`);
  // About twice as slow on a quiet machine; a loaded one, which runs the
  // suites side by side, moves the ratio more than the growth above.
  assert.ok(best.deep < 4 * best.voided, `assertions against void: ${what}`);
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
