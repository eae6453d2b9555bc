'use strict';
// Whether a bundle request costs about linearly in the program: generated
// programs of a few shapes that a quadratic step in some phase would show
// (long chains of modules, of re-exports and of folders, a module graph
// that is one cycle, an entry importing every module of the program, long
// expression chains, a long chain of classes each extending the one before,
// a long chain of unused functions), each at a size n and at ten times its
// source bytes. Each size is bundled in a fresh process; its time is the
// best of the rounds, its peak the process's peak RSS growth over the first
// request.
//
//   node bench/node_scale_bench.js [addon.node] [--rounds N] [--shape NAME]... [--scale F]
//
// Held to: time(10n) at most 15 times time(n), and at every size a peak
// growth of at most 40 times the sources' bytes or 64 MB, whichever is
// more. `--scale` multiplies every size (0.1 for a quick look); the exit
// code is 1 when a shape misses a target.
//
// Besides: one-module bundles of a single long expression against the same
// file through the single-file request of the same target (`bundleKotlin`
// against `toKotlin`, `bundleSwift` against `toSwift`; each in a fresh
// process), and the memory a host keeps after a burst of such bundles (four
// at once, then idle spells: held to at most 50 MB more than before the
// burst). The bundle's peak growth is held to twice the single file's. Its
// time is held to five times: a bundle runs passes over its module that the
// single-file road does not (resolution in the loader's marks and again in
// the bundle's, the simplifier, the dead-branch remover,
// constant propagation on Kotlin, dead-code elimination, renaming, the
// fixer), which cost x2.3-x3.7 on these shapes; the limit catches work per
// link beyond them.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

const root = path.resolve(__dirname, '..');
const TARGETS = { growth: 15, peakPerSourceByte: 40, peakFloor: 64e6 };
// A size that takes longer is stopped and counts as missed.
const TIMEOUT_MS = 120e3;

