'use strict';
// The `parse` request end to end through the shipped add-on.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { setMaxListeners } = require('node:events');
const { test } = require('node:test');
const { addonPath, probePath, rejection } = require('./helpers');

const kuv = require(addonPath);
const opts = (o = {}) => Buffer.from(JSON.stringify(o));
// Whether reports are coloured is fixed by the process's first request, so
// assertions on their text look at it without escapes.
const plain = (text) => text.replace(/\u001b\[[0-9;]*m/g, '');

test('a declaration resolves with the module tree; spans are registry positions', async () => {
  const tree = JSON.parse(await kuv.parse('const a: number = 1;', opts()));
  assert.equal(tree.type, 'Module');
  const start = tree.span.start;
  assert.ok(start >= 1);
  assert.equal(tree.span.end - start, 20);
  assert.equal(tree.package, null);
  const [decl] = tree.body;
  assert.equal(decl.type, 'VariableDeclaration');
  assert.equal(decl.kind, 'const');
  assert.deepEqual(decl.span, { start, end: start + 20, ctxt: 0 });
  assert.equal(decl.declarations[0].id.value, 'a');
  assert.equal(decl.declarations[0].init.value, 1);
  // A request's file is released when it ends: the next request gets the
  // same positions again.
  const again = JSON.parse(await kuv.parse('const a: number = 1;', opts()));
  assert.equal(again.span.start, start);
});

test('a fatal syntax error rejects with the report and the "Syntax Error" cause', async () => {
  const error = await rejection(kuv.parse('f(a', opts({ filename: 'x/fatal.kuv', noColor: true })));
  assert.equal(error.code, 'GenericFailure');
  assert.match(plain(error.message), /^error: Expected '\)', got '<eof>'\n/);
  assert.match(plain(error.message), /x\/fatal\.kuv:1:\d+\n/);
  assert.ok(error.message.endsWith('\n\nCaused by:\n    Syntax Error'), error.message);
});

test('recoverable syntax errors reject with the two-cause chain', async () => {
  const error = await rejection(kuv.parse('const r = /a/gg;', opts({ noColor: true })));
  assert.equal(error.code, 'GenericFailure');
  assert.match(plain(error.message), /<anon>:1:/);
  assert.ok(error.message.endsWith(
    '\n\nCaused by:\n' +
    '    0: error was recoverable, but proceeding would result in wrong codegen\n' +
    '    1: Syntax Error'), error.message);
});

test('a token the lexer could not read is told by its own place, whatever else runs', async () => {
  const cases = [
    ['class A 0x ;', "Expected '{', got '<lexing error: Error { span: 1:11..1:11, kind: ExpectedDigit { radix: 16 } }>'"],
    ['let a = 1;\nif \\x ;', "Expected '(', got '<lexing error: Error { span: 2:4..2:4, kind: ExpectedUnicodeEscape }>'"],
    ['class A { x 1e ;', 'Unexpected token `<lexing error: Error { span: 1:15..1:15, kind: ExpectedDigit { radix: 10 } }>`'],
  ];
  const options = opts({ noColor: true });
  for (const [src, said] of cases) {
    const alone = plain((await rejection(kuv.parse(src, options))).message);
    assert.ok(alone.startsWith(`error: ${said}`), alone);
    // A long parse in flight takes the registry's first positions.
    const long = kuv.parse('let b: number = 2;\n'.repeat(20000), options);
    const beside = plain((await rejection(kuv.parse(src, options))).message);
    await long;
    assert.equal(beside, alone);
  }
});

test('options that cannot be read reject with InvalidArg', async () => {
  for (const [text, message] of [
    ['not json', 'expected ident at line 1 column 2'],
    ['', 'EOF while parsing a value at line 1 column 0'],
    ['{"comments": 1}', 'invalid type: integer `1`, expected a boolean at line 1 column 14'],
  ]) {
    const error = await rejection(kuv.parse('1;', Buffer.from(text)));
    assert.equal(error.code, 'InvalidArg');
    assert.equal(error.message, message);
  }
  const deep = '{"x":' + '['.repeat(100000) + ']'.repeat(100000) + '}';
  const error = await rejection(kuv.parse('1;', Buffer.from(deep)));
  assert.equal(error.code, 'InvalidArg');
  assert.match(error.message, /^recursion limit exceeded at line 1 column \d+$/);
});

test('argument conversion failures throw synchronously', () => {
  assert.throws(() => kuv.parse('1;'), /Buffer/);
  assert.throws(() => kuv.parse(1, opts()), /string/);
  assert.throws(() => kuv.parse('1;', opts(), {}), /AbortSignal/);
  assert.throws(() => new kuv.ParseTask(), { message: 'Class contains no `constructor`, can not new it!' });
});

test('ill-formed UTF-8 in the options arrives as U+FFFD', async () => {
  const bytes = Buffer.concat([Buffer.from('{"filename":"a'), Buffer.from([0xff]), Buffer.from('.kuv","noColor":true}')]);
  const error = await rejection(kuv.parse('let a = 1 2;', bytes));
  assert.match(plain(error.message), /a\uFFFD\.kuv:1:11/);
});

test('a file name ending with ">" fails the request cleanly', async () => {
  const error = await rejection(kuv.parse('1;', opts({ filename: 'weird>' })));
  assert.equal(error.code, 'GenericFailure');
  assert.match(error.message, /reserved/);
});

test('abort before the call and while queued rejects with AbortError', async () => {
  const error = await rejection(kuv.parse('1;', opts(), AbortSignal.abort()));
  assert.equal(error.code, 'Cancelled');
  assert.equal(error.message, 'AbortError');
  const controller = new AbortController();
  const pending = kuv.parse('1;'.repeat(200000), opts(), controller.signal);
  controller.abort();
  const late = await rejection(pending);
  assert.equal(late.code, 'Cancelled');
});

test('concurrent requests report only their own diagnostics', async () => {
  const results = await Promise.allSettled(Array.from({ length: 40 }, (_, i) =>
    kuv.parse(`let v${i} = 1 ${i};`, opts({ filename: `file${i}.kuv`, noColor: true }))));
  results.forEach((r, i) => {
    assert.equal(r.status, 'rejected');
    const names = plain(r.reason.message).match(/file\d+\.kuv/g);
    assert.deepEqual([...new Set(names)], [`file${i}.kuv`]);
  });
});

test('every kind of nesting parses up to its limit and fails just above it', async () => {
  // The deepest input of each kind that still parses must parse on the
  // request's stack (an overflow would end the process); one level more is
  // the limit's syntax error, with a position.
  const forms = {
    parens: (n) => '('.repeat(n) + '1' + ')'.repeat(n) + ';',
    arrays: (n) => '['.repeat(n) + ']'.repeat(n) + ';',
    objects: (n) => 'x = ' + '{a:'.repeat(n) + '1' + '}'.repeat(n) + ';',
    blocks: (n) => '{'.repeat(n) + '}'.repeat(n),
    arrows: (n) => 'x => '.repeat(n) + 'x;',
    functions: (n) => 'function f() {'.repeat(n) + '}'.repeat(n),
    types: (n) => 'let x: ' + 'A<'.repeat(n) + 'B' + '>'.repeat(n) + ';',
    classes: (n) => 'class A { m(): void {'.repeat(n) + '}}'.repeat(n),
    templates: (n) => 'x = ' + '`${'.repeat(n) + '1' + '}`'.repeat(n) + ';',
  };
  const parses = async (src) => {
    try {
      await kuv.parse(src, opts({ noColor: true }));
      return true;
    } catch (error) {
      assert.equal(error.code, 'GenericFailure');
      assert.match(plain(error.message), /^error: Nesting is too deep\n --> <anon>:1:\d+\n/);
      return false;
    }
  };
  for (const [name, make] of Object.entries(forms)) {
    let lo = 1, hi = 4096;
    assert.ok(await parses(make(lo)), name);
    assert.ok(!(await parses(make(hi))), name);
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (await parses(make(mid))) lo = mid; else hi = mid;
    }
    assert.ok(lo >= 300, `${name} nests only ${lo} deep`);
  }
});

