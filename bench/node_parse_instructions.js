'use strict';
// Instructions that one pass of `parse` over the benchmark corpus costs from
// Node, counted by valgrind's callgrind, beside the peer parser's. On a
// noisy machine the wall-clock benchmark (node_parse_bench.js) cannot tell
// changes of a few percent apart; instruction counts repeat to within a
// fraction of a percent, so they show whether a change does less work, and
// how much less, before the timed benchmark is asked whether it is faster.
//
//   node bench/node_parse_instructions.js [addon.node ...]
//
// Each mode is run twice in a process of its own, once with one pass and
// once with four: the difference, divided by three, is one warm pass
// (start-up, the corpus's loading and the first pass's table filling drop
// out). As in the timed benchmark, each pass starts from a collected heap,
// so that where the host's own collections fall does not move the count.
// Every thread's instructions count: the JavaScript thread's and the
// workers'. The add-on's choices of where a call runs go by the clock,
// which runs many times slower under valgrind, so its counts still move by
// a few percent from run to run: each figure is the median of three.
// Needs valgrind; the runs go side by side, one per processor.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, spawnSync } = require('node:child_process');
const corpus = require('./corpus');
const { PASSES, inFlight } = require('./node_parse_bench');

const root = path.resolve(__dirname, '..');

async function passMain(mode, addon, passes) {
  const files = corpus.corpusFiles().map((file) => ({ file, text: fs.readFileSync(file, 'utf8') }));
  const parser = addon ? require(addon) : require(path.join(corpus.peerDir, 'node_modules', 'oxc-parser'));
  const pass = PASSES[mode](parser, files);
  for (let i = 0; i < passes; i++) {
    globalThis.gc();
    await pass();
  }
}

// Instructions of a process that runs `passes` passes of the mode.
function count(mode, addon, passes) {
  return new Promise((resolve, reject) => {
    const args = ['--tool=callgrind', '--callgrind-out-file=/dev/null', process.execPath, '--expose-gc', __filename,
                  '--pass', mode, addon || '', String(passes)];
    const run = spawn('valgrind', args, { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    run.stderr.on('data', (d) => { err += d; });
    run.on('error', reject);
    run.on('close', (code) => {
      const m = /Collected : (\d+)/.exec(err);
      if (code !== 0 || !m) reject(new Error(`${mode} (${passes} passes) failed:\n${err.slice(-2000)}`));
      else resolve(Number(m[1]));
    });
  });
}

async function main(addons) {
  const files = corpus.corpusFiles();
  if (!files) {
    console.error('no corpus: run `node bench/corpus.js` first');
    process.exitCode = 1;
    return;
  }
  if (spawnSync('valgrind', ['--version']).status !== 0) {
    console.error('valgrind is not installed');
    process.exitCode = 1;
    return;
  }
  corpus.ensurePeer();
  const bytes = files.reduce((n, f) => n + fs.statSync(f).size, 0);
  const runs = [['peerSequential', ''], ['peerInFlight', '']];
  for (const addon of addons) runs.push(['sequential', addon], ['inFlight', addon]);
  const rounds = 3;
  const jobs = runs.flatMap(([mode, addon]) =>
    Array.from({ length: rounds }, () => [1, 4].map((n) => () => count(mode, addon, n))).flat());
  const counts = new Array(jobs.length);
  await inFlight(jobs.map((job, i) => ({ job, i })), Math.max(1, os.availableParallelism()),
                 async ({ job, i }) => { counts[i] = await job(); });
  const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
  const perPass = runs.map((_, i) => median(Array.from({ length: rounds }, (_, r) => {
    const at = (i * rounds + r) * 2;
    return (counts[at + 1] - counts[at]) / 3;
  })));
  const line = (label, n, peer) =>
    `${label}: ${(n / 1e6).toFixed(1)}M instructions a pass, ${(n / bytes).toFixed(1)} a source byte` +
    (peer === undefined ? '' : ` (the peer's / ours: ${(peer / n).toFixed(2)}x)`);
  console.log(`corpus: ${files.length} files, ${(bytes / 1e6).toFixed(2)} MB; one warm pass, every thread`);
  console.log(line('peer parseSync sequential', perPass[0]));
  console.log(line('peer parse 4 in flight', perPass[1]));
  addons.forEach((addon, i) => {
    console.log(`\n${addon}`);
    console.log(line('  parse sequential', perPass[2 + 2 * i], perPass[0]));
    console.log(line('  parse 4 in flight', perPass[3 + 2 * i], perPass[1]));
  });
}

if (process.argv[2] === '--pass') {
  passMain(process.argv[3], process.argv[4], Number(process.argv[5]))
    .catch((error) => { console.error(error.stack); process.exit(1); });
} else {
  const addons = process.argv.slice(2).map((a) => path.resolve(a));
  if (addons.length === 0) addons.push(path.join(root, 'build', 'kuv_binding_node.node'));
  main(addons).catch((error) => { console.error(error.message); process.exitCode = 1; });
}
