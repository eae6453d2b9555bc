'use strict';
// What a whole bundle request costs from Node: `bundleKotlin` and
// `bundleSwift` over a generated program of 1,000 modules, beside a peer
// bundler (esbuild, on the same program written as plain TypeScript) and
// beside the single-file requests `toKotlin` and `toSwift` called once per
// module, one after another. Then, in a fresh process per target, the
// bundle request's peak memory over the sources' bytes.
//
//   node bench/node_bundle_bench.js [addon.node] [--rounds N]
//
// Each row's figure is its best round; rows take turns within a round so
// that a busy machine slows them alike. The peer is fetched from the npm
// registry into the cache folder (scripts/cache_dir.sh) and only timed.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync, spawnSync } = require('node:child_process');
const corpus = require('./corpus');

const root = path.resolve(__dirname, '..');
const PEER = 'esbuild@0.24.2';
const peerDir = path.join(corpus.benchDir, 'bundle-peer');

// Ratios the requests are held to.
const TARGETS = { peer: 2, singleFile: 1.5, peakPerSourceByte: 40 };

function ensurePeer() {
  if (fs.existsSync(path.join(peerDir, 'node_modules', 'esbuild'))) return;
  fs.mkdirSync(peerDir, { recursive: true });
  execFileSync('npm', ['install', '--prefix', peerDir, '--no-audit', '--no-fund', PEER],
    { stdio: ['ignore', 'ignore', 'inherit'] });
}

// A program of 1,000 modules from a fixed seed: 40 shared utilities (some
// chained), the rest each importing two utilities, the next module and now
// and then one seven further on (diamonds), every 150th leading back to an
// earlier one (cycles). Each module also holds work for the optimizer: a
// literal constant read in its function, a branch on a constant condition,
// and every other module a short chain of functions that only unused
// functions call. Written with `ext` (`kuv` or `ts`); both texts are the
// same program.
function program(ext) {
  let seed = 12345;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const count = 1000;
  const utils = 40;
  const files = {};
  for (let m = 0; m < count; m++) {
    const imports = new Set();
    if (m < utils) {
      if (m + 1 < utils && random(2) === 0) imports.add(m + 1);
    } else {
      imports.add(random(utils));
      imports.add(random(utils));
      if (m + 1 < count) imports.add(m + 1);
      if (m + 7 < count && random(3) === 0) imports.add(m + 7);
      if (m % 150 === 149) imports.add(m - 100);
    }
    let text = '';
    for (const dep of imports) text += `import { f${dep} } from './m${dep}';\n`;
    text += `let base = ${m};\n`;
    text += `const scale${m} = ${(m % 7) + 1};\n`;
    if (m % 2 === 0) {
      // Unused, and reached only from unused code: gone after a few runs.
      const chain = 2 + (m % 3);
      for (let k = 0; k < chain; k++) {
        const next = k + 1 < chain ? `unused${m}_${k + 1}(x + ${k})` : `x * ${m}`;
        text += `function unused${m}_${k}(x: number): number {\n  return ${next};\n}\n`;
      }
    }
    text += `export function f${m}(x: number): number {\n`;
    text += `  const v${m} = x * scale${m} + base;\n`;
    text += `  if (${m % 3 === 0 ? 'false' : '0 > 1'}) {\n    return v${m} * ${m + 1};\n  }\n`;
    for (const dep of imports) text += `  if (x > ${m}) return f${dep}(v${m} - 1);\n`;
    text += `  return v${m};\n}\n`;
    files[`m${m}.${ext}`] = text;
  }
  files[`main.${ext}`] = "import { f40 } from './m40';\nconsole.log(f40(1));\n";
  return files;
}

function writeProgram(dir, files) {
  fs.mkdirSync(dir, { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), text);
}

// A request's options as the node suites build them: sources under `src`,
// outputs under `out` with the target's extension.
function requestOptions(src, out, name, extname) {
  return Buffer.from(JSON.stringify({
    input: { root: src, filename: path.join(src, name) },
    output: { outDir: out, extname, noColor: true },
  }));
}

// The process's peak RSS (not getrusage's figure: a spawned child's starts
// from its parent's peak).
function highWaterRss() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
}