// Each shape makes a program from a count: files by path relative to the
// source folder, the entry `main.kuv`. `sizes` are the counts of n and of
// about ten times its bytes; `relativeRoot` asks for `input.root` as a
// path relative to the working folder instead of an absolute one.
const SHAPES = {
  'import chain': {
    sizes: [1000, 10000],
    make(n) {
      return importChain(n, (i) => `m${i}.kuv`, (i) => `./m${i}`, './m0');
    },
  },
  'export * chain': {
    sizes: [300, 3000],
    make(n) {
      const files = {};
      for (let i = 0; i < n; i++) {
        files[`m${i}.kuv`] = i + 1 < n
          ? `export * from './m${i + 1}';\nexport const x${i} = ${i};\n`
          : `export const x${i} = ${i};\n`;
      }
      files['main.kuv'] = `import { x0, x${n - 1} } from './m0';\nconsole.log(x0 + x${n - 1});\n`;
      return files;
    },
  },
  // The entry passes on every name of an `export *` chain: each name is
  // listed once at the entry, whatever the chain's length.
  'export * chain, entry passes all on': {
    sizes: [300, 3000],
    make(n) {
      const files = { 'main.kuv': "export * from './m0';\n" };
      for (let i = 0; i < n; i++) {
        files[`m${i}.kuv`] = (i + 1 < n ? `export * from './m${i + 1}';\n` : '') +
          `export const x${i} = ${i};\n`;
      }
      return files;
    },
  },
  // One namespace object over an `export *` chain holds every name of it.
  'namespace object over an export * chain': {
    sizes: [300, 3000],
    make(n) {
      const files = SHAPES['export * chain, entry passes all on'].make(n);
      files['main.kuv'] = "import * as ns from './m0';\nconsole.log(ns);\n";
      return files;
    },
  },
  // Every module of a ring passes on the next one's names: all of them
  // export one set of names.
  'export * ring, entry passes all on': {
    sizes: [1000, 10000],
    make(n) {
      const files = { 'main.kuv': "export * from './m0';\n" };
      for (let i = 0; i < n; i++) {
        files[`m${i}.kuv`] = `export * from './m${(i + 1) % n}';\nexport const x${i} = ${i};\n`;
      }
      return files;
    },
  },
  // Each module reaches the next through the parent folder, so every path
  // asked about holds a `..`.
  'folder chain': {
    sizes: [500, 5000],
    make(n) {
      return importChain(n, (i) => `d${i}/index.kuv`, (i) => `../d${i}`, './d0');
    },
  },
  'folder chain, relative root': {
    relativeRoot: true,
    sizes: [500, 5000],
    make(n) {
      return SHAPES['folder chain'].make(n);
    },
  },
  // n modules hold n^2 imports: ten times the bytes is about 3.2n modules.
  'every module imports every other': {
    sizes: [20, 63],
    make(n) {
      const files = {};
      for (let i = 0; i < n; i++) {
        let text = '';
        for (let j = 0; j < n; j++) if (j !== i) text += `import { f${j} } from './m${j}';\n`;
        text += `export function f${i}(k: number): number {\n  if (k <= 0) return ${i};\n`;
        for (let j = 0; j < n; j++) if (j !== i) text += `  if (k == ${j}) return f${j}(k - 1);\n`;
        text += '  return 0;\n}\n';
        files[`m${i}.kuv`] = text;
      }
      files['main.kuv'] = "import { f0 } from './m0';\nconsole.log(f0(3));\n";
      return files;
    },
  },
  // The entry imports n modules, each of which imports one shared module:
  // the entry's own imports are as many as the program's modules.
  'fan-in': {
    sizes: [1000, 10000],
    make(n) {
      return fanIn(n, (i) => `import { g } from './lib';\nexport const r${i}: number = g(${i});\n`);
    },
  },
  // The same, each module reading the shared one through its namespace.
  'fan-in through namespaces': {
    sizes: [1000, 10000],
    make(n) {
      return fanIn(n, (i) => "import * as L from './lib';\n" +
        `export const r${i}: number = L.g(${i}) + L.base;\n`);
    },
  },
  // The same, every module declaring the same local names.
  'fan-in, one set of local names': {
    sizes: [1000, 10000],
    make(n) {
      return fanIn(n, (i) => `import { g } from './lib';\nconst t: number = g(${i});\n` +
        'function h(x: number): number { return x + t; }\n' +
        `export const r${i}: number = h(${i});\n`);
    },
  },
  '&& chain': {
    sizes: [2000, 20000],
    make(n) {
      return { 'main.kuv': logicalChain(n, '&&') };
    },
  },
  '|| chain': {
    sizes: [2000, 20000],
    make(n) {
      return { 'main.kuv': logicalChain(n, '||') };
    },
  },
  'folded string concatenation': {
    sizes: [4000, 40000],
    make(n) {
      const parts = [];
      for (let i = 0; i < n; i++) parts.push(`'p${i % 100}'`);
      return { 'main.kuv': `const s: string = ${parts.join(' + ')};\nconsole.log(s);\n` };
    },
  },
  // A string variable between literals: no link folds, and each link's
  // check must not look again at the whole chain below it.
  'string concatenation around a variable': {
    sizes: [8000, 80000],
    make(n) {
      const parts = [];
      for (let i = 0; i < n; i++) parts.push(`x + 's${i % 100}'`);
      return { 'main.kuv': `let x: string = 'a';\nconsole.log(${parts.join(' + ')} + x);\n` };
    },
  },
  // Each module imports the next one's function and calls it inside its
  // own, the last imports the first: the whole program is one group of
  // modules that depend on each other, whose statements are ordered at once.
  'ring of functions': {
    sizes: [1000, 10000],
    make(n) {
      return functionRing(n, (j) => `import { f${j} } from './m${j}';\n`, (j) => `f${j}`);
    },
  },
  // The same ring, each module reaching the next through its namespace.
  'ring of namespaces': {
    sizes: [1000, 10000],
    make(n) {
      return functionRing(n, (j) => `import * as m${j} from './m${j}';\n`, (j) => `m${j}.f${j}`);
    },
  },
  // Each class extends the one before and reads a constant of its own; every
  // third one also reads one whose text is a field of a class far up the
  // chain (which the bundle renames, past the numbered forms other fields
  // hold), so each read asks about the members of every class above.
  'class chain': {
    sizes: [1000, 10000],
    make(n) {
      let text = '';
      for (let i = 0; i < n; i++) text += `const x${i}: number = ${i};\n`;
      for (let i = 0; i < n; i += 7) text += `const m${i}: number = ${i};\n`;
      text += 'class C0 { m0: number = 0; }\n';
      for (let i = 1; i < n; i++) {
        const far = i >= 7 && i % 3 === 0 ? ` + m${7 * Math.floor((i - 1) / 14)}` : '';
        text += `class C${i} extends C${i - 1} { m${i}: number = ${i}; ` +
          `f(): number { return x${i}${far}; } }\n`;
      }
      return { 'main.kuv': `${text}console.log(new C${n - 1}().f());\n` };
    },
  },
  'chain of unused functions': {
    sizes: [1000, 10000],
    make(n) {
      let text = '';
      for (let i = 0; i < n; i++) {
        const body = i + 1 < n ? `u${i + 1}(x + 1)` : 'x';
        text += `function u${i}(x: number): number {\n  return ${body};\n}\n`;
      }
      return { 'main.kuv': `${text}console.log(1);\n` };
    },
  },
};