test('a deep left-leaning binary chain parses without a depth failure', async () => {
  // Binary operands have no nesting limit; their trees are as deep as they
  // are long, and writing and dropping them must not overflow. (Member
  // chains count against the limit: see chains.test.js.)
  for (const src of ['x' + '+1'.repeat(100000) + ';']) {
    const tree = JSON.parse(await kuv.parse(src, opts()));
    assert.equal(tree.body.length, 1);
  }
});

test('repeated labels: the reports are bounded and the request settles', async () => {
  // Each repeated label is reported once per equal enclosing label, so the
  // number of reports grows with the square of the input.
  const started = Date.now();
  const error = await rejection(kuv.parse('l: '.repeat(1000) + 'c;', opts({ noColor: true })));
  assert.equal(error.code, 'GenericFailure');
  const text = plain(error.message);
  assert.ok(text.startsWith('error: Label l is already declared\n'), text.slice(0, 200));
  assert.ok(/\n\n\.\.\. and \d+ more reports, not shown\n\nCaused by:\n {4}0: error was recoverable/.test(text),
    text.slice(-300));
  assert.ok(error.message.length < 20 << 20, `${error.message.length} characters`);
  assert.ok(Date.now() - started < 20000);
});

test('reports come in the order they were made', async () => {
  // A recoverable error, then a fatal one: both reports, and the fatal
  // error's chain.
  const error = await rejection(kuv.parse('const r = /a/gg;\nf(a', opts({ noColor: true })));
  const text = plain(error.message);
  const first = text.indexOf('<anon>:1:'), second = text.indexOf('<anon>:2:');
  assert.ok(first > 0 && second > first, text);
  assert.equal((text.match(/^error: /gm) || []).length, 2);
  assert.ok(text.endsWith('\n\nCaused by:\n    Syntax Error'), text);
});

