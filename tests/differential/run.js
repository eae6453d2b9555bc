#!/usr/bin/env node
'use strict';
// The differential check: generated programs run under Node (each module
// transpiled alone and imported as a native ES module) against the same
// programs bundled by `bundleKotlin`, compiled by kotlinc and run on the JVM.
// See README.md beside this file.
//
//   node tests/differential/run.js --seeds 0..499 [--jobs N] [--shrink N] [--keep]
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { generate, files, hostText, OUTSIDE } = require('./generate');

const here = __dirname;
const root = path.resolve(here, '../..');

// ---------------------------------------------------------------------------
// Options

function parseArgs(argv) {
  const opts = { seeds: [], jobs: 2, shrink: 6, keep: false, batch: 100, addon: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    const val = () => { if (i + 1 >= argv.length) throw new Error(`${a} needs a value`); return argv[++i]; };
    if (a === '--seeds') {
      for (const piece of val().split(',')) {
        const m = /^(\d+)(?:\.\.(\d+))?$/.exec(piece);
        if (!m) throw new Error(`bad seed range: ${piece}`);
        const lo = Number(m[1]);
        const hi = m[2] === undefined ? lo : Number(m[2]);
        for (let s = lo; s <= hi; s++) opts.seeds.push(s);
      }
    } else if (a === '--jobs') opts.jobs = Math.max(1, Number(val()));
    else if (a === '--shrink') opts.shrink = Math.max(0, Number(val()));
    else if (a === '--batch') opts.batch = Math.max(1, Number(val()));
    else if (a === '--addon') opts.addon = path.resolve(val());
    else if (a === '--keep') opts.keep = true;
    else if (a === '--print') opts.print = Number(val());
    else throw new Error(`unknown argument: ${a}`);
  }
  if (opts.seeds.length === 0 && opts.print === undefined) opts.seeds = range(0, 29);
  return opts;
}

function range(lo, hi) { const out = []; for (let s = lo; s <= hi; s++) out.push(s); return out; }

// ---------------------------------------------------------------------------
// Tools: the npm packages in a folder of their own, and a JDK

