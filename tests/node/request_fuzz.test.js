'use strict';
// A short run of the request fuzz (tests/fuzz/request_fuzz.js): its first
// cases of every family, with short chains, give no crash, hang, unclear
// rejection, injection or overwrite. The long run is a documented command
// (docs/building.md).
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { addonPath } = require('./helpers');

test('the first 80 cases of the request fuzz find nothing', () => {
  const script = path.join(__dirname, '..', 'fuzz', 'request_fuzz.js');
  const run = spawnSync(process.execPath, [script, '--cases', '80', '--jobs', '2', '--scale', '2000',
    '--addon', addonPath], { encoding: 'utf8', timeout: 120000 });
  const counts = /^cases (\d+): crashes (\d+), hangs (\d+), internal failures (\d+), injections (\d+), overwrites (\d+)/m
    .exec(run.stdout);
  assert.ok(counts, `${run.stdout}\n${run.stderr}`);
  assert.deepEqual(counts.slice(1).map(Number), [80, 0, 0, 0, 0, 0], run.stdout);
  assert.equal(run.status, 0, run.stdout);
});