test('abort after the work started rejects at once; the late outcome is dropped', async () => {
  const source = 'const a: number = 1 + 2 * 3;\n'.repeat(50000);
  const started = Date.now();
  await kuv.parse(source, opts());
  const full = Date.now() - started;

  const controller = new AbortController();
  const t0 = Date.now();
  const pending = kuv.parse(source, opts(), controller.signal);
  setTimeout(() => controller.abort(), Math.min(20, full / 4));
  const error = await rejection(pending);
  assert.deepEqual([error.code, error.message], ['Cancelled', 'AbortError']);
  assert.ok(Date.now() - t0 < full, `rejected after ${Date.now() - t0} ms, a parse takes ${full} ms`);
  // The dropped outcome arrives later and changes nothing; the add-on keeps
  // answering.
  await new Promise((resolve) => setTimeout(resolve, full * 2));
  assert.equal(JSON.parse(await kuv.parse('1;', opts())).type, 'Module');
});

test('one signal shared by many requests aborts every one still pending', async () => {
  const controller = new AbortController();
  setMaxListeners(100, controller.signal);
  const done = await kuv.parse('1;', opts(), controller.signal);
  assert.equal(JSON.parse(done).type, 'Module');
  const pending = Array.from({ length: 50 }, (_, i) =>
    kuv.parse(`let v${i}: number = ${i};\n`.repeat(20000), opts(), controller.signal));
  controller.abort();
  for (const result of await Promise.allSettled(pending)) {
    assert.equal(result.status, 'rejected');
    assert.equal(result.reason.code, 'Cancelled');
  }
});

test('a signal that cannot be read or listened to fails the call synchronously', async () => {
  // Passes the AbortSignal check, but its state getter throws.
  const unreadable = Object.create(AbortSignal.prototype);
  assert.throws(() => kuv.parse('1;', opts(), unreadable), { code: 'ERR_INVALID_THIS' });
  const refusing = new AbortController().signal;
  refusing.addEventListener = () => { throw new Error('no listeners here'); };
  assert.throws(() => kuv.parse('1;', opts(), refusing), { message: 'no listeners here' });
  assert.equal(JSON.parse(await kuv.parse('1;', opts())).type, 'Module');
});

