'use strict';
// Throughput and memory of `parse` from Node, on real TypeScript rewritten to
// the dialect (bench/corpus.js builds it in the cache folder), file by file,
// beside a peer parser (measured as it returns, and with its tree read into
// JavaScript).
//
//   node bench/node_parse_bench.js [addon.node ...]
//
// Each add-on given (default: the package's own) is measured in the same
// run, so that a change can be compared with what it replaces. Every pass
// runs in a process of its own, in turns. Figures:
//   sequential    one call at a time, every file of the corpus (the best
//                 pass, and the median pass)
//   4 in flight   four calls outstanding at all times (the same)
//   per pass      of each mode, medians: the JavaScript thread's time on a
//                 processor, full collections of the host's heap and their
//                 pauses, page faults
//   peak memory   peak RSS of a fresh process that parses one 6.5 MB file
//                 (of ASCII sources only, and of all sources)
//   growth        RSS growth from the 100th to the 1,000th parse of a 300 KB file,
//                 and over 40 passes over the corpus (files of every size)
const fs = require('node:fs');
const path = require('node:path');
const { fork, spawnSync } = require('node:child_process');
const { PerformanceObserver, constants: perfConstants } = require('node:perf_hooks');
const corpus = require('./corpus');

const root = path.resolve(__dirname, '..');
const options = Buffer.from('{}');
const MB = 1e6;

function loadCorpus() {
  let files = corpus.corpusFiles();
  if (!files) return null;
  return files.map((file) => ({ file, text: fs.readFileSync(file, 'utf8') }));
}

async function inFlight(files, width, call) {
  let next = 0;
  const worker = async () => {
    while (next < files.length) {
      const f = files[next++];
      await call(f);
    }
  };
  await Promise.all(Array.from({ length: width }, worker));
}

// Milliseconds the process's threads have spent runnable but waiting for a
// processor (the scheduler's own count), or null where it keeps none. On a
// busy machine this is what makes a pass slow without it doing more work.
function waitedForCpu() {
  try {
    let ns = 0;
    for (const tid of fs.readdirSync('/proc/self/task')) {
      ns += Number(fs.readFileSync(`/proc/self/task/${tid}/schedstat`, 'utf8').split(' ')[1]);
    }
    return ns / 1e6;
  } catch {
    return null;
  }
}

// Milliseconds the JavaScript thread has spent on a processor, or null where
// the scheduler keeps no count. Less swayed by the machine's load than the
// wall clock: a sequential pass runs on this thread.
function jsThreadCpu() {
  try {
    return Number(fs.readFileSync(`/proc/self/task/${process.pid}/schedstat`, 'utf8').split(' ')[0]) / 1e6;
  } catch {
    return null;
  }
}

// Full (mark-compact) collections of the host's heap and their pauses, as
// the host reports them. Reports arrive after the collection, so a pass's
// count is read once the loop has turned after it.
const collections = { count: 0, ms: 0 };
new PerformanceObserver((list) => {
  for (const entry of list.getEntries()) {
    if ((entry.detail ? entry.detail.kind : entry.kind) === perfConstants.NODE_PERFORMANCE_GC_MAJOR) {
      collections.count++;
      collections.ms += entry.duration;
    }
  }
}).observe({ entryTypes: ['gc'] });

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// The passes, by name: what one pass over the corpus does with a parser
// (`kuv`, an add-on, or `oxc`, the peer).
const PASSES = {
  // The peer's result keeps its tree on the native side until `program` is
  // read; reading it brings the whole tree into JavaScript. The figures
  // bracket ours, which hands JavaScript the tree's whole JSON text.
  peerSequential: (oxc, files) => async () => { for (const f of files) oxc.parseSync(f.file, f.text); },
  peerInFlight: (oxc, files) => () => inFlight(files, 4, (f) => oxc.parse(f.file, f.text)),
  peerSequentialTree: (oxc, files) => async () => {
    for (const f of files) void oxc.parseSync(f.file, f.text).program;
  },
  peerInFlightTree: (oxc, files) => () =>
    inFlight(files, 4, async (f) => void (await oxc.parse(f.file, f.text)).program),
  sequential: (kuv, files) => async () => { for (const f of files) await kuv.parse(f.text, options); },
  inFlight: (kuv, files) => () => inFlight(files, 4, (f) => kuv.parse(f.text, options)),
};

