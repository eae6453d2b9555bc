'use strict';
// A host that exits as soon as its bundle requests settle: the bundler hands
// the release of every loaded module to the pool and does not wait for it,
// so that release may still be running while the process ends. The process
// must still end cleanly, with its own exit code.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, after } = require('node:test');
const { addonPath, removeWhenQuiet } = require('./helpers');

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-bundle-exit-'));
after(() => removeWhenQuiet(scratch));

// Bundles an entry with many declarations (so that its release takes a
// while) on both targets, then exits at once with code 7.
const CHILD = `
const kuv = require(process.argv[1]);
const dir = process.argv[2];
const options = (extname) => Buffer.from(JSON.stringify({
  input: { root: dir, filename: dir + '/main.kuv' },
  output: { outDir: dir + '/out', extname },
}));
Promise.all([kuv.bundleKotlin(options('kt')), kuv.bundleSwift(options('swift'))])
  .then((results) => { process.stdout.write(results.join('\\n')); process.exit(7); },
        (error) => { process.stderr.write(String(error)); process.exit(3); });
`;

test('a process that exits right after its bundle requests settle exits cleanly', () => {
  let source = '';
  for (let i = 0; i < 2000; i++) {
    source += `function f${i}(a: number): number { const b = [a, ${i}]; return b[0] + b[1]; }\n`;
  }
  fs.writeFileSync(path.join(scratch, 'main.kuv'), source);
  for (let run = 0; run < 5; run++) {
    const child = spawnSync(process.execPath, ['-e', CHILD, addonPath, scratch],
      { encoding: 'utf8', timeout: 120000 });
    assert.equal(child.signal, null, child.stderr);
    assert.equal(child.status, 7, child.stderr);
    assert.equal(child.stdout,
      '{"filename":"main.kt","deps":[]}\n{"filename":"main.swift","deps":[]}');
  }
});