// Modules each importing the next (`file(i)`, reached from the one before
// as `source(i)`), the entry importing the first as `first`.
function importChain(n, file, source, first) {
  const files = {};
  for (let i = 0; i < n; i++) {
    files[file(i)] = i + 1 < n
      ? `import { x${i + 1} } from '${source(i + 1)}';\nexport const x${i} = x${i + 1} + 1;\n`
      : `export const x${i} = 1;\n`;
  }
  files['main.kuv'] = `import { x0 } from '${first}';\nconsole.log(x0);\n`;
  return files;
}

// An entry importing `r<i>` from each of n modules `m<i>` (their text
// `module(i)`) and logging their sum; the modules share `lib.kuv`.
function fanIn(n, module) {
  const files = {
    'lib.kuv': 'export const base: number = 1;\n' +
      'export function g(a: number): number { return a + base; }\n',
  };
  let imports = '';
  let sum = '';
  for (let i = 0; i < n; i++) {
    files[`m${i}.kuv`] = module(i);
    imports += `import { r${i} } from './m${i}';\n`;
    sum += `r${i} + `;
  }
  files['main.kuv'] = `${imports}console.log(${sum}0);\n`;
  return files;
}

// Modules in a ring: module i imports module i + 1 (the last, the first) as
// `importOf(j)` and calls the function `callee(j)` names inside its own.
function functionRing(n, importOf, callee) {
  const files = {};
  for (let i = 0; i < n; i++) {
    const j = (i + 1) % n;
    files[`m${i}.kuv`] = `${importOf(j)}export function f${i}(k: number): number {\n` +
      `  return k <= 0 ? ${i} : ${callee(j)}(k - 1);\n}\n`;
  }
  files['main.kuv'] = "import { f0 } from './m0';\nconsole.log(f0(3));\n";
  return files;
}

// One chain of `op` over comparisons of variables that nothing folds.
function logicalChain(n, op) {
  let text = '';
  for (let i = 0; i < 10; i++) text += `let a${i}: number = ${i};\n`;
  const links = [];
  for (let i = 0; i < n; i++) links.push(`a${i % 10} > ${i}`);
  return `${text}console.log(${links.join(` ${op} `)});\n`;
}

// One-module programs of one long expression, each bundled and compiled as
// a single file: `make(n)` gives the module's text.
const SINGLE_FILE_SHAPES = {
  'member chain, bundle vs single file': {
    n: 1000000,
    make: (n) => `let a: any = 0;\nconsole.log(a${'.b'.repeat(n)});\n`,
  },
  'call chain, bundle vs single file': {
    n: 1000000,
    make: (n) => `let a: any = 0;\nconsole.log(a${'.b()'.repeat(n)});\n`,
  },
  '+ list, bundle vs single file': {
    n: 1000000,
    make: (n) => {
      let text = '';
      for (let i = 0; i < 10; i++) text += `let a${i}: number = ${i};\n`;
      const terms = [];
      for (let i = 0; i < n; i++) terms.push(`a${i % 10}`);
      return `${text}console.log(${terms.join(' + ')});\n`;
    },
  },
};
const SINGLE_FILE_RATIO = { time: 5, peak: 2 };
// The requests compared, by target: the bundle's, then the single file's.
const SINGLE_FILE_TARGETS = [
  { bundle: 'bundleKotlin', single: 'toKotlin', extname: 'kt' },
  { bundle: 'bundleSwift', single: 'toSwift', extname: 'swift' },
];

