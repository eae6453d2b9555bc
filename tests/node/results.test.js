'use strict';
// What a long-lived host sees of `parse` results: correct text however it is
// handed over, positions that do not grow from request to request, parallel
// requests that agree with sequential ones, and memory that stays bounded.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const { test } = require('node:test');
const v8 = require('node:v8');
const vm = require('node:vm');
const { addonPath, probePath } = require('./helpers');

const kuv = require(addonPath);
const opts = (o = {}) => Buffer.from(JSON.stringify(o));

// A module of `n` numbered declarations and functions; ASCII unless `wide`.
function source(n, wide = false) {
  let text = '';
  for (let i = 0; i < n; i++) {
    const s = wide ? `caf\u00e9 ${i} \u4e2d\u6587 \u{1F600}` : `text ${i}`;
    text += `export const v${i}: string = ${JSON.stringify(s)};\n` +
            `function f${i}(a: number, b: string): number { return a + b.length * ${i}; }\n`;
  }
  return text;
}

// The tree with every position made relative to the module's start, so
// trees of the same text from different requests compare equal.
function relative(json) {
  const tree = JSON.parse(json);
  const base = tree.span.start;
  const walk = (node) => {
    if (Array.isArray(node)) return node.forEach(walk);
    if (node === null || typeof node !== 'object') return;
    if (node.span && typeof node.span.start === 'number') {
      node.span.start -= base;
      node.span.end -= base;
    }
    for (const value of Object.values(node)) walk(value);
  };
  walk(tree);
  return tree;
}

test('large ASCII and non-ASCII results are whole, valid JSON and outlive collections', async () => {
  const kept = [];
  for (const wide of [false, true]) {
    // Short sources whose text is still long enough to be handed over (10)
    // are written apart from the others.
    for (const n of [1, 10, 50, 2000]) {
      const text = source(n, wide);
      const json = await kuv.parse(text, opts());
      const tree = JSON.parse(json);
      assert.equal(tree.body.length, 2 * n);
      const last = tree.body[2 * (n - 1)].declaration.declarations[0].init;
      assert.equal(last.value, wide ? `caf\u00e9 ${n - 1} \u4e2d\u6587 \u{1F600}` : `text ${n - 1}`);
      // The string's text as JavaScript sees it, to compare after the
      // collections below.
      kept.push([json, Buffer.from(json).toString('base64')]);
    }
  }
  // Results that JavaScript dropped are freed while kept ones stay intact.
  for (let i = 0; i < 20; i++) await kuv.parse(source(500), opts());
  globalThis.gc?.();
  await new Promise((resolve) => setImmediate(resolve));
  for (const [json, bytes] of kept) {
    assert.equal(Buffer.from(json).toString('base64'), bytes);
    JSON.parse(json);
  }
});

// The host's collector, callable without --expose-gc on the command line.
function collector() {
  v8.setFlagsFromString('--expose-gc');
  return vm.runInNewContext('gc');
}

test('freed result memory is written again without touching results still alive', async () => {
  // The test add-on is the real one plus probes, among them the count of
  // what its result arena holds free.
  const probe = require(probePath);
  const gc = collector();
  const settle = async () => {
    gc();
    // Strings' finalizers may run on the next turn of the loop.
    await new Promise((resolve) => setImmediate(resolve));
  };
  const o = opts();
  // Results JavaScript keeps, handed over without a copy (ASCII, and text
  // made UTF-16), written before the memory around them is freed and reused.
  const kept = [];
  for (const wide of [false, true]) {
    const json = await probe.parse(source(400, wide), o);
    kept.push([json, Buffer.from(json).toString('base64')]);
  }
  const text = source(1500);
  const first = await probe.parse(text, o);
  const start = probe.probeResultMemory();
  assert.ok(first.length * 8 < start.cap, `${first.length} characters per result`);
  // Rounds of results that JavaScript holds together and then drops: more
  // than the arena keeps free, so that it gives them back when they are
  // collected. Each round is written into memory the previous one freed.
  const perRound = Math.ceil((1.25 * start.cap) / first.length);
  for (let round = 0; probe.probeResultMemory().purges < start.purges + 2; round++) {
    assert.ok(round < 6, 'the result arena never reached its cap');
    let held = [];
    for (let i = 0; i < perRound; i++) held.push(await probe.parse(text, o));
    for (const json of held) assert.equal(json, first);
    held = null;
    await settle();
    const stats = probe.probeResultMemory();
    assert.ok(stats.held <= stats.cap, `${stats.held} bytes held free, over the cap of ${stats.cap}`);
  }
  for (const [json, bytes] of kept) assert.equal(Buffer.from(json).toString('base64'), bytes);
});

