'use strict';
// Memory of a long-lived host that compiles ever-new content, in two runs,
// each in a process of its own:
//
// - single files: 150,000 calls, each with identifiers, string values and a
//   file name no earlier call used (two of five `parse`, then `toKotlin`,
//   `toSwift`, and `toKotlin` with a source map), four calls in flight;
// - bundles: 30,000 `bundleKotlin` and `bundleSwift` calls (every third with
//   a source map), each over a program of four modules in a folder of its own
//   whose every file, name and string is new, four calls in flight.
//
// Each run prints the resident set after the first tenth of its calls, at
// the end and after the host has been idle for 8 s (the add-on gives memory
// back after 3 idle seconds, and its watch may start once more), each once
// JavaScript's garbage is collected, with the part of it that is
// JavaScript's heap and external memory (what the host's own work and the
// collector's sizing make of it, beyond the add-on's reach). What a
// request interns or registers is released once no request holds it, so the
// host settles at a plateau instead of growing with every call: the end is
// held to at most 1.3x the figure after the first tenth, and idle gives
// memory back (the figure after idle at most the one after the first tenth).
// The exit status is 1 when a run misses either. A last line gives the
// figures less JavaScript's heap and external memory.
//
//   node bench/node_fresh_names_bench.js [addon.node] [--single N] [--bundles N]
//                                        [--only single|bundles] [--idle SECONDS]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..');
const TARGETS = { endOverFirstTenth: 1.3 };

// A source of ordinary shape whose every name and string holds `id`; with
// `dep`, it imports from that module.
function source(id, dep = `dep_${id}`) {
  return `import { helper_${id} } from './${dep}';
export interface Shape_${id} { width_${id}: number; label_${id}: string }
export class Box_${id} {
  private count_${id}: number = 0;
  grow_${id}(step_${id}: number): number {
    const next_${id} = this.count_${id} + step_${id};
    this.count_${id} = next_${id};
    return helper_${id}(next_${id}, "value_${id}");
  }
}
export function make_${id}(shape_${id}: Shape_${id}): string {
  return shape_${id}.label_${id} + "_suffix_${id}" + \`\${shape_${id}.width_${id}}\`;
}
`;
}

// A program of four modules whose names all hold `id`: the entry uses two
// modules, which share a third.
function program(id) {
  const leaf = `export function helper_${id}(n_${id}: number, s_${id}: string): number {
  return n_${id} + s_${id}.length;
}
export const table_${id} = { first_${id}: "one_${id}", second_${id}: 2 };
`;
  return {
    [`leaf_${id}.kuv`]: leaf,
    [`box_${id}.kuv`]: source(id, `leaf_${id}`),
    [`use_${id}.kuv`]: `import { helper_${id}, table_${id} } from './leaf_${id}';
export function use_${id}(x_${id}: number): number {
  return helper_${id}(x_${id}, table_${id}.first_${id});
}
`,
    [`main_${id}.kuv`]: `import { Box_${id} } from './box_${id}';
import { use_${id} } from './use_${id}';
const box_${id} = new Box_${id}();
console.log(box_${id}.grow_${id}(use_${id}(1)), "done_${id}");
`,
  };
}

function requestOptions(input, output) {
  return Buffer.from(JSON.stringify({ input, output }));
}

// One single-file call `n` in the folder `dir`.
async function singleCall(kuv, dir, n) {
  const id = n.toString(36);
  if (n % 5 < 2) return kuv.parse(source(id), Buffer.from('{}'));
  const lane = n % 4;
  const file = path.join(dir, `in_${id}.kuv`);
  fs.writeFileSync(file, source(id));
  const output = { outDir: path.join(dir, `out${lane}`) };
  if (n % 5 === 4) output.sourceMap = path.join(dir, `map${lane}`);
  try {
    await (n % 5 === 3 ? kuv.toSwift : kuv.toKotlin)(requestOptions({ filename: file, root: dir }, output));
  } finally {
    fs.rmSync(file, { force: true });
  }
}

// One bundle call `n` in a folder of its own under `dir`.
async function bundleCall(kuv, dir, n) {
  const id = n.toString(36);
  const src = path.join(dir, `p_${id}`);
  fs.mkdirSync(src);
  for (const [name, text] of Object.entries(program(id))) fs.writeFileSync(path.join(src, name), text);
  const kotlin = n % 2 === 0;
  const output = { outDir: path.join(dir, `out${n % 4}`), extname: kotlin ? 'kt' : 'swift' };
  if (n % 3 === 0) output.sourceMap = path.join(dir, `map${n % 4}`);
  try {
    await (kotlin ? kuv.bundleKotlin : kuv.bundleSwift)(
      requestOptions({ filename: path.join(src, `main_${id}.kuv`), root: src }, output));
  } finally {
    fs.rmSync(src, { recursive: true, force: true });
  }
}