// Four bundles at once of a member chain of `n` links, then idle spells:
// the host's resident set before, at the burst's peak and after each spell.
const BURST = {
  name: 'memory after a burst',
  n: 1000000,
  concurrent: 4,
  idleSeconds: [1, 5, 10],
  keptLimit: 50e6,
};

function writeProgram(dir, files) {
  for (const [name, text] of Object.entries(files)) {
    const file = path.join(dir, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, text);
  }
}

// In a fresh process, from the folder of the program: a warm-up request of
// a one-module project (the add-on's and the pool's start-up are not the
// request's), then the measured one, `rounds` times; prints the best time
// and the peak growth.
async function childMain(addon, work, relativeRoot, rounds) {
  const kuv = require(addon);
  process.chdir(work);
  const request = (src, out) => kuv.bundleKotlin(Buffer.from(JSON.stringify({
    input: { root: src, filename: path.join(src, 'main.kuv') },
    output: { outDir: out, extname: 'kt', noColor: true },
  })));
  await request(path.join(work, 'warm'), path.join(work, 'warm-out'));
  const src = relativeRoot ? 'src' : path.join(work, 'src');
  try {
    fs.writeFileSync('/proc/self/clear_refs', '5');
  } catch {}
  const before = process.memoryUsage().rss;
  let best = Infinity;
  let peak = 0;
  for (let round = 0; round < rounds; round++) {
    const start = process.hrtime.bigint();
    await request(src, path.join(work, 'out'));
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
    // The peak is the first request's: what a request leaves behind for
    // the next (names a long-lived host keeps) is not this measure's.
    if (round === 0) {
      const status = fs.readFileSync('/proc/self/status', 'utf8');
      peak = Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
    }
  }
  process.stdout.write(JSON.stringify({ seconds: best, growth: Math.max(0, peak - before) }));
}

function peakRss() {
  const status = fs.readFileSync('/proc/self/status', 'utf8');
  return Number(/^VmHWM:\s+(\d+) kB$/m.exec(status)[1]) * 1024;
}

function resetPeak() {
  try {
    fs.writeFileSync('/proc/self/clear_refs', '5');
  } catch {}
}

// `request` (one of SINGLE_FILE_TARGETS' requests, writing files with
// `extname`) of `main.kuv` in the folder `work`, after a warm-up of a
// one-line file; prints the best time of `rounds` and the first round's peak
// growth.
async function childSingleFile(addon, work, request, extname, rounds) {
  const kuv = require(addon);
  const run = (file) => kuv[request](Buffer.from(JSON.stringify({
    input: { root: work, filename: path.join(work, file) },
    output: { outDir: path.join(work, 'out'), extname, noColor: true },
  })));
  await run('warm.kuv');
  resetPeak();
  const before = process.memoryUsage().rss;
  let best = Infinity;
  let peak = 0;
  for (let round = 0; round < rounds; round++) {
    const start = process.hrtime.bigint();
    await run('main.kuv');
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
    if (round === 0) peak = peakRss();
  }
  process.stdout.write(JSON.stringify({ seconds: best, growth: Math.max(0, peak - before) }));
}

// The burst of BURST in the folder `work`, after a warm-up bundle and an
// idle spell; prints the resident sets.
async function childBurst(addon, work) {
  const kuv = require(addon);
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const bundle = (file, out) => kuv.bundleKotlin(Buffer.from(JSON.stringify({
    input: { root: work, filename: path.join(work, file) },
    output: { outDir: path.join(work, out), extname: 'kt', noColor: true },
  })));
  await bundle('warm.kuv', 'warm-out');
  await sleep(4000);
  const before = process.memoryUsage().rss;
  resetPeak();
  await Promise.all(Array.from({ length: BURST.concurrent }, (_, i) => bundle('main.kuv', `out${i}`)));
  const peak = peakRss();
  const idle = [];
  let waited = 0;
  for (const seconds of BURST.idleSeconds) {
    await sleep((seconds - waited) * 1000);
    waited = seconds;
    idle.push(process.memoryUsage().rss);
  }
  process.stdout.write(JSON.stringify({ before, peak, idle }));
}