test('a signal that keeps its listener after completion does no harm', async () => {
  const controller = new AbortController();
  // The add-on cannot take its listener off this signal.
  controller.signal.removeEventListener = () => {};
  assert.equal(JSON.parse(await kuv.parse('1;', opts(), controller.signal)).type, 'Module');
  await rejection(kuv.parse('(', opts(), controller.signal));
  globalThis.gc?.();
  controller.abort();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(JSON.parse(await kuv.parse('2;', opts())).type, 'Module');
});

test('a thousand requests in flight all settle without cross-talk', async () => {
  const calls = Array.from({ length: 1000 }, (_, i) =>
    i % 2 ? kuv.parse(`const n${i}: number = ${i};`, opts())
          : kuv.parse(`const n${i} = ;`, opts({ noColor: true })));
  const results = await Promise.allSettled(calls);
  results.forEach((r, i) => {
    if (i % 2) {
      assert.equal(r.status, 'fulfilled');
      assert.equal(JSON.parse(r.value).body[0].declarations[0].id.value, `n${i}`);
    } else {
      assert.equal(r.status, 'rejected');
      // Only its own source line appears in its report.
      assert.deepEqual(plain(r.reason.message).match(/const n\d+/g), [`const n${i}`]);
      assert.match(r.reason.message, /Caused by:/);
    }
  });
});

test('a long loop of short requests still lets the host loop turn', async () => {
  // Short requests may run on the calling thread and settle at once; a loop
  // awaiting one after another must still give timers and I/O their turn
  // well before it ends, and every result must be its own.
  let turned = false;
  setImmediate(() => { turned = true; });
  let turnedAt = -1;
  const n = 4000;
  for (let i = 0; i < n; i++) {
    const tree = JSON.parse(await kuv.parse(`let v${i} = ${i};`, opts()));
    assert.equal(tree.body[0].declarations[0].init.value, i);
    if (turned && turnedAt < 0) turnedAt = i;
  }
  assert.ok(turnedAt >= 0 && turnedAt < n / 2, `the loop turned only at ${turnedAt}`);
});

test('loops of short and medium requests let the host loop turn, in order and each its own', async () => {
  // Sources of up to a few tens of kilobytes run on the calling thread when
  // nothing else is in flight; past a budget their outcomes wait for the
  // loop's next turn. Either way the loop turns well before the end, and
  // each awaited result is the request's own.
  const cases = [
    ['one line', 3000, (i) => `let v${i} = ${i};`],
    ['about 40 KB', 300, (i) => `let v${i} = ${i};\n` + 'let pad: number = 0;\n'.repeat(2000)],
  ];
  for (const [name, n, text] of cases) {
    let turns = 0;
    let turnedAt = -1;
    const tick = setInterval(() => { turns++; }, 0);
    for (let i = 0; i < n; i++) {
      const tree = JSON.parse(await kuv.parse(text(i), opts()));
      assert.equal(tree.body[0].declarations[0].init.value, i, name);
      if (turns > 0 && turnedAt < 0) turnedAt = i;
    }
    clearInterval(tick);
    assert.ok(turnedAt >= 0 && turnedAt < n / 2, `${name}: the loop turned only at ${turnedAt}`);
  }
});