test('freed memory stays mapped while requests are made and goes back after an idle spell', async () => {
  const probe = require(probePath);
  const gc = collector();
  const o = opts();
  const text = source(1500);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const { idleMs } = probe.probeResultMemory();
  // A host that makes a result every half spell, for longer than a spell in
  // all, dropping each: its freed memory is kept for the next result.
  const start = probe.probeResultMemory();
  for (let i = 0; i < 4; i++) {
    await probe.parse(text, o);
    gc();
    await sleep(idleMs / 2);
  }
  // The last request's names are new: nobody holds them once it has ended,
  // though the table is far from its next round of releases.
  const fresh = Array.from({ length: 2000 }, (_, i) => `let idle_name_${i} = "idle_text_${i}";`).join('\n');
  await probe.parse(fresh, o);
  const names = probe.probeInterning();
  const busy = probe.probeResultMemory();
  assert.equal(busy.idlePurges, start.idlePurges, 'memory was given back while results were made');
  assert.ok(busy.held > 0, 'no freed result memory was kept');
  // The rest of the add-on's memory (the source's copies, the tree) is kept
  // for the next request as well, however long the host takes between them.
  assert.equal(busy.mainDecayMs, -1, 'freed memory decays while requests are made');
  assert.ok(busy.mainHeld > 0, 'no freed memory of the requests was kept');
  // Then no results: within two spells (the watch may have been armed just
  // before the last result), everything held free goes back.
  const deadline = Date.now() + 2 * idleMs + 2000;
  while (probe.probeResultMemory().idlePurges === busy.idlePurges) {
    assert.ok(Date.now() < deadline, 'freed result memory was kept through an idle spell');
    await sleep(100);
  }
  const idle = probe.probeResultMemory();
  assert.equal(idle.held, 0);
  assert.equal(idle.mainHeld, 0, 'freed memory of the requests was kept through an idle spell');
  const idleNames = probe.probeInterning();
  assert.ok(idleNames.released >= names.released + 4000 && idleNames.entries + 4000 <= names.entries,
    `names of ended requests were kept through an idle spell: ${JSON.stringify({ names, idleNames })}`);
  // A result made afterwards arrives whole.
  assert.equal(await probe.parse(text, o), await probe.parse(text, o));
});

test('the positions of a repeated parse do not grow', async () => {
  const text = source(300);
  const first = await kuv.parse(text, opts());
  for (let i = 0; i < 50; i++) await kuv.parse(text, opts({ comments: true }));
  assert.equal(await kuv.parse(text, opts()), first);
});

test('parses in parallel give the trees that sequential ones give', async () => {
  const texts = Array.from({ length: 24 }, (_, i) => source(20 + i * 7, i % 3 === 0));
  const sequential = [];
  for (const text of texts) sequential.push(relative(await kuv.parse(text, opts())));
  for (let round = 0; round < 3; round++) {
    const parallel = await Promise.all(texts.map((text) => kuv.parse(text, opts())));
    parallel.forEach((json, i) => assert.deepEqual(relative(json), sequential[i]));
  }
});