// A process of its own for one pass: it loads its parser and the corpus,
// runs warm-up passes (a fresh process takes a few passes to settle: the
// host compiles the loop, the parsers fill their tables, the heaps grow to
// their working size), then measures a pass each time it is asked. Each
// pass keeps a heap, an allocator and worker threads of its own, so that no
// pass pays for what another left behind (the peer's trees read into
// JavaScript are hundreds of megabytes of garbage for the next collection
// to sweep, and a host's freed pages are given back to the system while
// the next pass runs).
const WARM_UP_PASSES = 3;

async function passMain(name, addon) {
  const files = loadCorpus();
  const parser = addon ? require(addon) : require(path.join(corpus.peerDir, 'node_modules', 'oxc-parser'));
  const pass = PASSES[name](parser, files);
  for (let i = 0; i < WARM_UP_PASSES; i++) await pass();
  const run = async () => {
    // Each pass starts from a collected heap.
    globalThis.gc();
    await new Promise((resolve) => setImmediate(resolve));
    const before = { ...collections, cpu: jsThreadCpu(), faults: process.resourceUsage().minorPageFault };
    const waitedBefore = waitedForCpu();
    const start = process.hrtime.bigint();
    await pass();
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    const waitedAfter = waitedForCpu();
    const cpu = jsThreadCpu();
    const faults = process.resourceUsage().minorPageFault;
    // Reports of collections arrive once the loop has turned.
    await new Promise((resolve) => setImmediate(resolve));
    process.send({
      seconds,
      waited: waitedBefore === null ? null : waitedAfter - waitedBefore,
      cpu: cpu === null ? null : cpu - before.cpu,
      collections: collections.count - before.count,
      paused: collections.ms - before.ms,
      faults: faults - before.faults,
    });
  };
  process.on('message', (message) => {
    if (message === 'run') run().catch((error) => { console.error(error.stack); process.exit(1); });
    else process.disconnect();
  });
  process.send('ready');
}

// Starts the process of one pass; resolves once it is warm.
function startPass(name, addon) {
  const proc = fork(__filename, ['--pass', name, addon || ''], { execArgv: ['--expose-gc'] });
  const replies = [];
  let waiting = null;
  const failed = new Promise((_, reject) => proc.on('exit', (code) => {
    if (code !== 0) reject(new Error(`pass ${name} exited with ${code}`));
  }));
  failed.catch(() => {});
  proc.on('message', (message) => {
    if (waiting) { const w = waiting; waiting = null; w(message); } else replies.push(message);
  });
  const next = () => Promise.race([
    failed,
    new Promise((resolve) => { if (replies.length) resolve(replies.shift()); else waiting = resolve; }),
  ]);
  return next().then(() => ({
    run: () => { proc.send('run'); return next(); },
    stop: () => proc.send('stop'),
  }));
}

// Best throughput of each pass over `rounds` rounds, after its warm-up
// passes, and how long threads waited for a processor in that best pass.
// Every pass runs in a process of its own (see passMain); the passes take
// turns within a round, one at a time, so that a machine whose load changes
// over the run slows them alike. Also, as medians over the rounds: the
// throughput, the JavaScript thread's time on a processor, the full
// collections and their pauses, and the page faults of a pass (what
// results cost the host besides the work: collections that their memory
// triggers, and fresh pages).
async function measureAll(files, rounds, passes) {
  const bytes = files.reduce((n, f) => n + Buffer.byteLength(f.text), 0);
  const procs = [];
  for (const [name, addon] of passes) procs.push(await startPass(name, addon));
  const runs = passes.map(() => []);
  for (let i = 0; i < rounds; i++) {
    for (let k = 0; k < procs.length; k++) runs[k].push(await procs[k].run());
  }
  for (const proc of procs) proc.stop();
  return runs.map((all) => {
    const best = all.reduce((a, b) => (b.seconds < a.seconds ? b : a));
    const pick = (key) => (all.every((r) => r[key] !== null) ? median(all.map((r) => r[key])) : null);
    return {
      rate: bytes / MB / best.seconds,
      medianRate: bytes / MB / median(all.map((r) => r.seconds)),
      ms: best.seconds * 1e3,
      waited: best.waited,
      cpu: pick('cpu'),
      collections: pick('collections'),
      paused: pick('paused'),
      faults: pick('faults'),
    };
  });
}

// "JavaScript thread on a processor C ms, N full collections (P ms paused),
// F page faults", medians per pass.
function costNote({ cpu, collections: n, paused, faults }) {
  const onCpu = cpu === null ? '' : `JavaScript thread on a processor ${cpu.toFixed(0)} ms, `;
  return `${onCpu}${n} full collection${n === 1 ? '' : 's'} (${paused.toFixed(1)} ms paused), ${faults} page faults`;
}

