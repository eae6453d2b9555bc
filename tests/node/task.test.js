'use strict';
// The promise machinery shared by every request, through the test add-on's
// probeTask(ms, what, arg, signal).
const assert = require('node:assert/strict');
const { test } = require('node:test');
const { probePath } = require('./helpers');

const probe = require(probePath);

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return { code: error.code, message: error.message };
  }
  assert.fail('the promise resolved');
}

test('results and failures reach the promise with their code', async () => {
  assert.equal(await probe.probeTask(0, 'ok', 'done'), 'done');
  assert.deepEqual(await rejection(probe.probeTask(0, 'invalid', 'bad options')),
    { code: 'InvalidArg', message: 'bad options' });
  assert.deepEqual(await rejection(probe.probeTask(0, 'fail', 'a\u0000b')),
    { code: 'GenericFailure', message: 'a\u0000b' });
  assert.deepEqual(await rejection(probe.probeTask(0, 'throw', 'boom')),
    { code: 'GenericFailure', message: 'failed to handle: boom' });
});

test('work that reaches for thread state it never installed rejects as an internal failure',
  async () => {
    assert.deepEqual(await rejection(probe.probeTask(0, 'no-hygiene', '')), {
      code: 'GenericFailure',
      message: 'failed to handle: no hygiene tables are installed on this thread ' +
        '(a HygieneScope must be active)',
    });
    assert.deepEqual(await rejection(probe.probeTask(0, 'no-handler', 'lost report')), {
      code: 'GenericFailure',
      message: 'failed to handle: no diagnostics handler is installed on this thread ' +
        '(a HandlerScope must be active)',
    });
  });

test('an outcome too long for a JavaScript string still settles the promise', async () => {
  const failed = await rejection(probe.probeTask(0, 'huge-fail', 'report: '));
  assert.equal(failed.code, 'GenericFailure');
  assert.ok(failed.message.startsWith('report: xxx'));
  assert.ok(failed.message.length <= (1 << 20) + 100, `${failed.message.length} characters`);
  assert.match(failed.message, /\n\n\.\.\. \(message cut: \d+ bytes in all\)$/);

  const resolved = await rejection(probe.probeTask(0, 'huge-ok', ''));
  assert.equal(resolved.code, 'GenericFailure');
  assert.match(resolved.message, /^the result \(\d+ bytes\) is too long for a JavaScript string$/);
});

test('work runs on a stack deep enough for the parser', async () => {
  // 100,000 frames of a kilobyte: about 100 MB of stack.
  assert.equal(await probe.probeTask(0, 'deep', '100000'), '100000');
});

test('a deep request gives its stack pages back, each time', () => {
  // Each deep request writes about 100 MB of its stack; the pages below the
  // few megabytes kept must be returned before its promise settles, again
  // after a deep request on a stack that was already trimmed once.
  const { spawnSync } = require('node:child_process');
  const script = `
    const probe = require(${JSON.stringify(probePath)});
    (async () => {
      const grown = [];
      for (let i = 0; i < 8; i++) {
        const before = process.memoryUsage().rss;
        await probe.probeTask(0, 'deep', '100000');
        grown.push(process.memoryUsage().rss - before);
      }
      process.stdout.write(JSON.stringify(grown));
    })();`;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  for (const [i, bytes] of JSON.parse(run.stdout).entries()) {
    assert.ok(bytes < 40e6, `request ${i} kept ${(bytes / 1e6).toFixed(1)} MB more`);
  }
});

test('argument conversion fails synchronously', () => {
  assert.throws(() => probe.probeTask(0, 1, 'x'), /expected a string/);
  assert.throws(() => probe.probeTask(0, 'ok', 'x', {}), /expected an AbortSignal/);
  assert.equal(typeof probe.probeTask(0, 'ok', 'x', null).then, 'function');
});

test('results in the add-on\'s memory arrive as the host decodes their bytes', async () => {
  // Long enough to be handed over without a copy: ASCII runs of every length
  // between two-, three- and four-byte characters, then the same bytes with
  // ill-formed sequences (an encoded surrogate, cut characters) at the
  // start, inside and at the end. Well-formed text is widened where it lies;
  // the rest reaches the host as it was.
  const pieces = ['caf\u00e9', '\u4e2d\u6587', '\u{1F600}'];
  let text = '';
  for (let i = 0; text.length < 9000; i++) text += 'x'.repeat(i % 23) + pieces[i % 3];
  const bytes = Buffer.from(text, 'utf8');
  const cases = [
    bytes,
    Buffer.concat([Buffer.from([0xed, 0xa0, 0x80]), bytes]),
    Buffer.concat([bytes.subarray(0, 5001), Buffer.from([0xe4, 0xb8]), bytes.subarray(5001)]),
    Buffer.concat([bytes, Buffer.from([0xf0, 0x9f])]),
  ];
  for (const [i, b] of cases.entries()) {
    const result = await probe.probeTask(0, 'owned', b.toString('latin1'));
    assert.ok(result === b.toString('utf8'), `case ${i}`);
  }
});