test('short sources settle while every worker is busy, and still let the loop turn', () => {
  // The only worker thread sleeps through a probe task. Short sources run
  // on the calling thread even with that task in flight, so they settle
  // long before it; a source past the bound waits for the worker. A loop of
  // awaited short calls meanwhile still gives the host's loop its turns.
  const script = `
    const probe = require(${JSON.stringify(probePath)});
    const o = Buffer.from('{}');
    const order = [];
    (async () => {
      const busy = probe.probeTask(2500, 'ok', 'busy').then(() => order.push('busy'));
      const pad = 'let pad: number = 0;\\n';
      const sizes = { short: 1, 'just under the bound': 4050 / pad.length, 'past the bound': 4500 / pad.length };
      const settled = Object.entries(sizes).map(([name, lines]) =>
        probe.parse('let v = 1;\\n' + pad.repeat(lines), o).then((json) => {
          if (JSON.parse(json).body[0].declarations[0].init.value !== 1) throw new Error(name);
          order.push(name);
        }));
      let turned = false;
      setImmediate(() => { turned = true; });
      let turnedAt = -1;
      for (let i = 0; i < 2000; i++) {
        const tree = JSON.parse(await probe.parse('let v' + i + ' = ' + i + ';', o));
        if (tree.body[0].declarations[0].init.value !== i) throw new Error('result of call ' + i);
        if (turned && turnedAt < 0) turnedAt = i;
      }
      order.push('loop');
      await Promise.all([busy, ...settled]);
      process.stdout.write(JSON.stringify({ order, turnedAt }));
    })();`;
  const env = { ...process.env, UV_THREADPOOL_SIZE: '1' };
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', env, timeout: 60000 });
  assert.equal(run.status, 0, run.stderr);
  const { order, turnedAt } = JSON.parse(run.stdout);
  assert.deepEqual(order, ['short', 'just under the bound', 'loop', 'busy', 'past the bound']);
  assert.ok(turnedAt >= 0 && turnedAt < 1000, `the loop turned only at ${turnedAt}`);
});

test('a short source with others in flight runs here only once they take every worker', () => {
  // Run here, its promise is settled before the call returns, so a reaction
  // to it runs within the same round of reactions; on a worker it waits for
  // the host's loop to turn. Workers are taken by sleeping probe tasks. A
  // first parse and a task delivered from the loop come before, so that
  // neither the first request's setting up nor the time already spent here
  // makes the outcome wait for the loop.
  const cases = [
    { pool: 2, busy: 1, where: 'worker' },
    { pool: 2, busy: 2, where: 'here' },
    { pool: 3, busy: 1, where: 'worker' },
  ];
  for (const { pool, busy, where } of cases) {
    const script = `
      const probe = require(${JSON.stringify(probePath)});
      (async () => {
        await probe.parse('let w = 0;', Buffer.from('{}'));
        await probe.probeTask(0, 'ok', 'delivered from the loop');
        const sleeping = [];
        for (let i = 0; i < ${busy}; i++) sleeping.push(probe.probeTask(300, 'ok', 'busy'));
        let settled = false;
        const parsed = probe.parse('let v = 1;', Buffer.from('{}')).then((json) => {
          settled = true;
          return JSON.parse(json).body.length;
        });
        for (let i = 0; i < 5; i++) await null;
        const where = settled ? 'here' : 'worker';
        if ((await parsed) !== 1) throw new Error('wrong tree');
        await Promise.all(sleeping);
        process.stdout.write(where);
      })();`;
    const env = { ...process.env, UV_THREADPOOL_SIZE: String(pool) };
    const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', env, timeout: 60000 });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout, where, `${busy} of ${pool} workers taken`);
  }
});