// ", threads waited W ms for a processor in its best pass of T ms", when known.
function waitNote({ ms, waited }) {
  return waited === null ? '' : `; threads waited ${waited.toFixed(0)} ms for a processor in its best pass of ${ms.toFixed(0)} ms`;
}

// A single large file: corpus files one after another until the text
// reaches the size.
function bigSource(files, size) {
  let text = '';
  for (let i = 0; text.length < size; i++) text += files[i % files.length].text + '\n';
  return text;
}

// Runs a measurement in a fresh process (peak RSS is per process).
function child(addon, what, arg) {
  const run = spawnSync(process.execPath, ['--expose-gc', __filename, '--child', what, addon, arg],
    { encoding: 'utf8', maxBuffer: 1 << 20 });
  if (run.status !== 0) throw new Error(`${what} failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// The process's peak RSS. Not getrusage's figure: a spawned child's starts
// from its parent's peak.
function highWaterRss() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
}

async function childMain(what, addon, arg) {
  const kuv = require(addon);
  if (what === 'peak') {
    const text = fs.readFileSync(arg, 'utf8');
    await kuv.parse('1;', options);
    const before = process.memoryUsage().rss;
    const json = await kuv.parse(text, options);
    const peak = highWaterRss();
    process.stdout.write(JSON.stringify({ source: Buffer.byteLength(text), json: json.length, before, peak }));
  } else if (what === 'growth') {
    const text = fs.readFileSync(arg, 'utf8');
    const rss = [];
    let first = '';
    let last = '';
    for (let i = 1; i <= 1000; i++) {
      const json = await kuv.parse(text, options);
      if (i === 1) first = json.slice(0, 200);
      last = json.slice(0, 200);
      if (i % 100 === 0) {
        globalThis.gc();
        rss.push(process.memoryUsage().rss);
      }
    }
    process.stdout.write(JSON.stringify({ source: Buffer.byteLength(text), rss, samePositions: first === last }));
  } else if (what === 'corpusGrowth') {
    // Files of every size, as a host parses them: memory that one size frees
    // must serve the others, or the process grows from pass to pass.
    const files = loadCorpus();
    const rss = [];
    for (let pass = 1; pass <= CORPUS_GROWTH_PASSES; pass++) {
      for (const f of files) await kuv.parse(f.text, options);
      if (pass === 1 || pass % 10 === 0) {
        globalThis.gc();
        rss.push(process.memoryUsage().rss);
      }
    }
    process.stdout.write(JSON.stringify({ rss }));
  }
}

// Passes over the corpus in the growth figure; RSS is read after the first
// and after every tenth.
const CORPUS_GROWTH_PASSES = 40;

async function main(addons) {
  const files = loadCorpus();
  if (!files) {
    console.error('no corpus: run `node bench/corpus.js` first');
    process.exitCode = 1;
    return;
  }
  corpus.ensurePeer();
  const bytes = files.reduce((n, f) => n + Buffer.byteLength(f.text), 0);
  const summary = JSON.parse(fs.readFileSync(path.join(corpus.corpusDir, 'summary.json'), 'utf8'));
  const skipped = summary.reduce((n, s) => n + s.skipped, 0);
  console.log(`corpus: ${files.length} files, ${(bytes / MB).toFixed(2)} MB ` +
              `(${summary.map((s) => s.package).join(', ')}); ${skipped} files skipped by the rewrite`);
  const rounds = 7;
  const passes = [['peerSequential'], ['peerInFlight'], ['peerSequentialTree'], ['peerInFlightTree']];
  for (const addon of addons) passes.push(['sequential', addon], ['inFlight', addon]);
  const measured = await measureAll(files, rounds, passes);
  const [peerSeq, peerPar, peerSeqTree, peerParTree, ...ours] = measured.map((m) => m.rate);
  const medians = measured.map((m) => m.medianRate);
  const notes = measured.map(waitNote);
  console.log('figures: the best pass of each, and the median pass');
  console.log(`peer parseSync sequential: ${peerSeq.toFixed(1)} MB/s (median ${medians[0].toFixed(1)}); ` +
              `parse 4 in flight: ${peerPar.toFixed(1)} MB/s (median ${medians[1].toFixed(1)})`);
  if (notes[0]) console.log(`  (sequential${notes[0].slice(1)}; 4 in flight${notes[1].slice(1)})`);
  console.log(`peer with \`program\` read: parseSync sequential: ${peerSeqTree.toFixed(1)} MB/s; ` +
              `parse 4 in flight: ${peerParTree.toFixed(1)} MB/s`);

  // The large and the medium file of the memory figures. Results of ASCII
  // text reach JavaScript without a copy, others are copied: the large file
  // is measured both ways.
  const tmp = path.join(corpus.benchDir, 'tmp');
  fs.mkdirSync(tmp, { recursive: true });
  const ascii = files.filter((f) => !/[^\x00-\x7f]/.test(f.text));
  const bigFiles = { ascii: path.join(tmp, 'big-ascii.ts'), mixed: path.join(tmp, 'big.ts') };
  fs.writeFileSync(bigFiles.ascii, bigSource(ascii, 6.5 * MB));
  fs.writeFileSync(bigFiles.mixed, bigSource(files, 6.5 * MB));
  const medium = path.join(tmp, 'medium.ts');
  fs.writeFileSync(medium, bigSource(files, 0.3 * MB));

  addons.forEach((addon, i) => {
    const [seq, par] = ours.slice(2 * i, 2 * i + 2);
    console.log(`\n${addon}`);
    const [seqMedian, parMedian] = medians.slice(4 + 2 * i, 6 + 2 * i);
    console.log(`  parse sequential:  ${seq.toFixed(1)} MB/s (${(seq / peerSeq).toFixed(2)}x the peer's parseSync, ` +
                `${(seq / peerSeqTree).toFixed(2)}x with \`program\` read); median ${seqMedian.toFixed(1)} MB/s ` +
                `(${(seqMedian / medians[0]).toFixed(2)}x the peer's median)${notes[4 + 2 * i]}`);
    console.log(`  parse 4 in flight: ${par.toFixed(1)} MB/s (${(par / peerPar).toFixed(2)}x the peer's 4 in flight, ` +
                `${(par / peerParTree).toFixed(2)}x with \`program\` read); median ${parMedian.toFixed(1)} MB/s ` +
                `(${(parMedian / medians[1]).toFixed(2)}x the peer's median)${notes[5 + 2 * i]}`);
    console.log(`  per pass (medians): sequential: ${costNote(measured[4 + 2 * i])}; ` +
                `4 in flight: ${costNote(measured[5 + 2 * i])}`);
    for (const [kind, file] of Object.entries(bigFiles)) {
      const peak = child(addon, 'peak', file);
      console.log(`  peak RSS, one parse of ${(peak.source / MB).toFixed(1)} MB (${kind}): ${(peak.peak / MB).toFixed(0)} MB ` +
                  `(${(peak.peak / peak.source).toFixed(1)}x the source; ${(peak.before / MB).toFixed(0)} MB before the parse)`);
    }
    const growth = child(addon, 'growth', medium);
    const mb = growth.rss.map((r) => (r / MB).toFixed(0));
    console.log(`  RSS every 100 parses of ${(growth.source / MB).toFixed(2)} MB: ${mb.join(' ')} MB; ` +
                `growth after the first 100: ${((growth.rss[9] - growth.rss[0]) / MB).toFixed(1)} MB; ` +
                `positions ${growth.samePositions ? 'repeat' : 'grow'}`);
    const corpusGrowth = child(addon, 'corpusGrowth', '');
    const last = corpusGrowth.rss.length - 1;
    console.log(`  RSS after the first and every tenth of ${CORPUS_GROWTH_PASSES} passes over the corpus: ` +
                `${corpusGrowth.rss.map((r) => (r / MB).toFixed(0)).join(' ')} MB; ` +
                `growth after the first: ${((corpusGrowth.rss[last] - corpusGrowth.rss[0]) / MB).toFixed(1)} MB`);
  });
}

// The instruction counter (node_parse_instructions.js) runs the same passes,
// and its valgrind runs side by side the same way.
module.exports = { PASSES, inFlight };

if (require.main !== module) {
  // Loaded for its passes only.
} else if (process.argv[2] === '--pass') {
  passMain(process.argv[3], process.argv[4])
    .catch((error) => { console.error(error.stack); process.exit(1); });
} else if (process.argv[2] === '--child') {
  childMain(process.argv[3], process.argv[4], process.argv[5])
    .catch((error) => { console.error(error.message); process.exitCode = 1; });
} else {
  const addons = process.argv.slice(2).map((a) => path.resolve(a));
  if (addons.length === 0) addons.push(path.join(root, 'build', 'kuv_binding_node.node'));
  main(addons).catch((error) => { console.error(error.message); process.exitCode = 1; });
}