// Runs a child mode in a fresh process over a folder holding `main.kuv`
// (`text`) and a one-line `warm.kuv`.
function inFreshProcess(text, args) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv_scale_bench_'));
  try {
    writeProgram(work, { 'main.kuv': text, 'warm.kuv': 'console.log(1);\n' });
    const run = spawnSync(process.execPath, [__filename, ...args.map((a) => (a === '<work>' ? work : a))],
      { encoding: 'utf8', maxBuffer: 1 << 20, timeout: TIMEOUT_MS, killSignal: 'SIGKILL' });
    if (run.error && run.error.code === 'ETIMEDOUT') return null;
    if (run.status !== 0) throw new Error(`${args[0]} failed: ${run.stderr}`);
    return JSON.parse(run.stdout);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

// One line per shape of SINGLE_FILE_SHAPES and target; returns the targets
// missed.
function singleFileRows(addon, names, rounds, scale) {
  let missed = 0;
  for (const name of names) {
    const shape = SINGLE_FILE_SHAPES[name];
    const n = Math.max(2, Math.round(shape.n * scale));
    const text = shape.make(n);
    for (const target of SINGLE_FILE_TARGETS) {
      const [bundle, single] = [target.bundle, target.single].map((request) =>
        inFreshProcess(text, ['--child-single-file', addon, '<work>', request, target.extname,
                              String(rounds)]));
      if (!bundle || !single) {
        missed++;
        console.log(`${name} (${target.bundle}): n=${n} stopped after ${TIMEOUT_MS / 1e3} s`);
        continue;
      }
      const time = bundle.seconds / single.seconds;
      const peak = bundle.growth / Math.max(single.growth, 1);
      const met = time <= SINGLE_FILE_RATIO.time && peak <= SINGLE_FILE_RATIO.peak;
      if (!met) missed++;
      const row = (m) => `${(m.seconds * 1e3).toFixed(0)} ms, peak +${(m.growth / 1e6).toFixed(1)} MB`;
      console.log(`${name}: n=${n} (${(Buffer.byteLength(text) / 1e6).toFixed(1)} MB) ` +
                  `${target.bundle} ${row(bundle)}; ${target.single} ${row(single)}; ` +
                  `time x${time.toFixed(1)}, peak x${peak.toFixed(1)} (${met ? 'met' : 'missed'}: ` +
                  `time at most x${SINGLE_FILE_RATIO.time}, peak at most x${SINGLE_FILE_RATIO.peak})`);
    }
  }
  return missed;
}

// The line of BURST; returns the targets missed.
function burstRow(addon, scale) {
  const n = Math.max(2, Math.round(BURST.n * scale));
  const m = inFreshProcess(SINGLE_FILE_SHAPES['member chain, bundle vs single file'].make(n),
    ['--child-burst', addon, '<work>']);
  if (!m) {
    console.log(`${BURST.name}: stopped after ${TIMEOUT_MS / 1e3} s`);
    return 1;
  }
  const mb = (bytes) => `${(bytes / 1e6).toFixed(0)} MB`;
  const kept = m.idle[m.idle.length - 1] - m.before;
  const met = kept <= BURST.keptLimit;
  const spells = BURST.idleSeconds.map((s, i) => `${mb(m.idle[i])} after ${s} s idle`).join(', ');
  console.log(`${BURST.name} (${BURST.concurrent} bundles at once of a ${n}-link member chain): ` +
              `${mb(m.before)} before, peak ${mb(m.peak)}, ${spells}; ${mb(kept)} kept ` +
              `(${met ? 'met' : 'missed'}: at most ${mb(BURST.keptLimit)})`);
  return met ? 0 : 1;
}

function measure(addon, shape, n, rounds) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv_scale_bench_'));
  try {
    const files = shape.make(n);
    writeProgram(path.join(work, 'src'), files);
    writeProgram(path.join(work, 'warm'), { 'main.kuv': 'console.log(1);\n' });
    const bytes = Object.values(files).reduce((sum, text) => sum + Buffer.byteLength(text), 0);
    const run = spawnSync(process.execPath,
      [__filename, '--child', addon, work, shape.relativeRoot ? 'relative' : 'absolute', String(rounds)],
      { encoding: 'utf8', maxBuffer: 1 << 20, timeout: TIMEOUT_MS, killSignal: 'SIGKILL' });
    if (run.error && run.error.code === 'ETIMEDOUT') return { n, bytes, seconds: Infinity, growth: NaN };
    if (run.status !== 0) throw new Error(`bundling ${n} failed: ${run.stderr}`);
    return { n, bytes, ...JSON.parse(run.stdout) };
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
}

function main(args) {
  let rounds = 3;
  let scale = 1;
  let addon = path.join(root, 'build', 'kuv_binding_node.node');
  const only = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--rounds') rounds = Number(args[++i]);
    else if (args[i] === '--scale') scale = Number(args[++i]);
    else if (args[i] === '--shape') only.push(args[++i]);
    else addon = path.resolve(args[i]);
  }
  // A name of no shape is refused by the first loop.
  const names = only.length > 0
    ? only.filter((name) => !(name in SINGLE_FILE_SHAPES) && name !== BURST.name)
    : Object.keys(SHAPES);
  const singleFileNames = only.length > 0
    ? only.filter((name) => name in SINGLE_FILE_SHAPES)
    : Object.keys(SINGLE_FILE_SHAPES);
  const burst = only.length === 0 || only.includes(BURST.name);
  console.log(`bundleKotlin in a fresh process per size, best of ${rounds}; ` +
              `targets: time(10n)/time(n) at most ${TARGETS.growth}, peak growth at most ` +
              `${TARGETS.peakPerSourceByte}x the sources or ${TARGETS.peakFloor / 1e6} MB`);
  let missed = 0;
  for (const name of names) {
    const shape = SHAPES[name];
    if (!shape) throw new Error(`no shape named ${name}`);
    const [small, large] = shape.sizes.map((n) => measure(addon, shape, Math.max(2, Math.round(n * scale)), rounds));
    const row = (m) => {
      if (m.seconds === Infinity) {
        missed++;
        return `n=${m.n} (${(m.bytes / 1e3).toFixed(0)} KB) stopped after ${TIMEOUT_MS / 1e3} s`;
      }
      const limit = Math.max(TARGETS.peakPerSourceByte * m.bytes, TARGETS.peakFloor);
      const ok = m.growth <= limit;
      if (!ok) missed++;
      return `n=${m.n} (${(m.bytes / 1e3).toFixed(0)} KB) ${(m.seconds * 1e3).toFixed(1)} ms, ` +
             `peak +${(m.growth / 1e6).toFixed(1)} MB${ok ? '' : ' (over its limit)'}`;
    };
    const growth = large.seconds / small.seconds;
    const bytesRatio = large.bytes / small.bytes;
    const met = growth <= TARGETS.growth;
    if (!met) missed++;
    console.log(`${name}: ${row(small)}; ${row(large)}; bytes x${bytesRatio.toFixed(1)}, ` +
                `time x${growth.toFixed(1)} (${met ? 'met' : 'missed'})`);
  }
  missed += singleFileRows(addon, singleFileNames, rounds, scale);
  if (burst) missed += burstRow(addon, scale);
  if (missed > 0) {
    console.log(`${missed} target${missed === 1 ? '' : 's'} missed`);
    process.exitCode = 1;
  }
}

if (require.main === module) {
  const args = process.argv.slice(2);
  const failed = (error) => { console.error(error.stack); process.exitCode = 1; };
  if (args[0] === '--child') {
    childMain(args[1], args[2], args[3] === 'relative', Number(args[4])).catch(failed);
  } else if (args[0] === '--child-single-file') {
    childSingleFile(args[1], args[2], args[3], args[4], Number(args[5])).catch(failed);
  } else if (args[0] === '--child-burst') {
    childBurst(args[1], args[2]).catch(failed);
  } else {
    main(args);
  }
}
