'use strict';
// What a whole request costs from Node next to the parse it starts with:
// `parse`, `toKotlin` and `toSwift`, one call per file of the benchmark
// corpus (bench/corpus.js), sequential and four in flight, the compile
// requests with and without `sourceMap`; then a loop over a tiny source.
// Every row is given as MB/s of source and as a ratio to `parse` in the same
// run, so that a busy machine slows the rows alike.
//
//   node bench/node_request_bench.js [addon.node ...] [--rounds N] [--only REGEX]
//
// `--only` keeps the rows whose names match REGEX (with the rows a ratio
// needs dropped, their ratios are left out): for profiling one kind of
// request alone.
// Each add-on given (default: the package's own) is measured in the same
// run, rows taking turns within each round; a row's figure is its best
// round, with the range of its rounds. The floor rows write the same output
// bytes with Node's own `fs` (a temporary file renamed over the
// destination, as the requests do), over the corpus sequentially and four
// requests' files in flight (each target's output alone, and with its map)
// and for the tiny source: what the file system alone costs per file. The
// rest lines take each request's floor from its time. The map cost lines split what the
// map adds to a sequential request into its second file's write, by that
// measure, and the rest. The
// requests can go under it where the file system makes the renaming thread
// wait for the replaced file's space to be freed (a file system that
// discards freed blocks): they leave that to a thread of their own, which
// Node's `fs` does not.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const corpus = require('./corpus');
const { inFlight } = require('./node_parse_bench');

const root = path.resolve(__dirname, '..');
const MB = 1e6;
const parseOptions = Buffer.from('{}');

// A source of a few lines, as a build tool's watcher sees after an edit of
// a small module.
const TINY = 'export function total(price: number, count: number): number {\n' +
  '  const sum = price * count;\n  return sum;\n}\n';
const TINY_CALLS = 2000;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

// The compile request of one source file under `src`, its outputs under
// `out` (and `map` when `withMap`).
function compileOptions(work, name, ext, withMap) {
  const output = { outDir: path.join(work, 'out'), extname: ext, noColor: true };
  if (withMap) output.sourceMap = path.join(work, 'map');
  return Buffer.from(JSON.stringify({
    input: { root: path.join(work, 'src'), filename: path.join(work, 'src', name) },
    output,
  }));
}

// Lays the corpus out as sources of a project and keeps the files that
// every request compiles (the dialect's rewrite lets some through that a
// back end refuses), so that every row runs over the same bytes.
async function project(kuv, files) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv_request_bench_'));
  const kept = [];
  for (const [i, f] of files.entries()) {
    const name = path.join(path.basename(path.dirname(f.file)), `c${i}.kuv`);
    fs.mkdirSync(path.join(work, 'src', path.dirname(name)), { recursive: true });
    fs.writeFileSync(path.join(work, 'src', name), f.text);
    try {
      await kuv.toKotlin(compileOptions(work, name, 'kt', true));
      await kuv.toSwift(compileOptions(work, name, 'swift', true));
      kept.push({ ...f, name });
    } catch {}
  }
  fs.writeFileSync(path.join(work, 'src', 'tiny.kuv'), TINY);
  await kuv.toKotlin(compileOptions(work, 'tiny.kuv', 'kt', false));
  await kuv.toSwift(compileOptions(work, 'tiny.kuv', 'swift', false));
  return { work, kept };
}

