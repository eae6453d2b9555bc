'use strict';
// The compile suites remove their scratch folders while late work of aborted
// requests may still write into them: removal must end with the folder gone
// once the writes stop, however they interleave with it.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const { Worker } = require('node:worker_threads');
const { removeWhenQuiet } = require('./helpers');

// Writes new files into `dir/out` for `ms` from four other threads, as the
// workers of requests would, so that some land between a removal's listing
// of the folder and its last step.
function writeFor(dir, ms) {
  const source = `
    const fs = require('node:fs');
    const path = require('node:path');
    const { dir, ms } = require('node:worker_threads').workerData;
    const end = Date.now() + ms;
    for (let n = 0; Date.now() < end; n++) {
      try {
        fs.mkdirSync(path.join(dir, 'out'), { recursive: true });
        fs.writeFileSync(path.join(dir, 'out', 'f' + n + '_' + Math.random() + '.kt'), 'x');
      } catch {}
    }`;
  return Promise.all(Array.from({ length: 4 }, () => new Promise((resolve, reject) => {
    const worker = new Worker(source, { eval: true, workerData: { dir, ms } });
    worker.on('exit', resolve);
    worker.on('error', reject);
  })));
}

test('a folder written into while it is removed is gone once the writes stop', async () => {
  for (let round = 0; round < 4; round++) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-removal-'));
    fs.mkdirSync(path.join(dir, 'src'));
    fs.writeFileSync(path.join(dir, 'src', 'a.kuv'), 'let a = 1;\n');
    const writing = writeFor(dir, 300);
    // Let the writer start before the removal does.
    await new Promise((resolve) => setTimeout(resolve, 20));
    await removeWhenQuiet(dir);
    await writing;
    // Whatever the writer managed after the folder went is removed too.
    await removeWhenQuiet(dir);
    assert.equal(fs.existsSync(dir), false);
  }
});
