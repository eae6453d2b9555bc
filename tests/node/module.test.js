'use strict';
// Loading the add-on: in a plain node process, in a worker thread, and the
// set of names it puts on its exports.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const { Worker } = require('node:worker_threads');
const { root, addonPath } = require('./helpers');

// Everything the shipped add-on registers; a name added to the export table
// must be added here, and nothing else may appear.
const EXPECTED_EXPORTS = [
  'BundleKotlinTask', 'bundleKotlin', 'BundleSwiftTask', 'bundleSwift',
  'ParseTask', 'parse', 'KotlinTask', 'toKotlin', 'SwiftTask', 'toSwift', 'getTargetTriple',
];

test('the package loads in a plain node process', () => {
  const script = `process.stdout.write(require(${JSON.stringify(root)}).getTargetTriple())`;
  const env = { ...process.env, KUV_BINDING_PATH: addonPath };
  delete env.NODE_OPTIONS;
  const result = spawnSync(process.execPath, ['-e', script], { env, encoding: 'utf8' });
  assert.equal(result.stderr, '');
  assert.equal(result.status, 0);
  assert.match(result.stdout, /^[a-z0-9_]+-[a-z0-9_]+-[a-z0-9_]+(-[a-z0-9_]+)?$/);
});

test('the exports are exactly the registered entries', () => {
  const binding = require(addonPath);
  // In the fixed order of the export table, whatever the link order.
  assert.deepEqual(Object.keys(binding), EXPECTED_EXPORTS);
  for (const name of EXPECTED_EXPORTS) {
    assert.equal(typeof binding[name], 'function', name);
    assert.equal(binding[name].name, name);
  }
});

test('the add-on loads and answers in a worker thread', async () => {
  const source = `
    const { parentPort, workerData } = require('node:worker_threads');
    parentPort.postMessage(require(workerData).getTargetTriple());
  `;
  const worker = new Worker(source, { eval: true, workerData: addonPath });
  const message = await new Promise((resolve, reject) => {
    worker.once('message', resolve);
    worker.once('error', reject);
  });
  await worker.terminate();
  assert.equal(message, require(addonPath).getTargetTriple());
});

test('worker threads that used the add-on exit without harm to the process', () => {
  // Each worker parses (finished, held, pending and aborted requests) and
  // is then ended or left to exit; the host unloads the add-on with the
  // last of them, and the process must carry on.
  const script = `
    const { Worker } = require('node:worker_threads');
    const addon = ${JSON.stringify(addonPath)};
    const body = (terminate) => \`
      const kuv = require(\${JSON.stringify(addon)});
      const { parentPort } = require('node:worker_threads');
      const c = new AbortController();
      // Results that the worker still holds when it ends: large ones are
      // handed over to JavaScript (ASCII and UTF-16) and freed with it.
      Promise.all([
        kuv.parse('1;', Buffer.from('{}')),
        kuv.parse('let b: number = 2;\\\\n'.repeat(2000), Buffer.from('{}')),
        kuv.parse('let c: string = "\u00e9\u4e2d";\\\\n'.repeat(2000), Buffer.from('{}')),
      ]).then(([r, ...held]) => {
        globalThis.held = held;
        for (let i = 0; i < 8; i++) {
          kuv.parse('let a: number = 1;\\\\n'.repeat(20000), Buffer.from('{}'), i % 2 ? c.signal : undefined)
            .catch(() => {});
        }
        if (\${terminate}) c.abort();
        parentPort.postMessage(JSON.parse(r).type);
      });
    \`;
    (async () => {
      for (let round = 0; round < 4; round++) {
        const terminate = round % 2 === 0;
        const worker = new Worker(body(terminate), { eval: true });
        const type = await new Promise((resolve) => worker.once('message', resolve));
        if (type !== 'Module') throw new Error(type);
        if (terminate) await worker.terminate();
        else await new Promise((resolve) => worker.once('exit', resolve));
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
      const kuv = require(addon);
      process.stdout.write(JSON.parse(await kuv.parse('2;', Buffer.from('{}'))).type);
    })();
  `;
  const result = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', timeout: 120000 });
  assert.equal(result.signal, null, result.stderr);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(result.stdout, 'Module');
});