// The rows of one add-on: for each, a function that runs one pass and
// resolves with the bytes of source it went over.
function rows(kuv, work, files) {
  const bytes = files.reduce((n, f) => n + Buffer.byteLength(f.text), 0);
  const req = (request, ext, withMap) => {
    const options = files.map((f) => compileOptions(work, f.name, ext, withMap));
    return {
      seq: async () => { for (const o of options) await kuv[request](o); return bytes; },
      par: async () => {
        await inFlight(options, 4, (o) => kuv[request](o));
        return bytes;
      },
    };
  };
  const k = req('toKotlin', 'kt', false), km = req('toKotlin', 'kt', true);
  const s = req('toSwift', 'swift', false), sm = req('toSwift', 'swift', true);
  const tiny = (call) => async () => {
    for (let i = 0; i < TINY_CALLS; i++) await call();
    return Buffer.byteLength(TINY) * TINY_CALLS;
  };
  const tinyKotlin = compileOptions(work, 'tiny.kuv', 'kt', false);
  const tinySwift = compileOptions(work, 'tiny.kuv', 'swift', false);
  return {
    'parse, sequential': async () => { for (const f of files) await kuv.parse(f.text, parseOptions); return bytes; },
    'parse, 4 in flight': async () => {
      await inFlight(files, 4, (f) => kuv.parse(f.text, parseOptions));
      return bytes;
    },
    'toKotlin, sequential': k.seq,
    'toKotlin, 4 in flight': k.par,
    'toKotlin sourceMap, sequential': km.seq,
    'toKotlin sourceMap, 4 in flight': km.par,
    'toSwift, sequential': s.seq,
    'toSwift, 4 in flight': s.par,
    'toSwift sourceMap, sequential': sm.seq,
    'toSwift sourceMap, 4 in flight': sm.par,
    'tiny parse': tiny(() => kuv.parse(TINY, parseOptions)),
    'tiny toKotlin': tiny(() => kuv.toKotlin(tinyKotlin)),
    'tiny toSwift': tiny(() => kuv.toSwift(tinySwift)),
  };
}

// Node's own `fs` writing what each compile request with its map wrote,
// the way the request does: each output to a temporary beside it, renamed
// over the destination, the output alone and then with its map. Read from
// the requests' outputs once, before timing.
function floorRows(work, files) {
  const bytes = files.reduce((n, f) => n + Buffer.byteLength(f.text), 0);
  const floor = path.join(work, 'floor');
  const write = (some) => async () => {
    for (const [file, data] of some) {
      const dest = path.join(floor, path.relative(work, file));
      fs.mkdirSync(path.dirname(dest), { recursive: true });
      const tmp = `${dest}.${process.pid}.tmp`;
      fs.writeFileSync(tmp, data);
      fs.renameSync(tmp, dest);
    }
    return bytes;
  };
  // Four requests in flight: each slot writes one request's files (the
  // output, then its map) with the async API, each to its temporary renamed
  // over the destination, before it takes the next.
  const writeInFlight = (groups) => async () => {
    await inFlight(groups, 4, async (group) => {
      for (const [file, data] of group) {
        const dest = path.join(floor, path.relative(work, file));
        await fs.promises.mkdir(path.dirname(dest), { recursive: true });
        const tmp = `${dest}.${process.pid}.tmp`;
        await fs.promises.writeFile(tmp, data);
        await fs.promises.rename(tmp, dest);
      }
    });
    return bytes;
  };
  const rows = {};
  for (const [target, ext] of [['Kotlin', 'kt'], ['Swift', 'swift']]) {
    const outputs = [];
    for (const f of files) {
      const code = path.join(work, 'out', f.name.replace(/\.kuv$/, `.${ext}`));
      const map = path.join(work, 'map', f.name.replace(/\.kuv$/, `.${ext}.map`));
      outputs.push([code, fs.readFileSync(code)], [map, fs.readFileSync(map)]);
    }
    rows[`fs floor: ${target} bytes, sequential`] = write(outputs.filter((_, i) => i % 2 === 0));
    rows[`fs floor: ${target} and map bytes, sequential`] = write(outputs);
    const pairs = outputs.filter((_, i) => i % 2 === 0).map((code, i) => [code, outputs[2 * i + 1]]);
    rows[`fs floor: ${target} bytes, 4 in flight`] = writeInFlight(pairs.map(([code]) => [code]));
    rows[`fs floor: ${target} and map bytes, 4 in flight`] = writeInFlight(pairs);
  }
  for (const [target, ext] of [['Kotlin', 'kt'], ['Swift', 'swift']]) {
    const tinyOutput = fs.readFileSync(path.join(work, 'out', `tiny.${ext}`));
    const tinyDest = path.join(floor, `tiny.${ext}`);
    rows[`tiny fs floor: ${target} bytes`] = async () => {
      fs.mkdirSync(floor, { recursive: true });
      for (let i = 0; i < TINY_CALLS; i++) {
        fs.writeFileSync(`${tinyDest}.tmp`, tinyOutput);
        fs.renameSync(`${tinyDest}.tmp`, tinyDest);
      }
      return Buffer.byteLength(TINY) * TINY_CALLS;
    };
  }
  return rows;
}