function ensureTools() {
  const modules = path.join(here, 'node_modules');
  if (!fs.existsSync(path.join(modules, 'typescript', 'package.json'))
    || !fs.existsSync(path.join(modules, 'kotlin-compiler', 'bin', 'kotlinc'))) {
    process.stderr.write('differential: installing typescript and kotlin-compiler (npm ci)\n');
    execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--prefix', here], { stdio: ['ignore', 2, 2] });
  }
  if (!hasJava()) {
    if (process.getuid && process.getuid() === 0) {
      process.stderr.write('differential: installing default-jdk-headless\n');
      execFileSync('apt-get', ['update', '-qq'], { stdio: ['ignore', 2, 2] });
      execFileSync('apt-get', ['install', '-y', '-qq', '--no-install-recommends', 'default-jdk-headless'],
        { stdio: ['ignore', 2, 2], env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' } });
    } else {
      throw new Error('java is missing: install it as root (apt-get install default-jdk-headless)');
    }
  }
  const kotlin = path.join(modules, 'kotlin-compiler');
  return {
    ts: require(path.join(modules, 'typescript')),
    kotlinc: path.join(kotlin, 'bin', 'kotlinc'),
    stdlib: path.join(kotlin, 'lib', 'kotlin-stdlib.jar'),
  };
}

function hasJava() {
  try { execFileSync('java', ['-version'], { stdio: 'ignore' }); return true; } catch { return false; }
}

// ---------------------------------------------------------------------------
// Module paths

// The module file that `source` in `from` names, among the program's paths, as
// node would resolve it (extension optional, `.` and `..` are folders).
function resolveSource(from, source, paths) {
  const parts = path.posix.dirname(from).split('/').filter((p) => p && p !== '.');
  for (const piece of source.split('/')) {
    if (piece === '.' || piece === '') continue;
    if (piece === '..') parts.pop();
    else parts.push(piece);
  }
  const base = parts.join('/');
  for (const c of [base, `${base}.kuv`, base ? `${base}/index.kuv` : 'index.kuv']) {
    if (paths.has(c)) return c;
  }
  return null;
}

const SOURCE_RE = /(\bfrom\s*|\bimport\s*)(['"])([^'"]+)\2/g;

function rewriteSources(text, from, paths, to) {
  return text.replace(SOURCE_RE, (all, kw, q, source) => {
    const target = resolveSource(from, source, paths);
    if (target === null) return all;
    let rel = path.posix.relative(path.posix.dirname(from), target.replace(/\.kuv$/, to));
    if (!rel.startsWith('.')) rel = `./${rel}`;
    return `${kw}${q}${rel}${q}`;
  });
}

// ---------------------------------------------------------------------------
// The Node side: expected text

let libCache = new Map();

// Type errors in a program: what the generator (and the shrinker) must never
// produce. Each module is checked as TypeScript under isolated-module rules,
// which is how it is transpiled below.
function typeErrors(tools, srcs, reads) {
  const ts = tools.ts;
  const paths = new Set(Object.keys(srcs));
  const mem = new Map();
  for (const [p, text] of Object.entries(srcs)) {
    mem.set(`/p/${p.replace(/\.kuv$/, '.ts')}`, rewriteSources(text, p, paths, ''));
  }
  // The outside package's declarations, and the host's reads of the entry's
  // exports: a read of a name the entry no longer exports does not check.
  mem.set(`/p/node_modules/${OUTSIDE.source}/index.d.ts`, OUTSIDE.names.map((x) => x.ts).join('\n') + '\n');
  mem.set(HOST_FILE, `import * as entry from './main';\nexport const reads: unknown[] = [entry.main()${
    (reads || []).map((r) => `, ${hostText(r, 'entry.', false)}`).join('')}];\n`);
  const options = {
    strict: true, noEmit: true, target: ts.ScriptTarget.ES2022, module: ts.ModuleKind.ESNext,
    moduleResolution: ts.ModuleResolutionKind.Bundler, isolatedModules: true, lib: ['lib.es2022.d.ts'],
    types: [],
  };
  const host = ts.createCompilerHost(options);
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (name, lang) => {
    if (mem.has(name)) return ts.createSourceFile(name, mem.get(name), lang);
    if (!libCache.has(name)) libCache.set(name, getSourceFile(name, lang));
    return libCache.get(name);
  };
  host.fileExists = (name) => mem.has(name) || (!name.startsWith('/p/') && ts.sys.fileExists(name));
  host.directoryExists = (d) => d === '/p' || d.startsWith('/p/') || ts.sys.directoryExists(d);
  host.realpath = (name) => name;
  host.readFile = (name) => (mem.has(name) ? mem.get(name) : ts.sys.readFile(name));
  host.writeFile = () => {};
  const program = ts.createProgram([...mem.keys()], options, host);
  const diags = [...program.getSyntacticDiagnostics(), ...program.getSemanticDiagnostics()]
    .filter((d) => !d.file || !d.file.fileName.includes('/node_modules/'));
  return diags.map((d) => {
    const msg = ts.flattenDiagnosticMessageText(d.messageText, ' ');
    if (!d.file) return msg;
    const { line, character } = d.file.getLineAndCharacterOfPosition(d.start);
    return `${d.file.fileName.slice(3)}:${line + 1}:${character + 1}: ${msg}`;
  });
}

const HOST_FILE = '/p/kuvdiff_host.ts';

// Runs the program under Node: every module transpiled alone to an ES module
// and imported natively, so cycles, live bindings and the temporal dead zone
// are the language's own. Returns main()'s text, then a line per host read:
// what a host that loads the entry reads from it once main() has run.
async function runNode(tools, srcs, dir, host) {
  const ts = tools.ts;
  const paths = new Set(Object.keys(srcs));
  for (const [p, text] of Object.entries(srcs)) {
    const out = ts.transpileModule(text, {
      fileName: p.replace(/\.kuv$/, '.ts'),
      compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022, isolatedModules: true },
      reportDiagnostics: true,
    });
    if (out.diagnostics && out.diagnostics.length) {
      throw new Error(`transpile ${p}: ${ts.flattenDiagnosticMessageText(out.diagnostics[0].messageText, ' ')}`);
    }
    const file = path.join(dir, p.replace(/\.kuv$/, '.mjs'));
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, rewriteSources(out.outputText, p, paths, '.mjs'));
  }
  const ext = path.join(dir, 'node_modules', OUTSIDE.source);
  fs.mkdirSync(ext, { recursive: true });
  fs.writeFileSync(path.join(ext, 'package.json'), JSON.stringify({ name: OUTSIDE.source, type: 'module', exports: './index.mjs' }));
  fs.writeFileSync(path.join(ext, 'index.mjs'), OUTSIDE.names.map((x) => x.js).join('\n') + '\n');
  const mod = await import(pathToFileURL(path.join(dir, 'main.mjs')).href);
  const lines = [String(mod.main())];
  for (const r of host || []) {
    const v = r.form === 'value' ? mod[r.name]
      : r.form === 'call' ? mod[r.name](...r.args) : new mod[r.name](...r.args)[r.method]();
    lines.push(`${r.name}: ${String(v)}`);
  }
  return lines.join('\n');
}

// ---------------------------------------------------------------------------
// The Kotlin side: actual text

const KOTLIN_ERROR = /^(.*?\.kt):(\d+):(\d+): error: (.*)$/;

async function bundle(kuv, fn, srcDir, outDir, extname, pkg) {
  const options = {
    input: { root: srcDir, filename: path.join(srcDir, 'main.kuv') },
    output: { outDir, extname, package: pkg, imports: extname === 'kt' ? ['kuvdiff.rt.*'] : [] },
  };
  await kuv[fn](Buffer.from(JSON.stringify(options)));
  return fs.readFileSync(path.join(outDir, `main.${extname}`), 'utf8');
}

function run(cmd, args, opts = {}) {
  return new Promise((resolve) => {
    const child = spawn(cmd, args, { stdio: ['ignore', 'pipe', 'pipe'], ...opts });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    const timer = opts.timeout ? setTimeout(() => child.kill('SIGKILL'), opts.timeout) : null;
    child.on('close', (code, signal) => { if (timer) clearTimeout(timer); resolve({ code, signal, out, err }); });
  });
}

// Compiles the bundles given (pkg -> { file, host }) with the runtime's
// stand-ins and the outside package, and runs every program's host in one
// JVM. Returns pkg -> { verdict, text }.
async function compileAndRun(tools, work, ktFiles) {
  const results = new Map();
  let live = [...ktFiles.keys()];
  fs.mkdirSync(work, { recursive: true });
  const ext = path.join(work, 'Ext.kt');
  fs.writeFileSync(ext, `package ${OUTSIDE.source}\n\n${OUTSIDE.names.map((x) => x.kt).join('\n')}\n`);
  // Host reads that kotlinc rejected, per program: the bundle has no such
  // name (or not one of that kind), which the host sees as a different text.
  const unreadable = new Map();
  for (let attempt = 0; attempt < 4 && live.length; attempt++) {
    const stubs = [];
    const readLines = new Map();
    for (const pkg of live) {
      const stub = path.join(work, `${pkg}_host.kt`);
      const { text, lines } = hostStub(pkg, ktFiles.get(pkg), unreadable.get(pkg) || new Map());
      fs.writeFileSync(stub, text);
      readLines.set(pkg, lines);
      stubs.push(stub);
    }
    const runner = path.join(work, 'Runner.kt');
    fs.writeFileSync(runner, runnerText(live));
    const jar = path.join(work, `programs${attempt}.jar`);
    const args = ['-nowarn', '-d', jar, path.join(here, 'Runtime.kt'), ext, runner,
      ...live.map((p) => ktFiles.get(p).file), ...stubs];
    const r = await run(tools.kotlinc, args, { env: { ...process.env, JAVA_OPTS: '-Xss8m' } });
    if (r.code === 0) {
      const j = await run('java', ['-Xss8m', '-cp', `${jar}:${tools.stdlib}`, 'RunnerKt'], { timeout: 300000 });
      const seen = new Set();
      for (const line of j.out.split('\n')) {
        const [pkg, kind, text] = line.split('\t');
        if (!pkg || !live.includes(pkg)) continue;
        seen.add(pkg);
        results.set(pkg, kind === 'ok' ? { verdict: 'ran', text: unescape(text) }
          : { verdict: 'throws', text: unescape(text) });
      }
      for (const pkg of live) {
        if (!seen.has(pkg)) results.set(pkg, { verdict: 'throws', text: `the JVM stopped: ${j.signal || j.code} ${j.err.slice(0, 2000)}` });
      }
      return results;
    }
    // Whose file holds each error: an error on a host read's line makes
    // that read unreadable, and its program compiles again with the read
    // replaced; any other error means its program does not compile, and
    // the rest are compiled again without it.
    const failed = new Map();
    const retried = new Set();
    for (const line of (r.err + r.out).split('\n')) {
      const m = KOTLIN_ERROR.exec(line.trim());
      if (!m) continue;
      const file = path.resolve(m[1]);
      let pkg = null;
      for (const p of live) if (file === path.resolve(ktFiles.get(p).file) || file === path.join(work, `${p}_host.kt`)) pkg = p;
      if (pkg === null) throw new Error(`kotlinc failed outside the programs:\n${r.err.slice(0, 4000)}`);
      const read = file.endsWith('_host.kt') ? readLines.get(pkg).get(Number(m[2])) : undefined;
      if (read !== undefined) {
        if (!unreadable.has(pkg)) unreadable.set(pkg, new Map());
        unreadable.get(pkg).set(read, m[4]);
        retried.add(pkg);
        continue;
      }
      const where = file.endsWith('_host.kt') ? 'host call' : `main.kt:${m[2]}:${m[3]}`;
      if (!failed.has(pkg)) failed.set(pkg, []);
      failed.get(pkg).push(`${where}: ${m[4]}`);
    }
    if (failed.size === 0 && retried.size === 0) throw new Error(`kotlinc failed without a located error:\n${(r.err + r.out).slice(0, 4000)}`);
    for (const [pkg, errs] of failed) results.set(pkg, { verdict: 'does not compile', text: errs.join('\n') });
    live = live.filter((p) => !failed.has(p));
  }
  for (const pkg of live) results.set(pkg, { verdict: 'does not compile', text: 'not compiled: other programs kept failing' });
  return results;
}

// The host of one program, in its package: it calls `main()` by that name,
// as the application does, then reads each of the entry's exports that the
// generator listed, each on a line of its own so that kotlinc's errors say
// which read failed. A name passed on from the outside package is read from
// that package when the bundle still imports it (a Kotlin file passes no
// names on; what the host can check is that the import stays).
function hostStub(pkg, kt, unreadable) {
  const bundleText = fs.readFileSync(kt.file, 'utf8');
  const lines = [
    `package ${pkg}`, '', 'import kuvdiff.rt.jsText', '',
    'private fun kuvdiffShow(x: Any?): String = if (x is Number) jsText(x) else x.toString()', '',
    'fun kuvdiffHost(): Any? {', '    val out = ArrayList<String>()',
  ];
  // main() is read first, as read -1: a bundle without a callable `main`
  // gives a different text too.
  const readLines = new Map();
  lines.push(`    out.add(${unreadable.has(-1) ? ktString(`<unreadable: ${unreadable.get(-1)}>`) : 'kuvdiffShow(main())'})`);
  readLines.set(lines.length, -1);
  kt.host.forEach((r, k) => {
    let expr;
    // A name the bundle does not hold anywhere is not worth a kotlinc run.
    if (!r.outside && !unreadable.has(k) && !new RegExp(`(^|[^\\w$])${r.name}($|[^\\w$])`).test(bundleText)) {
      unreadable.set(k, `the bundle has no ${r.name}`);
    }
    if (unreadable.has(k)) expr = ktString(`<unreadable: ${unreadable.get(k)}>`);
    else if (r.outside) {
      const src = r.outside.source.replace(/\./g, '\\.');
      const kept = new RegExp(`^import ${src}\\.(\\*|${r.outside.name}(\\s+as\\s+\\w+)?)\\s*;?\\s*$`, 'm').test(bundleText);
      expr = kept ? `kuvdiffShow(${hostText({ ...r, name: r.outside.name }, `${r.outside.source}.`, true)})`
        : ktString(`<the bundle does not import ${r.outside.source}.${r.outside.name}>`);
    } else expr = `kuvdiffShow(${hostText(r, '', true)})`;
    lines.push(`    out.add(${ktString(`${r.name}: `)} + ${expr})`);
    readLines.set(lines.length, k);
  });
  lines.push('    return out.joinToString("\\n")', '}', '');
  return { text: lines.join('\n'), lines: readLines };
}

function ktString(s) { return JSON.stringify(s).replace(/\$/g, '\\$'); }

function runnerText(pkgs) {
  const calls = pkgs.map((p) => `    host("${p}") { ${p}.kuvdiffHost() }`).join('\n');
  return `fun esc(s: String): String = s.replace("\\\\", "\\\\\\\\").replace("\\n", "\\\\n").replace("\\t", "\\\\t")

fun host(pkg: String, call: () -> Any?) {
    try {
        println(pkg + "\\tok\\t" + esc(call().toString()))
    } catch (e: Throwable) {
        println(pkg + "\\tthrows\\t" + esc(e.toString() + (e.cause?.let { " caused by " + it } ?: "")))
    }
}

fun main() {
${calls}
}
`;
}

function unescape(s) {
  return (s || '').replace(/\\(.)/g, (all, c) => (c === 'n' ? '\n' : c === 't' ? '\t' : c));
}

// ---------------------------------------------------------------------------
// One batch of programs through both sides

// Each case: { key, srcs, host }. Returns key -> outcome:
//   { verdict, expected, actual, detail, swift }
async function evaluate(tools, kuv, work, cases, { kotlin = true } = {}) {
  const out = new Map();
  const ktFiles = new Map();
  await Promise.all(cases.map(async (c) => {
    // A folder never used before: Node keeps every module it imported by
    // its URL, so a folder used again would run the old program.
    const dir = path.join(work, `${c.key}-${folderCount++}`);
    fs.rmSync(dir, { recursive: true, force: true });
    const srcDir = path.join(dir, 'src');
    for (const [p, text] of Object.entries(c.srcs)) {
      fs.mkdirSync(path.dirname(path.join(srcDir, p)), { recursive: true });
      fs.writeFileSync(path.join(srcDir, p), text);
    }
    const o = { verdict: null, expected: null, actual: null, detail: '', swift: 'ok' };
    out.set(c.key, o);
    const errs = typeErrors(tools, c.srcs, c.host);
    if (errs.length) { o.verdict = 'invalid'; o.detail = errs.slice(0, 5).join('\n'); return; }
    try {
      o.expected = await runNode(tools, c.srcs, path.join(dir, 'node'), c.host);
    } catch (e) {
      o.verdict = 'throws (node)'; o.detail = String(e && e.stack || e); return;
    }
    // Swift: bundles without refusal, and the same text twice.
    try {
      const a = await bundle(kuv, 'bundleSwift', srcDir, path.join(dir, 'swift1'), 'swift', c.key);
      const b = await bundle(kuv, 'bundleSwift', srcDir, path.join(dir, 'swift2'), 'swift', c.key);
      if (a !== b) o.swift = 'swift output differs between runs';
    } catch (e) {
      o.swift = `swift refused: ${firstLine(e.message)}`;
    }
    try {
      await bundle(kuv, 'bundleKotlin', srcDir, path.join(dir, 'kt'), 'kt', c.key);
      ktFiles.set(c.key, { file: path.join(dir, 'kt', 'main.kt'), host: c.host || [] });
    } catch (e) {
      o.verdict = 'refused'; o.detail = e.message;
    }
  }));
  if (kotlin && ktFiles.size) {
    const results = await compileAndRun(tools, path.join(work, `kotlinc-${process.pid}-${batchCount++}`), ktFiles);
    for (const [key, r] of results) {
      const o = out.get(key);
      if (r.verdict === 'ran') {
        o.actual = r.text;
        o.verdict = r.text === o.expected ? 'same' : 'different';
      } else {
        o.verdict = r.verdict; o.detail = r.text;
      }
    }
  }
  return out;
}
let batchCount = 0;
let folderCount = 0;

function firstLine(s) { return String(s).split('\n').find((l) => l.trim()) || ''; }

// What must stay the same while a program shrinks: the verdict, and for a
// failure with a message, the message without its numbers.
function signature(o) {
  if (o.verdict === 'same') return o.swift === 'ok' ? 'same' : `swift: ${o.swift.replace(/\d+/g, '#')}`;
  if (o.verdict === 'different') return 'different';
  const detail = o.verdict === 'refused' ? lastLine(o.detail) : firstLine(o.detail).replace(/^[^ ]*: /, '');
  return `${o.verdict}: ${detail.replace(/\d+/g, '#').replace(/'[^']*'/g, "'_'")}`;
}

function lastLine(s) { const ls = String(s).split('\n').filter((l) => l.trim()); return ls[ls.length - 1] || ''; }

// ---------------------------------------------------------------------------
// Shrinking

function size(program) {
  return program.modules.reduce((n, m) => n + m.items.reduce((k, it) => k + 1 + (it.parts ? it.parts.length : 0), 0), 0)
    + (program.host || []).length;
}

function clone(x) { return JSON.parse(JSON.stringify(x)); }

// The removals a program allows, by level: 0 a module (with the import
// lines that name it), 1 an item, 2 a part of an item or a host read.
function removals(program, level) {
  const ops = [];
  if (level === 0) for (let i = 1; i < program.modules.length; i++) ops.push({ module: i });
  program.modules.forEach((m, i) => m.items.forEach((it, j) => {
    if (level === 1) ops.push({ module: i, item: j });
    if (level === 2 && it.parts && it.parts.length - 1 >= (it.min || 0)) it.parts.forEach((_, k) => ops.push({ module: i, item: j, part: k }));
  }));
  if (level === 2) (program.host || []).forEach((_, k) => ops.push({ host: k }));
  return ops;
}

// The program less the removals given, applied together: parts, items, host
// reads, then modules, each kind from the last index down so that the
// indices the removals hold stay valid.
function without(program, ops) {
  const p = clone(program);
  const paths = new Set(program.modules.map((m) => m.path));
  const of = (pred, key) => ops.filter(pred).sort((x, y) => y[key] - x[key]);
  for (const o of of((o) => o.part !== undefined, 'part')) p.modules[o.module].items[o.item].parts.splice(o.part, 1);
  for (const o of of((o) => o.item !== undefined && o.part === undefined, 'item')) p.modules[o.module].items.splice(o.item, 1);
  for (const o of of((o) => o.host !== undefined, 'host')) p.host.splice(o.host, 1);
  for (const o of of((o) => o.module !== undefined && o.item === undefined, 'module')) {
    const gone = p.modules.splice(o.module, 1)[0];
    for (const m of p.modules) {
      m.items = m.items.filter((it) => {
        const from = /from '([^']+)'/.exec(it.head + (it.tail || ''));
        return !from || resolveSource(m.path, from[1], paths) !== gone.path;
      });
    }
  }
  return p;
}