// In a fresh process: one bundle request of a one-module project first (the
// add-on's and the pool's start-up are not the request's), then the
// measured one.
async function childMain(addon, request, work) {
  const kuv = require(addon);
  const extname = request === 'bundleKotlin' ? 'kt' : 'swift';
  const warm = path.join(work, `warm-${extname}`);
  writeProgram(path.join(warm, 'src'), { 'main.kuv': 'console.log(1);\n' });
  await kuv[request](requestOptions(path.join(warm, 'src'), path.join(warm, 'out'), 'main.kuv', extname));
  const options = requestOptions(path.join(work, 'kuv'), path.join(work, `peak-${extname}`), 'main.kuv', extname);
  // The peak counted from here on: start-up and the first request may have
  // gone higher than the RSS they left, and that peak is not this request's.
  // Where the system does not allow it, the process's own peak stands.
  try {
    fs.writeFileSync('/proc/self/clear_refs', '5');
  } catch {}
  const before = process.memoryUsage().rss;
  await kuv[request](options);
  const peak = highWaterRss();
  process.stdout.write(JSON.stringify({ before, peak }));
}

// The child asks the add-on for its figures at each step's end
// (KUV_BUNDLE_MEMORY): one line on standard error per request, the measured
// request's last.
function peakInChild(addon, request, work) {
  const run = spawnSync(process.execPath, [__filename, '--child', addon, request, work],
    { encoding: 'utf8', maxBuffer: 1 << 20, env: { ...process.env, KUV_BUNDLE_MEMORY: '1' } });
  if (run.status !== 0) throw new Error(`${request} in a fresh process failed: ${run.stderr}`);
  const marker = 'kuv-bundle-memory ';
  const lines = run.stderr.split('\n').filter((line) => line.startsWith(marker));
  const steps = lines.length > 0 ? JSON.parse(lines[lines.length - 1].slice(marker.length)).steps : [];
  return { ...JSON.parse(run.stdout), steps };
}

// How the peak's growth came about, from the figures at each step's end:
// how far the process's peak rose while loading (the scope's trees and
// records), while preparing and merging (the lists that merging joins), and
// from finalizing to writing (the output), and what the node regions and
// the heap held at the end of each group: the regions in use and the chunks
// mapped for them, the heap's bytes in use and those it keeps resident (its
// freed and partly used pages and its bookkeeping besides). The three rises
// add up to the peak's growth.
function peakSplit(before, peak, steps) {
  const groups = [
    ['scope trees', ['load']],
    ['preparation and merging', ['prepare', 'merge']],
    ['output', ['finalize', 'chain', 'print', 'map', 'emit']],
  ];
  const mb = (bytes) => `${(bytes / 1e6).toFixed(1)} MB`;
  const parts = [];
  let reached = before;
  for (const [label, names] of groups) {
    const last = names[names.length - 1];
    const end = steps.find((s) => s.step === last);
    if (!end) return null;
    const high = Math.min(end.peak, peak);
    const held = [`node regions ${mb(end.regionBytes)} in use of ${mb(end.chunks)} mapped`];
    if (end.heap >= 0) held.push(`heap ${mb(end.heap)} in use of ${mb(end.heapResident)} resident`);
    parts.push(`${label} +${mb(Math.max(0, high - reached))} (after ${last}: ${held.join(', ')})`);
    reached = Math.max(reached, high);
  }
  return parts.join('; ');
}

const seconds = (start) => Number(process.hrtime.bigint() - start) / 1e9;

