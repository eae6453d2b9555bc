'use strict';
// A `<` after an expression may open type arguments, which the parser reads
// as an attempt before it reads a comparison. In `a < a < ... b` the attempt
// at the first `<` nests two levels per later `<`; once that reading nests
// past the limit the request is refused with the limit's error, at once,
// where each `<` used to read on to the limit again (2.5 s for 128 KiB).
//
// The request runs in a child process with a time limit, so that a parse
// that never settles fails the test instead of stalling the runner.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { addonPath } = require('./helpers');

const CHILD = `
  const kuv = require(process.env.ADDON);
  const src = 'a < '.repeat(Number(process.env.LINKS)) + 'b';
  const plain = (text) => text.replace(/\\u001b\\[[0-9;]*m/g, '');
  (async () => {
    const started = process.hrtime.bigint();
    let out;
    try {
      await kuv.parse(src, Buffer.from(JSON.stringify({ noColor: true })));
      out = { ok: true };
    } catch (error) {
      const text = plain(error.message);
      const place = /<anon>:(\\d+):(\\d+)/.exec(text);
      out = { ok: false, first: text.split('\\n')[0], line: place && Number(place[1]),
              column: place && Number(place[2]) };
    }
    out.ms = Number(process.hrtime.bigint() - started) / 1e6;
    out.length = src.length;
    process.stdout.write(JSON.stringify(out));
  })();`;

test('parse of a 128 KiB comparison chain settles quickly with the nesting error inside it', () => {
  const links = 32767;
  const env = { ...process.env, ADDON: addonPath, LINKS: String(links) };
  const run = spawnSync(process.execPath, ['-e', CHILD], { encoding: 'utf8', env, timeout: 20000 });
  assert.equal(run.status, 0, `the child ended with ${run.status} ${run.signal}: ${run.stderr}`);
  const result = JSON.parse(run.stdout);
  assert.equal(result.ok, false);
  assert.equal(result.first, 'error: Nesting is too deep');
  assert.equal(result.line, 1);
  assert.ok(result.column > 1 && result.column <= result.length, `column ${result.column}`);
  assert.ok(result.ms < 3000, `took ${result.ms} ms`);
});