test('a host with nothing else to do stays until every outcome is delivered', () => {
  // Outcomes of work done on the calling thread may wait for the loop's
  // next turn; the host must not exit while one does, leaving the promise
  // unsettled. A plain process and a worker thread that ends meanwhile.
  const loop = `
    const kuv = require(${JSON.stringify(addonPath)});
    const o = Buffer.from('{}');
    (async () => {
      let n = 0;
      for (let i = 0; i < 3000; i++) n += JSON.parse(await kuv.parse('let v = ' + i + ';', o)).body.length;
      process.stdout.write('settled ' + n);
    })();`;
  // A host that never exits fails the test instead of holding the run.
  const limits = { encoding: 'utf8', timeout: 60000 };
  const plainRun = spawnSync(process.execPath, ['-e', loop], limits);
  assert.equal(plainRun.stderr, '');
  assert.equal(plainRun.stdout, 'settled 3000');

  const ended = `
    const { Worker } = require('node:worker_threads');
    const body = \`
      const kuv = require(${JSON.stringify(addonPath)});
      const { parentPort } = require('node:worker_threads');
      const o = Buffer.from('{}');
      (async () => {
        for (let i = 0; ; i++) {
          await kuv.parse('let pad: number = 0;\\\\n'.repeat(200), o);
          if (i === 500) parentPort.postMessage('running');
        }
      })();\`;
    (async () => {
      for (let round = 0; round < 4; round++) {
        const worker = new Worker(body, { eval: true });
        await new Promise((resolve) => worker.once('message', resolve));
        await worker.terminate();
      }
      process.stdout.write('carried on');
    })();`;
  const endedRun = spawnSync(process.execPath, ['-e', ended], limits);
  assert.equal(endedRun.stderr, '');
  assert.equal(endedRun.status, 0);
  assert.equal(endedRun.stdout, 'carried on');
});

test('the first request with noColor fixes plain reports for the process', () => {
  const script = `
    const kuv = require(${JSON.stringify(addonPath)});
    const o = (x) => Buffer.from(JSON.stringify(x));
    (async () => {
      const first = await kuv.parse('let a = 1 2;', o(${'{ noColor: true }'})).catch((e) => e.message);
      const second = await kuv.parse('let a = 1 2;', o({})).catch((e) => e.message);
      process.stdout.write(JSON.stringify([first, second]));
    })();`;
  const env = { ...process.env };
  delete env.NO_COLOR;
  const run = spawnSync(process.execPath, ['-e', script], { env, encoding: 'utf8' });
  const [first, second] = JSON.parse(run.stdout);
  assert.ok(!first.includes('\u001b['));
  assert.ok(!second.includes('\u001b['));

  const colored = spawnSync(process.execPath, ['-e', script.replace('{ noColor: true }', '{}')], { env, encoding: 'utf8' });
  const [plainless] = JSON.parse(colored.stdout);
  assert.ok(plainless.includes('\u001b['), 'without noColor, reports carry ANSI colour');
});

test('a source reads the same as UTF-8 whether it is short or long', async () => {
  // Sources are read as UTF-16 and made UTF-8 by the add-on, long ones on
  // the worker: both must give the host's own conversion, where a surrogate
  // outside a pair becomes U+FFFD. Each text sits at every offset modulo
  // sixteen, so that it falls across the sixteen- and eight-unit steps of
  // the ASCII runs, and the source ends at every offset of those steps.
  const cases = [
    ['plain', 'abc', 'abc'],
    ['Latin-1 and NUL', 'caf\u00e9\u0000\u00ff', 'caf\u00e9\u0000\u00ff'],
    ['two and three bytes', '\u07ff\u0800\u4e2d\uffff\ufeff', '\u07ff\u0800\u4e2d\uffff\ufeff'],
    ['a pair', 'a\ud83d\ude00b', 'a\ud83d\ude00b'],
    ['lone high and low', '\ud800x\udfff', '\ufffdx\ufffd'],
    ['a high at the end', 'x\udbff', 'x\ufffd'],
    ['reversed pair', '\ude00\ud83d', '\ufffd\ufffd'],
    ['ASCII after a lone low', '\udc00abcdefghijklmnop', '\ufffdabcdefghijklmnop'],
  ];
  const padding = `// ${'p'.repeat(9000)}\n`;
  for (const [name, text, expected] of cases) {
    for (let shift = 0; shift < 16; shift++) {
      const line = `${' '.repeat(shift)}let s = "${text}";`;
      for (const source of [line, padding + line]) {
        const tree = JSON.parse(await kuv.parse(source, opts()));
        const init = tree.body[0].declarations[0].init;
        assert.equal(init.value, expected, `${name}, shifted by ${shift}, ${source.length} units`);
      }
    }
  }
});