async function main(args) {
  let rounds = 5;
  let addon = path.join(root, 'build', 'kuv_binding_node.node');
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--rounds') rounds = Number(args[++i]);
    else addon = path.resolve(args[i]);
  }
  ensurePeer();
  const esbuild = require(path.join(peerDir, 'node_modules', 'esbuild'));
  const kuv = require(addon);

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv_bundle_bench_'));
  try {
    const dialect = program('kuv');
    const typescript = program('ts');
    writeProgram(path.join(work, 'kuv'), dialect);
    writeProgram(path.join(work, 'ts'), typescript);
    const src = path.join(work, 'kuv');
    const names = Object.keys(dialect);
    const bytes = names.reduce((n, name) => n + Buffer.byteLength(dialect[name]), 0);
    const tsBytes = Object.values(typescript).reduce((n, text) => n + Buffer.byteLength(text), 0);

    const bundle = (request, extname) => {
      const options = requestOptions(src, path.join(work, `bundle-${extname}`), 'main.kuv', extname);
      return () => kuv[request](options);
    };
    const singleFiles = (request, extname) => {
      const options = names.map((name) => requestOptions(src, path.join(work, `single-${extname}`), name, extname));
      return async () => { for (const o of options) await kuv[request](o); };
    };
    const entry = path.join(work, 'ts', 'main.ts');
    const rows = {
      bundleKotlin: bundle('bundleKotlin', 'kt'),
      bundleSwift: bundle('bundleSwift', 'swift'),
      esbuild: () => esbuild.build({ entryPoints: [entry], bundle: true, write: false, logLevel: 'silent' }),
      'sum(toKotlin)': singleFiles('toKotlin', 'kt'),
      'sum(toSwift)': singleFiles('toSwift', 'swift'),
    };

    const threads = process.env.KUV_THREADS;
    console.log(`program: ${names.length - 1} modules and an entry, ${(bytes / 1e6).toFixed(3)} MB as the dialect, ` +
                `${(tsBytes / 1e6).toFixed(3)} MB as TypeScript; ${rounds} round${rounds === 1 ? '' : 's'}, best of each`);
    console.log(`cores: ${os.availableParallelism()} available to the process, the add-on's pool on ` +
                `${threads ? `${threads} (KUV_THREADS)` : os.availableParallelism()}; ${PEER} as the peer`);

    // One warm-up of each row, which also checks that every request succeeds.
    for (const run of Object.values(rows)) await run();
    const times = Object.fromEntries(Object.keys(rows).map((name) => [name, []]));
    for (let round = 0; round < rounds; round++) {
      for (const [name, run] of Object.entries(rows)) {
        const start = process.hrtime.bigint();
        await run();
        times[name].push(seconds(start));
      }
    }
    const best = (name) => Math.min(...times[name]);
    for (const name of Object.keys(rows)) {
      const all = times[name];
      console.log(`  ${name.padEnd(14)} ${(best(name) * 1e3).toFixed(1).padStart(8)} ms ` +
                  `(rounds ${(Math.min(...all) * 1e3).toFixed(1)}..${(Math.max(...all) * 1e3).toFixed(1)} ms)`);
    }
    const ratio = (a, b, target) => {
      const r = best(a) / best(b);
      console.log(`  ${`${a}/${b}`.padEnd(28)} ${r.toFixed(2).padStart(6)}  (target at most ${target}: ` +
                  `${r <= target ? 'met' : 'missed'})`);
    };
    console.log('ratios:');
    ratio('bundleKotlin', 'esbuild', TARGETS.peer);
    ratio('bundleSwift', 'esbuild', TARGETS.peer);
    ratio('bundleKotlin', 'sum(toKotlin)', TARGETS.singleFile);
    ratio('bundleSwift', 'sum(toSwift)', TARGETS.singleFile);

    console.log('peak RSS less the RSS just before the call, over the sources\' bytes (a fresh process each):');
    for (const request of ['bundleKotlin', 'bundleSwift']) {
      const { before, peak, steps } = peakInChild(addon, request, work);
      const growth = Math.max(0, peak - before);
      const r = growth / bytes;
      console.log(`  ${request.padEnd(14)} ${(growth / 1e6).toFixed(1).padStart(8)} MB ` +
                  `(${(before / 1e6).toFixed(1)} MB before, ${(peak / 1e6).toFixed(1)} MB peak), ` +
                  `${r.toFixed(1)}x the sources (target at most ${TARGETS.peakPerSourceByte}: ` +
                  `${r <= TARGETS.peakPerSourceByte ? 'met' : 'missed'})`);
      const split = peakSplit(before, peak, steps);
      if (split) console.log(`  ${''.padEnd(14)} peak's growth by step: ${split}`);
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

module.exports = { program };

if (require.main === module) {
  const args = process.argv.slice(2);
  const done = args[0] === '--child' ? childMain(args[1], args[2], args[3]) : main(args);
  done.catch((error) => { console.error(error.stack); process.exitCode = 1; });
}
