'use strict';
// In a conditional's consequent, `(x): T => body` is an arrow with a return
// annotation only when the conditional's `:` follows its body; otherwise
// `(x)` is the consequent and `T => body` the alternative. The body read for
// the arrow is kept as the alternative's when both readings of it are the
// same, instead of being read again: a chain `c ? (x): T => c ? (x): T => ...`
// used to cost with the square of its length (1 s for 130 KB), and now costs
// with its size.
//
// conditional_arrows.json holds a table of such expressions, each with the
// tree or the error the parser gave before the body was kept; the parser
// must give the same.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, bestParseTimes } = require('./helpers');

test('conditionals with arrows in their consequents parse to the trees they did', async () => {
  const kuv = require(addonPath);
  const options = Buffer.from(JSON.stringify({ noColor: true }));
  const table = JSON.parse(fs.readFileSync(path.join(__dirname, 'conditional_arrows.json'), 'utf8'));
  for (const { source, tree, error } of table) {
    let got;
    try {
      got = { tree: JSON.parse(await kuv.parse(source, options)) };
    } catch (e) {
      got = { error: e.message };
    }
    assert.deepEqual(got, tree === undefined ? { error } : { tree }, JSON.stringify(source));
  }
});

// 130 KB of lines `v = c ? (x): T => c ? (x): T => ... a;`, `depth` links
// each.
function chains(link, depth) {
  const line = 'v = ' + link.repeat(depth) + 'a;\n';
  return line.repeat(Math.ceil(130000 / line.length));
}

test('a chain of arrows in consequents costs with its size, not the square of its length', () => {
  const best = bestParseTimes({
    shallow: chains('c ? (x): T => ', 25),
    deep: chains('c ? (x): T => ', 300),
    deepKeyword: chains('c ? (x): number => ', 240),
    // The same bytes and nesting: arrows with a return annotation, each the
    // alternative of a conditional.
    annotated: chains('(x): T => c ? x : ', 300),
  });
  const what = JSON.stringify(best);
  // Rereading made the deep chains 11 times as slow as the shallow ones.
  assert.ok(best.deep < 3 * best.shallow, `deep against shallow chains: ${what}`);
  assert.ok(best.deepKeyword < 3 * best.shallow, `keyword annotations against shallow chains: ${what}`);
  // About twice as slow on a quiet machine; a loaded one, which runs the
  // suites side by side, moves the ratio more than the growth above.
  assert.ok(best.deep < 4 * best.annotated, `against annotated arrows: ${what}`);
});