test('abort before and during the work rejects at once', async () => {
  const aborted = AbortSignal.abort();
  assert.deepEqual(await rejection(probe.probeTask(0, 'ok', 'x', aborted)),
    { code: 'Cancelled', message: 'AbortError' });

  const controller = new AbortController();
  const started = Date.now();
  const pending = probe.probeTask(300, 'ok', 'late', controller.signal);
  setTimeout(() => controller.abort(), 20);
  assert.deepEqual(await rejection(pending), { code: 'Cancelled', message: 'AbortError' });
  assert.ok(Date.now() - started < 250, 'the rejection waited for the work');

  // An abort after completion changes nothing.
  const done = new AbortController();
  assert.equal(await probe.probeTask(0, 'ok', 'kept', done.signal), 'kept');
  done.abort();
});

test('an abort before the outcome is delivered rejects; aborted before it commits, work may not', async () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // Aborted while the work runs and before it commits: the promise rejects
  // at once, and the work is refused when it comes to commit.
  const before = probe.probeCommits();
  const early = new AbortController();
  const pending = probe.probeTask(200, 'commit', '0', early.signal);
  setTimeout(() => early.abort(), 20);
  assert.deepEqual(await rejection(pending), { code: 'Cancelled', message: 'AbortError' });
  for (let i = 0; i < 500 && probe.probeCommits().refused === before.refused; i++) await sleep(10);
  assert.deepEqual(probe.probeCommits(),
    { granted: before.granted, refused: before.refused + 1, finished: before.finished });

  // Aborted after the work committed (it then works 300 ms more): the
  // promise rejects at once all the same, and the work goes on to its end.
  const late = new AbortController();
  const committed = probe.probeTask(0, 'commit', '300', late.signal);
  for (let i = 0; i < 500 && probe.probeCommits().granted === before.granted; i++) await sleep(5);
  const aborted = Date.now();
  late.abort();
  assert.deepEqual(await rejection(committed), { code: 'Cancelled', message: 'AbortError' });
  assert.ok(Date.now() - aborted < 250, 'the rejection waited for the work');
  for (let i = 0; i < 500 && probe.probeCommits().finished === before.finished; i++) await sleep(10);
  assert.deepEqual(probe.probeCommits(),
    { granted: before.granted + 1, refused: before.refused + 1, finished: before.finished + 1 });

  // Work that has finished, committed or not, whose outcome waits for the
  // host's thread (held here until the worker is surely done): the abort
  // comes first, and rejects.
  for (const what of ['ok', 'commit']) {
    const controller = new AbortController();
    const done = probe.probeTask(0, what, '0', controller.signal);
    const until = Date.now() + 50;
    while (Date.now() < until);
    controller.abort();
    assert.deepEqual(await rejection(done), { code: 'Cancelled', message: 'AbortError' }, what);
  }
});

test('many tasks in flight, some aborted, all settle exactly once', async () => {
  const controllers = [];
  const promises = [];
  for (let i = 0; i < 400; i++) {
    const c = new AbortController();
    controllers.push(c);
    promises.push(probe.probeTask(i % 3, 'ok', String(i), c.signal));
  }
  for (let i = 0; i < 400; i += 2) controllers[i].abort();
  const results = await Promise.allSettled(promises);
  results.forEach((r, i) => {
    if (i % 2 === 0) {
      assert.equal(r.status, 'rejected');
      assert.equal(r.reason.code, 'Cancelled');
    } else {
      assert.deepEqual(r, { status: 'fulfilled', value: String(i) });
    }
  });
});

// Runs `body` (the statements of an async function that has `probe` at
// hand) in a process of its own, with `env` added to the environment; what
// it writes to stdout, read as JSON. A process that does not finish within
// a minute fails the test instead of holding the suite.
function runInProcess(body, env = {}) {
  const { spawnSync } = require('node:child_process');
  const script = `
    const probe = require(${JSON.stringify(probePath)});
    (async () => {
      ${body}
    })();`;
  const run = spawnSync(process.execPath, ['-e', script], {
    encoding: 'utf8', env: { ...process.env, ...env }, timeout: 60000,
  });
  assert.equal(run.status, 0, run.error ? String(run.error) : run.stderr);
  return JSON.parse(run.stdout);
}