// What the map adds to a sequential request, per file: the request's time
// with the map less its time without, next to what Node's `fs` takes to
// write the map's file beside the output (its floor rows). The rest is the
// map's own work: recording positions, building and serializing it. Lines
// whose rows were left out are not given.
function mapCost(best, files) {
  const lines = [];
  for (const target of ['Kotlin', 'Swift']) {
    const perFile = (name) => best.bytes / MB / best(name) / files * 1e6;
    const request = perFile(`to${target} sourceMap, sequential`) - perFile(`to${target}, sequential`);
    const write = perFile(`fs floor: ${target} and map bytes, sequential`) -
      perFile(`fs floor: ${target} bytes, sequential`);
    if (Number.isNaN(request)) continue;
    const parts = [`${request.toFixed(1)} us a file more with the map`];
    if (!Number.isNaN(write)) {
      parts.push(`its second file written by Node's fs ${write.toFixed(1)} us`,
        `the rest ${(request - write).toFixed(1)} us`);
    }
    lines.push(`  ${`to${target} map cost, sequential`.padEnd(44)} ${parts.join(', ')}`);
  }
  return lines;
}

// For each request row, its time less the time Node's `fs` takes to write
// the same files the same way (its floor row): the part of the request the
// file system does not account for, as a ratio to `parse` in the same run
// (throughput for the corpus rows, time for the tiny ones, as the targets
// are put). Rows whose request, floor or parse row was left out are not
// given.
function restLines(best) {
  const lines = [];
  const time = (name) => 1 / best(name);
  for (const target of ['Kotlin', 'Swift']) {
    for (const mode of ['sequential', '4 in flight']) {
      for (const map of [false, true]) {
        const request = `to${target}${map ? ' sourceMap' : ''}, ${mode}`;
        const floor = `fs floor: ${target}${map ? ' and map' : ''} bytes, ${mode}`;
        const rest = time(request) - time(floor);
        const ratio = time(`parse, ${mode}`) / rest;
        if (Number.isNaN(ratio)) continue;
        lines.push(`  ${`${request}, rest`.padEnd(44)} ` + (rest > 0
          ? `${(1 / rest).toFixed(1)} MB/s, rest ${ratio.toFixed(2)}x parse`
          : `the request is under its floor (${(1 / -rest).toFixed(1)} MB/s of time less)`));
      }
    }
    const rest = time(`tiny to${target}`) - time(`tiny fs floor: ${target} bytes`);
    const ratio = rest / time('tiny parse');
    if (!Number.isNaN(ratio)) {
      const us = rest * Buffer.byteLength(TINY) / MB * 1e6;
      lines.push(`  ${`tiny to${target}, rest`.padEnd(44)} ` + (rest > 0
        ? `${us.toFixed(1)} us/call, rest ${ratio.toFixed(2)}x the time of tiny parse`
        : `the request is under its floor by ${(-us).toFixed(1)} us/call`));
    }
  }
  return lines;
}