test('memory stays bounded over many parses', () => {
  // Every request registers a file of about 200 KB with its comments; a
  // registry that kept them would grow by some 30 MB between the samples.
  // The allocator gives freed pages back at once here, so that what it
  // keeps for reuse does not blur the figure.
  const script = `
    const kuv = require(${JSON.stringify(addonPath)});
    const text = '// c\\n' + (${source.toString()})(1700);
    const o = Buffer.from('{"comments":true}');
    (async () => {
      const rss = [];
      for (let i = 1; i <= 150; i++) {
        await kuv.parse(text, o);
        if (i === 30 || i === 150) { globalThis.gc(); rss.push(process.memoryUsage().rss); }
      }
      process.stdout.write(JSON.stringify({ bytes: Buffer.byteLength(text), rss }));
    })();`;
  const env = { ...process.env, KUVJE_MALLOC_CONF: 'dirty_decay_ms:0,muzzy_decay_ms:0' };
  const run = spawnSync(process.execPath, ['--expose-gc', '-e', script], { encoding: 'utf8', env });
  assert.equal(run.status, 0, run.stderr);
  const { bytes, rss } = JSON.parse(run.stdout);
  assert.ok(bytes > 190000, `${bytes} bytes`);
  const growth = rss[1] - rss[0];
  assert.ok(growth < 15e6, `grew by ${(growth / 1e6).toFixed(1)} MB from the 30th to the 150th parse`);
});

test('an idle host gives back what a burst of deep bundles took', () => {
  // Four bundles at once of a member chain that every pass walks down: each
  // takes tens of megabytes of stack on the thread it runs on, besides the
  // trees. Two idle spells later the host holds little more than before.
  const script = `
    const fs = require('node:fs');
    const os = require('node:os');
    const path = require('node:path');
    const kuv = require(${JSON.stringify(addonPath)});
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-idle-'));
    fs.writeFileSync(path.join(dir, 'main.kuv'), 'let a: any = 0;\\nconsole.log(a' + '.b'.repeat(300000) + ');\\n');
    fs.writeFileSync(path.join(dir, 'warm.kuv'), 'console.log(1);\\n');
    const bundle = (file, out) => kuv.bundleKotlin(Buffer.from(JSON.stringify({
      input: { root: dir, filename: path.join(dir, file) },
      output: { outDir: path.join(dir, out), noColor: true },
    })));
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    (async () => {
      await bundle('warm.kuv', 'warm');
      await sleep(3500);
      globalThis.gc();
      const before = process.memoryUsage().rss;
      fs.writeFileSync('/proc/self/clear_refs', '5');
      await Promise.all([0, 1, 2, 3].map((i) => bundle('main.kuv', 'out' + i)));
      const status = fs.readFileSync('/proc/self/status', 'utf8');
      const burst = Number(/^VmHWM:\\s+(\\d+) kB$/m.exec(status)[1]) * 1024;
      await sleep(7000);
      globalThis.gc();
      const idle = process.memoryUsage().rss;
      fs.rmSync(dir, { recursive: true, force: true });
      process.stdout.write(JSON.stringify({ before, burst, idle }));
    })();`;
  const run = spawnSync(process.execPath, ['--expose-gc', '-e', script], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const { before, burst, idle } = JSON.parse(run.stdout);
  const mb = (bytes) => (bytes / 1e6).toFixed(1);
  assert.ok(burst - before > 150e6, `the burst took only ${mb(burst - before)} MB at its peak`);
  assert.ok(idle - before < 50e6,
    `${mb(idle - before)} MB more after idle than before the burst (${mb(burst - before)} MB at its peak)`);
});

test('results of many sizes are written where earlier ones were freed', () => {
  // Mostly small results with a few large ones, as a host's files come: the
  // pages freed by a collection lie together in stretches many times larger
  // than the next small result. Those stretches must serve the small
  // results; were they left for larger ones only, every small result would
  // take fresh memory and the result arena would grow with each round.
  const script = `
    const probe = require(${JSON.stringify(probePath)});
    const source = ${source.toString()};
    let seed = 12345;
    const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
    const texts = Array.from({ length: 200 },
        () => source(Math.round(Math.exp(random() * Math.log(100))), random() < 0.1));
    const o = Buffer.from('{}');
    (async () => {
      const mapped = [];
      for (let round = 1; round <= 100; round++) {
        for (const text of texts) await probe.parse(text, o);
        if (round === 20 || round === 100) mapped.push(probe.probeResultMemory().mapped);
      }
      process.stdout.write(JSON.stringify(mapped));
    })();`;
  const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const [warm, last] = JSON.parse(run.stdout);
  assert.ok(warm > 0, 'the result arena reports no mapped memory');
  const growth = last - warm;
  assert.ok(growth < 16 * 2 ** 20,
            `the result arena grew by ${(growth / 2 ** 20).toFixed(0)} MB over 16,000 results`);
});