const mb = (bytes) => bytes / 1e6;

// The resident set once JavaScript's garbage is collected: dropped results
// are freed by the collector, and a sample must not count what it has not
// reached yet.
function sample() {
  if (global.gc) global.gc();
  const usage = process.memoryUsage();
  return { rss: mb(usage.rss), js: mb(usage.heapTotal + usage.external) };
}

// In a process of its own: `total` calls of one kind, four in flight.
async function childMain(addon, kind, total, idleSeconds) {
  const kuv = require(addon);
  const call = kind === 'bundles' ? bundleCall : singleCall;
  const first = Math.floor(total / 10);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-fresh-names-'));
  let next = 0;
  let firstSample = null;
  // The folder goes only once the figures are taken: it holds every output
  // of the run (90,000 files after the single-file run), and removing them
  // is the benchmark's own work, which grew its JavaScript heap and the
  // runtime's own memory by 20 to 40 MB, a figure of the benchmark rather
  // than of the host's calls.
  try {
    const started = process.hrtime.bigint();
    const lane = async () => {
      while (next < total) {
        const n = next++;
        await call(kuv, dir, n);
        if (n + 1 === first) firstSample = sample();
      }
    };
    await Promise.all([lane(), lane(), lane(), lane()]);
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    const end = sample();
    await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
    const idle = sample();
    process.stdout.write(JSON.stringify({ seconds, first: firstSample, end, idle }));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function runChild(addon, kind, total, idleSeconds) {
  const run = spawnSync(process.execPath,
    ['--expose-gc', __filename, '--child', addon, kind, String(total), String(idleSeconds)],
    { encoding: 'utf8', maxBuffer: 1 << 20 });
  if (run.status !== 0) throw new Error(`the ${kind} run failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

function main(args) {
  let addon = null;
  const totals = { single: 150000, bundles: 30000 };
  let only = null;
  let idleSeconds = 8;
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--single') totals.single = Number(args[++i]);
    else if (args[i] === '--bundles') totals.bundles = Number(args[++i]);
    else if (args[i] === '--only') only = args[++i];
    else if (args[i] === '--idle') idleSeconds = Number(args[++i]);
    else addon = path.resolve(args[i]);
  }
  addon = addon || require.resolve(root);
  let missed = false;
  for (const kind of ['single', 'bundles']) {
    if (only && only !== kind) continue;
    const total = totals[kind];
    const { seconds, first, end, idle } = runChild(addon, kind, total, idleSeconds);
    const ratio = end.rss / first.rss;
    const ratioMet = ratio <= TARGETS.endOverFirstTenth;
    const idleMet = idle.rss <= first.rss;
    missed = missed || !ratioMet || !idleMet;
    const line = (label, s) => `  ${label.padEnd(26)} ${s.rss.toFixed(1).padStart(7)} MB ` +
                               `(of which JavaScript's heap and external memory ${s.js.toFixed(1)} MB)`;
    console.log(`fresh names, ${kind === 'single' ? 'single files' : 'bundles'}: ${total} calls in ${seconds.toFixed(1)} s`);
    console.log(line(`RSS after ${Math.floor(total / 10)}:`, first));
    console.log(line('RSS at the end:', end));
    console.log(line(`RSS after ${idleSeconds} s idle:`, idle));
    console.log(`  end over first tenth ${ratio.toFixed(2)}x (target at most ${TARGETS.endOverFirstTenth}: ` +
                `${ratioMet ? 'met' : 'missed'}); after idle ${(idle.rss / end.rss).toFixed(2)}x the end ` +
                `(target at most the first tenth's figure: ${idleMet ? 'met' : 'missed'})`);
    // The rest apart from what the collector's sizing of the host's own heap
    // moves: over the bundle run that heap went from about 9 MB to 22 or 39
    // MB, and to 23 MB with every call replaced by an empty turn of the loop.
    const outside = (s) => s.rss - s.js;
    console.log(`  beyond JavaScript's heap and external memory: ${outside(first).toFixed(1)} MB after the first ` +
                `tenth, ${outside(end).toFixed(1)} MB at the end (${(outside(end) / outside(first)).toFixed(2)}x), ` +
                `${outside(idle).toFixed(1)} MB after idle`);
  }
  if (missed) process.exitCode = 1;
}

if (require.main === module) {
  const args = process.argv.slice(2);
  if (args[0] === '--child') {
    childMain(args[1], args[2], Number(args[3]), Number(args[4])).catch((error) => {
      console.error(error.stack);
      process.exit(1);
    });
  } else {
    main(args);
  }
}