async function main(args) {
  let rounds = 5;
  let only = null;
  const addons = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === '--rounds') rounds = Number(args[++i]);
    else if (args[i] === '--only') only = new RegExp(args[++i]);
    else addons.push(path.resolve(args[i]));
  }
  if (addons.length === 0) addons.push(path.join(root, 'build', 'kuv_binding_node.node'));
  const files = corpus.corpusFiles();
  if (!files) {
    console.error('no corpus: run `node bench/corpus.js` first');
    process.exitCode = 1;
    return;
  }
  const texts = files.map((file) => ({ file, text: fs.readFileSync(file, 'utf8') }));
  const summary = JSON.parse(fs.readFileSync(path.join(corpus.corpusDir, 'summary.json'), 'utf8'));
  const measured = [];
  const works = [];
  for (const addon of addons) {
    const kuv = require(addon);
    const { work, kept } = await project(kuv, texts);
    works.push(work);
    const all = Object.fromEntries(Object.entries({ ...rows(kuv, work, kept), ...floorRows(work, kept) })
      .filter(([name]) => !only || only.test(name)));
    const bytes = kept.reduce((n, f) => n + Buffer.byteLength(f.text), 0);
    if (measured.length === 0) {
      console.log(`corpus: ${kept.length} of ${texts.length} files that every request compiles, ` +
                  `${(bytes / MB).toFixed(2)} MB (${summary.map((s) => s.package).join(', ')}); ` +
                  `tiny: ${Buffer.byteLength(TINY)} bytes, ${TINY_CALLS} calls a pass; ${rounds} rounds`);
    }
    // One warm-up pass of each row.
    for (const run of Object.values(all)) await run();
    measured.push({ addon, bytes, files: kept.length, passes: Object.fromEntries(Object.keys(all).map((name) => [name, []])), all });
  }
  for (let round = 0; round < rounds; round++) {
    for (const m of measured) {
      for (const [name, run] of Object.entries(m.all)) {
        const start = process.hrtime.bigint();
        const bytes = await run();
        const seconds = Number(process.hrtime.bigint() - start) / 1e9;
        m.passes[name].push(bytes / MB / seconds);
      }
    }
  }
  for (const m of measured) {
    console.log(`\n${m.addon}`);
    const best = (name) => (m.passes[name] ? Math.max(...m.passes[name]) : NaN);
    best.bytes = m.bytes;
    const ratio = (text) => (text.startsWith('NaN') ? [] : [text]);
    const ratioTo = {
      'toKotlin sourceMap': 'toKotlin', 'toSwift sourceMap': 'toSwift',
    };
    for (const name of Object.keys(m.passes)) {
      const all = m.passes[name];
      const rate = best(name);
      let note;
      if (name.startsWith('tiny')) {
        const us = (rate_) => Buffer.byteLength(TINY) / MB / rate_ * 1e6;
        note = [`${us(rate).toFixed(1)} us/call (rounds ${us(Math.max(...all)).toFixed(1)}..${us(Math.min(...all)).toFixed(1)})`,
          ...ratio(`${(best('tiny parse') / rate).toFixed(2)}x the time of tiny parse`)].join(', ');
      } else {
        const mode = name.endsWith('4 in flight') ? '4 in flight' : 'sequential';
        const ratios = ratio(`${(rate / best(`parse, ${mode}`)).toFixed(2)}x parse`);
        const kind = name.split(',')[0];
        if (ratioTo[kind]) ratios.push(...ratio(`${(rate / best(`${ratioTo[kind]}, ${mode}`)).toFixed(2)}x without the map`));
        note = [`${rate.toFixed(1)} MB/s (rounds ${Math.min(...all).toFixed(1)}..${Math.max(...all).toFixed(1)}, ` +
               `median ${median(all).toFixed(1)})`, ...ratios].join(', ');
      }
      console.log(`  ${name.padEnd(44)} ${note}`);
    }
    for (const line of mapCost(best, m.files)) console.log(line);
    for (const line of restLines(best)) console.log(line);
  }
  for (const work of works) fs.rmSync(work, { recursive: true, force: true });
}

main(process.argv.slice(2)).catch((error) => { console.error(error.stack); process.exitCode = 1; });