// Each round tries every single removal of one level (the ones that leave a
// valid program, through the bundler and kotlinc in large batches), then the
// removals that kept the verdict applied together: all of them, the
// smaller half of them, and so on, the largest set that still keeps the
// verdict taken; else the single removal that leaves the smallest program.
// Modules go first, then items, then parts: each kotlinc run then compiles
// few programs, or small ones.
async function shrink(tools, kuv, work, program, sig, log) {
  let cur = program;
  let round = 0;
  const needKotlin = !sig.startsWith('refused') && !sig.startsWith('swift');
  const keeps = async (programs, tag) => {
    const out = [];
    for (let start = 0; start < programs.length; start += 200) {
      const slice = programs.slice(start, start + 200);
      const cases = slice.map((c, k) => ({ key: `shrink${round}${tag}_${start + k}`, srcs: files(c), host: c.host }));
      const res = await evaluate(tools, kuv, work, cases, { kotlin: needKotlin });
      for (let k = 0; k < slice.length; k++) {
        const o = res.get(cases[k].key);
        if (o.verdict === null && !needKotlin) o.verdict = 'bundled';
        out.push(signature(o) === sig);
      }
    }
    return out;
  };
  const valid = (p) => typeErrors(tools, files(p), p.host).length === 0;
  for (let level = 0; level < 3;) {
    round++;
    const singles = removals(cur, level).map((op) => ({ ops: [op], program: without(cur, [op]) }))
      .filter((c) => valid(c.program));
    const kept = await keeps(singles.map((c) => c.program), 's');
    const good = singles.filter((c, k) => kept[k]).sort((x, y) => size(x.program) - size(y.program));
    if (!good.length) { level++; continue; }
    const sets = [];
    for (let n = good.length; n > 1; n = Math.floor(n / 2)) {
      const p = without(cur, good.slice(0, n).flatMap((c) => c.ops));
      if (valid(p)) sets.push(p);
    }
    const together = sets.length ? await keeps(sets, 'c') : [];
    const k = together.indexOf(true);
    cur = k >= 0 && size(sets[k]) < size(good[0].program) ? sets[k] : good[0].program;
    log(`  shrink round ${round}: ${size(cur)} pieces`);
  }
  return cur;
}