// The same in a process whose pools have one thread each.
function runWithOneWorker(body) {
  return runInProcess(body, { UV_THREADPOOL_SIZE: '1' });
}

test('requests leave the host\'s own worker pool free for the host', () => {
  // A file read made while a long request runs finishes first: the request
  // does not take the host's thread.
  const { order, ms } = runWithOneWorker(`
      const fs = require('node:fs/promises');
      const order = [];
      const started = Date.now();
      const slow = probe.probeTask(1500, 'ok', 'request').then((v) => order.push(v));
      await new Promise((resolve) => setTimeout(resolve, 20));
      const read = fs.readFile(${JSON.stringify(__filename)}, 'utf8').then(() => order.push('read'));
      await Promise.all([slow, read]);
      process.stdout.write(JSON.stringify({ order, ms: Date.now() - started }));`);
  assert.deepEqual(order, ['read', 'request']);
  assert.ok(ms >= 1500, `the request took ${ms} ms`);
});

test('work aborted before a worker starts it is never run', () => {
  // The aborted task, were it run, would hold the one worker for a second
  // before the last one could start.
  const { values, ms } = runWithOneWorker(`
      const started = Date.now();
      const first = probe.probeTask(200, 'ok', 'first');
      const c = new AbortController();
      const aborted = probe.probeTask(1000, 'ok', 'aborted', c.signal).catch((e) => e.code);
      const last = probe.probeTask(0, 'ok', 'last');
      c.abort();
      const values = await Promise.all([first, aborted, last]);
      process.stdout.write(JSON.stringify({ values, ms: Date.now() - started }));`);
  assert.deepEqual(values, ['first', 'Cancelled', 'last']);
  assert.ok(ms < 900, `the last task waited ${ms} ms`);
});

test('outcomes that arrive just as the host\'s loop stops polling are delivered', () => {
  // The loop polls for outcomes for about a millisecond after each event;
  // work of lengths spread around that keeps outcomes arriving just as it
  // stops, one request at a time and two at once. An outcome lost there
  // would leave its promise unsettled and the process waiting.
  const { values } = runInProcess(`
      const values = [];
      for (let i = 0; i < 2000; i++) {
        values.push(await probe.probeTask(0.9 + (i % 40) * 0.005, 'ok', String(i)));
      }
      for (let i = 0; i < 400; i++) {
        const pair = await Promise.all([
          probe.probeTask(0.9 + (i % 40) * 0.005, 'ok', 'a'),
          probe.probeTask(0.8 + (i % 7) * 0.05, 'ok', 'b'),
        ]);
        values.push(pair.join(''));
      }
      process.stdout.write(JSON.stringify({ values }));`);
  const expected = [...Array.from({ length: 2000 }, (_, i) => String(i)), ...Array(400).fill('ab')];
  assert.deepEqual(values, expected);
});

test('threads waiting for requests go back to sleep once requests stop', async () => {
  // Workers and the host's loop stay awake a little after each request;
  // an idle host then uses next to no processor time.
  const work = [];
  for (let i = 0; i < 64; i++) work.push(probe.probeTask(i % 2, 'ok', String(i)));
  await Promise.all(work);
  await new Promise((resolve) => setTimeout(resolve, 50));
  const before = process.cpuUsage();
  await new Promise((resolve) => setTimeout(resolve, 400));
  const used = process.cpuUsage(before);
  const ms = (used.user + used.system) / 1000;
  assert.ok(ms < 100, `${ms} ms of processor time in 400 ms of idleness`);
});

test('KUV_DEBUG=1 reports an internal failure with a backtrace, without it nothing is written, and both reject', () => {
  const { spawnSync } = require('node:child_process');
  const script = `
    const probe = require(${JSON.stringify(probePath)});
    probe.probeTask(0, 'throw', 'broken invariant').then(
      () => { process.exitCode = 3; },
      (e) => { process.stderr.write('rejected: ' + e.code + ': ' + e.message); });
  `;
  const run = (value) => {
    const env = { ...process.env, KUV_DEBUG: value };
    return spawnSync(process.execPath, ['-e', script], { env, encoding: 'utf8' });
  };
  const debug = run('1');
  assert.equal(debug.status, 0);
  assert.match(debug.stdout, /^Panic: .*broken invariant.*\nBacktrace: [^]*\n$/);
  assert.match(debug.stdout, /\n {2}0: /);
  assert.match(debug.stderr, /rejected: GenericFailure: failed to handle: broken invariant$/);

  // Without it the add-on writes nothing on the host's streams: the
  // rejection is the whole report.
  const plain = run('true');
  assert.equal(plain.stdout, '');
  assert.equal(plain.stderr, 'rejected: GenericFailure: failed to handle: broken invariant');
});
