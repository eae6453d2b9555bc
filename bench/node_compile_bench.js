'use strict';
// Whole `toKotlin` / `toSwift` requests from Node, files written included:
// the cost a build tool pays per file, which the C++ request benchmark
// (to_kotlin_bench.cpp) leaves out.
//
//   node bench/node_compile_bench.js [addon.node] [toKotlin|toSwift] [small|16k|1m|corpus] [passes]
//
// Inputs: `small` is the golden inputs of the compile suites (a few hundred
// bytes each, where the writing weighs most); `16k` and `1m` are 16 files
// of about 16 KiB and 2 of about 1 MiB of generated functions; `corpus` is
// the files of the parse benchmark's corpus (bench/corpus.js) that the
// request compiles (the others are left out before the first pass). Every pass
// compiles each input once, with its map, into the same output folders, so
// from the second pass on every request replaces files that exist, as in a
// rebuild. Prints the best and median pass: MB/s of source, microseconds
// per request.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const [addon = path.join(root, 'build', 'kuv_binding_node.node'), request = 'toKotlin',
  kind = 'small', passesText = '40'] = process.argv.slice(2);
const kuv = require(path.resolve(addon));
const extname = request === 'toKotlin' ? 'kt' : 'swift';

// A module of `count` functions, each a few lines long.
function generated(count, tag) {
  let text = '';
  for (let i = 0; i < count; i++) {
    text += `export function ${tag}_${i}(price: number, count: number): number {\n` +
      `  const sum = price * count + ${i};\n  if (sum > ${i * 3}) {\n    return sum - 1;\n  }\n` +
      '  return sum;\n}\n\n';
  }
  return text;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv_compile_bench_'));
const src = path.join(work, 'src');
fs.mkdirSync(src);
const names = [];
if (kind === 'small') {
  const golden = path.join(root, 'tests', 'kuv', 'golden', request === 'toKotlin' ? 'to_kotlin' : 'to_swift');
  for (const name of fs.readdirSync(golden).filter((n) => n.endsWith('.kuv') && !n.startsWith('fail_'))) {
    fs.copyFileSync(path.join(golden, name), path.join(src, name));
    names.push(name);
  }
} else if (kind === 'corpus') {
  const files = require('./corpus').corpusFiles();
  if (!files) throw new Error('no corpus: run node bench/corpus.js first');
  files.forEach((file, i) => {
    const name = `c${i}.kuv`;
    fs.copyFileSync(file, path.join(src, name));
    names.push(name);
  });
} else {
  const [files, functions] = kind === '16k' ? [16, 110] : [2, 7000];
  for (let f = 0; f < files; f++) {
    fs.writeFileSync(path.join(src, `m${f}.kuv`), generated(functions, `f${f}`));
    names.push(`m${f}.kuv`);
  }
}
const requestOf = (name) => Buffer.from(JSON.stringify({
  input: { root: src, filename: path.join(src, name) },
  output: { outDir: path.join(work, 'out'), extname, sourceMap: path.join(work, 'map'), noColor: true },
}));
let requests = names.map(requestOf);
let bytes = names.reduce((sum, name) => sum + fs.statSync(path.join(src, name)).size, 0);

(async () => {
  if (kind === 'corpus') {
    const kept = [];
    for (const name of names) {
      try {
        await kuv[request](requestOf(name));
        kept.push(name);
      } catch {}
    }
    requests = kept.map(requestOf);
    bytes = kept.reduce((sum, name) => sum + fs.statSync(path.join(src, name)).size, 0);
  }
  const passes = [];
  for (let p = 0; p < Number(passesText); p++) {
    const start = process.hrtime.bigint();
    for (const options of requests) await kuv[request](options);
    passes.push(Number(process.hrtime.bigint() - start) / 1e9);
  }
  fs.rmSync(work, { recursive: true, force: true });
  passes.sort((a, b) => a - b);
  const show = (seconds) => `${(bytes / seconds / 1e6).toFixed(1)} MB/s, ` +
    `${((seconds / requests.length) * 1e6).toFixed(0)} us/request`;
  console.log(`${request} ${kind}: ${requests.length} files, ${bytes} bytes; ` +
    `best ${show(passes[0])}; median ${show(passes[passes.length >> 1])}`);
})();