// ---------------------------------------------------------------------------
// Main

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  if (opts.print !== undefined) {
    const program = generate(opts.print);
    for (const [p, text] of Object.entries(files(program))) process.stdout.write(`// ${p}\n${text}\n`);
    process.stdout.write(`// host reads: ${hostList(program)}\n`);
    return 0;
  }
  const started = Date.now();
  const tools = ensureTools();
  const kuv = require(opts.addon || root);
  const work = path.join(root, 'build', 'differential', 'work');
  const failDir = path.join(root, 'build', 'differential', 'failures');
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });

  const programs = new Map();
  const batches = [];
  for (let i = 0; i < opts.seeds.length; i += opts.batch) batches.push(opts.seeds.slice(i, i + opts.batch));
  const outcomes = new Map();
  let next = 0;
  const worker = async () => {
    while (next < batches.length) {
      const seeds = batches[next++];
      const cases = [];
      for (const s of seeds) {
        // A generator that fails is a fault of the check: its verdict says
        // so, and the other programs run.
        try {
          const program = generate(s);
          programs.set(s, program);
          cases.push({ key: `s${s}`, srcs: files(program), host: program.host });
        } catch (e) {
          outcomes.set(s, { verdict: 'invalid', expected: null, actual: null, swift: 'not run',
            detail: `the generator failed: ${e.message}` });
        }
      }
      const res = await evaluate(tools, kuv, work, cases);
      for (const c of cases) outcomes.set(Number(c.key.slice(1)), res.get(c.key));
      process.stderr.write(`differential: ${outcomes.size}/${opts.seeds.length} programs\n`);
    }
  };
  await Promise.all(Array.from({ length: Math.min(opts.jobs, batches.length) }, worker));

  const counts = new Map();
  const swiftCounts = new Map();
  const failures = [];
  for (const s of opts.seeds) {
    const o = outcomes.get(s);
    counts.set(o.verdict, (counts.get(o.verdict) || 0) + 1);
    const sw = o.swift.replace(/: .*/, '');
    swiftCounts.set(sw, (swiftCounts.get(sw) || 0) + 1);
    if (o.verdict !== 'same' || o.swift !== 'ok') failures.push(s);
  }

  fs.rmSync(failDir, { recursive: true, force: true });
  const bySig = new Map();
  for (const s of failures) {
    const sig = signature(outcomes.get(s));
    if (!bySig.has(sig)) bySig.set(sig, []);
    bySig.get(sig).push(s);
  }
  console.log('\nfailures by kind:');
  for (const [sig, seeds] of bySig) console.log(`  ${seeds.length} x ${sig}  (seeds ${seeds.slice(0, 12).join(', ')}${seeds.length > 12 ? ', ...' : ''})`);

  // Shrink the smallest program of each kind of failure, up to --shrink:
  // meaning changes first, then what throws, then the rest.
  const rank = (sig) => (sig === 'different' ? 0 : sig.startsWith('throws') ? 1 : 2);
  const kinds = [...bySig].sort((a, b) => rank(a[0]) - rank(b[0]));
  let shrunk = 0;
  for (const [sig, seeds] of kinds) {
    if (shrunk >= opts.shrink) break;
    const made = seeds.filter((seed) => programs.has(seed));
    if (!made.length) continue;
    const s = made.sort((a, b) => size(programs.get(a)) - size(programs.get(b)))[0];
    console.log(`shrinking seed ${s} (${sig})`);
    const small = await shrink(tools, kuv, path.join(work, 'shrink'), programs.get(s), sig, (l) => console.log(l));
    const [o] = [...(await evaluate(tools, kuv, path.join(work, 'final'), [{ key: `f${s}`, srcs: files(small), host: small.host }])).values()];
    writeFailure(path.join(failDir, `seed-${s}`), small, o);
    shrunk++;
  }
  // The others are written whole, for reading.
  for (const s of failures) {
    const dir = path.join(failDir, `seed-${s}`);
    if (!fs.existsSync(dir) && programs.has(s)) writeFailure(dir, programs.get(s), outcomes.get(s));
  }

  console.log('\nverdicts (Kotlin):');
  for (const v of ['same', 'different', 'refused', 'does not compile', 'throws', 'throws (node)', 'invalid']) {
    if (counts.get(v)) console.log(`  ${v}: ${counts.get(v)}`);
  }
  console.log('verdicts (Swift, bundled twice):');
  for (const [v, n] of swiftCounts) console.log(`  ${v === 'ok' ? 'bundled, same text twice' : v}: ${n}`);
  if (failures.length) console.log(`failing programs: ${failDir}`);
  console.log(`${opts.seeds.length} programs in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  const same = opts.seeds.length - failures.length;
  console.log(`differential: ${same} passed, ${failures.length} failed`);
  if (!opts.keep) fs.rmSync(work, { recursive: true, force: true });
  return failures.length ? 1 : 0;
}

function hostList(program) {
  return ['entry.main()', ...(program.host || []).map((r) => hostText(r, 'entry.', false))].join(', ');
}

function writeFailure(dir, program, o) {
  fs.mkdirSync(dir, { recursive: true });
  for (const [p, text] of Object.entries(files(program))) {
    fs.mkdirSync(path.dirname(path.join(dir, p)), { recursive: true });
    fs.writeFileSync(path.join(dir, p), text);
  }
  // main()'s text, then one line per host read ("name: value").
  const block = (text) => text.split('\n').map((l) => `  ${JSON.stringify(l)}`).join('\n');
  const lines = [`verdict: ${o.verdict}`, `swift: ${o.swift}`, `host reads: ${hostList(program)}`];
  if (o.expected !== null) lines.push('node prints:', block(o.expected));
  if (o.actual !== null) lines.push('kotlin prints:', block(o.actual));
  if (o.detail) lines.push('', o.detail);
  fs.writeFileSync(path.join(dir, 'VERDICT.txt'), lines.join('\n') + '\n');
}

if (require.main === module) {
  main().then((code) => { process.exitCode = code; }, (e) => { console.error(e); process.exitCode = 2; });
}

module.exports = { ensureTools, typeErrors, runNode };
