'use strict';
// Fuzzes the five requests with texts built to turn a comment or an import
// line into code: nested comment openers, "*/" in strings and templates,
// import sources, `output.imports` entries and packages holding comment
// marks, and plain mutations of the programs around them. Each case runs in
// a child process with a time limit; the parent counts
//   crashes     the child died (a signal or an exit while a request ran),
//   hangs       no answer within the limit (the child is killed),
//   internal    a rejection that reports an internal failure,
//   injections  an output that declares a name the source does not have
//               (a declaration named `injected...`, a name the payload
//               strings and comments hold, that is no identifier of the
//               parsed source), that ends inside a comment or a string, or
//               whose declarations differ from the same program's without
//               comments.
//
//   node tests/fuzz/injection_fuzz.js [--minutes 10] [--jobs 3] [--seed 1] [--only 3,7]
//                                     [--addon file.node]
//
// Every finding is written to build/fuzz/injection/<kind>-<seed>/ (the case
// as JSON and what was seen); the counts are printed at the end, and the
// process exits with 1 when any of the four is not 0.
const { fork } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');

// ---- The generator ---------------------------------------------------------

// A small PRNG of its own, so that a seed gives the same case everywhere.
function rng(seed) {
  let s = seed >>> 0 || 1;
  const next = () => {
    s ^= s << 13; s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5; s >>>= 0;
    return s / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
    chance: (p) => next() < p,
  };
}

// Texts that would become declarations once a comment left open before
// them is closed by their "*/".
const PAYLOADS = [
  '*/ fun injected1(): Int { return 42 //',
  '*/ func injected2() -> Int { return 42 } //',
  '*/ class injected3 { } /*',
  '*/\nfun injected4() = 1\n/*',
  '*/ val injected5 = 1; /*',
  '*/ let injected6 = 1 /*',
  '*/ */ */ fun injected7() {} //',
  '/* */ */ fun injected8() {} //',
];

const COMMENTS = [
  '/* /* */', '/** /* */', '/*/*/', '/* a /*/', '/*/ */', '/* // */', '// /* x', '// */ x',
  '/* */ /* */', '/*** /* ***/', '/* \u2028 /* */', '// a\u2028/* b */', '/** @param a /* b */',
  '/* /*/ */', '/*/**/', '/* */', '//', '/**/', '/* * / */',
];

const BAD_SOURCES = [
  'io.a/*', 'io.a//b', 'a*/b', '*/', './a/*', './a//b', 'io.*.a', 'a..b', '@scope/p*/x',
  'io.a/**/b', '*', 'a.', '.a', 'a-b', '', 'a+b',
];
const GOOD_SOURCES = ['io.kuv.Thing', 'kotlinx.coroutines.*', 'Foundation', './lib', '../up'];

// Programs around the mutations: every kind of place a comment can stand
// (module items, class members, object members, parameters, type members,
// function bodies, arguments) and that the passes move.
const PROGRAMS = [
  (p) => `${p.c()}
function f(x: number): number ${p.c()}{
  ${p.c()}
  return x ${p.c()} + 1;
}
console.log(f(1), ${p.s()});
`,
  (p) => `class A ${p.c()}{
  ${p.c()}
  n: number = 1;
  ${p.c()}
  m(${p.c()} a: number): number { return a + this.n; }
}
${p.c()}
console.log(new A().m(2), ${p.s()});
`,
  (p) => `type P = {
  ${p.c()}
  a: number
  ${p.c()}
};
const o: P = { ${p.c()} a: 1 ${p.c()} };
console.log(o.a, ${p.s()}, \`${p.raw()}\`);
`,
  (p) => `${p.c()}
const g = (a: number): number => ${p.c()} a * 2;
export function h(): string { return ${p.s()}; }
${p.c()}
console.log(g(1), h());
`,
  (p) => `import { x } from '${p.src()}';
import Y from '${p.src()}';
${p.c()}
export const z = 1;
console.log(x, Y, z, ${p.s()});
`,
  (p) => `interface I {
  ${p.c()}
  v: number;
}
enum E { A ${p.c()}, B }
switch (E.A) {
  ${p.c()}
  case E.A: console.log(${p.s()}); break;
  default: ${p.c()}
}
`,
];

// Small edits that keep most programs readable and reach the error paths.
function mutate(r, text) {
  const edits = r.int(3);
  for (let k = 0; k < edits; k++) {
    const at = r.int(text.length + 1);
    switch (r.int(5)) {
      case 0: text = text.slice(0, at) + text.slice(at + 1 + r.int(3)); break;
      case 1: text = text.slice(0, at) + r.pick(COMMENTS) + text.slice(at); break;
      case 2: text = text.slice(0, at) + r.pick(['*/', '/*', '//', '"', "'", '`', '\n', '{', '}'])
        + text.slice(at); break;
      case 3: text = text.slice(0, at) + JSON.stringify(r.pick(PAYLOADS)) + text.slice(at); break;
      default: break;
    }
  }
  return text;
}

const REQUESTS = ['parse', 'toKotlin', 'toSwift', 'bundleKotlin', 'bundleSwift'];

function makeCase(seed) {
  const r = rng(seed * 2654435761);
  const parts = {
    c: () => (r.chance(0.6) ? r.pick(COMMENTS) + (r.chance(0.5) ? '\n' : ' ') : ''),
    s: () => JSON.stringify(r.pick(PAYLOADS)),
    raw: () => r.pick(PAYLOADS).replace(/[`\\$]/g, ''),
    src: () => (r.chance(0.5) ? r.pick(BAD_SOURCES) : r.pick(GOOD_SOURCES)),
  };
  let source = r.pick(PROGRAMS)(parts);
  if (r.chance(0.5)) source = mutate(r, source);
  const request = r.pick(REQUESTS);
  const output = {};
  if (r.chance(0.3)) {
    output.imports = [r.chance(0.5) ? r.pick(BAD_SOURCES) : r.pick(GOOD_SOURCES)];
  }
  if (r.chance(0.3)) output.package = r.chance(0.5) ? r.pick(BAD_SOURCES) : 'io.kuv.demo';
  if (r.chance(0.3)) output.isPlugin = true;
  const files = { 'main.kuv': source };
  // The modules the good relative sources name, for the bundles.
  files['lib.kuv'] = 'export const x = 1;\nexport default 2;\n';
  return { seed, request, files, comments: r.chance(0.8), output };
}

// ---- The child -------------------------------------------------------------

function child() {
  const kuv = require(process.env.KUV_ADDON);
  const { declarationsOf } = require(path.join(root, 'tests', 'node', 'target_text.js'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-fuzz-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));

  async function compile(c, comments) {
    const src = path.join(dir, 'src');
    const out = path.join(dir, comments ? 'out' : 'out-plain');
    fs.rmSync(src, { recursive: true, force: true });
    fs.rmSync(out, { recursive: true, force: true });
    fs.mkdirSync(src, { recursive: true });
    for (const [name, text] of Object.entries(c.files)) fs.writeFileSync(path.join(src, name), text);
    const extname = /Kotlin/.test(c.request) ? 'kt' : 'swift';
    const options = Buffer.from(JSON.stringify({
      input: { root: src, filename: path.join(src, 'main.kuv'), comments },
      output: { outDir: out, extname, noColor: true, ...c.output },
    }));
    await kuv[c.request](options);
    return fs.readFileSync(path.join(out, `main.${extname}`), 'utf8');
  }

  // Every identifier of a parsed module's JSON.
  function sourceNames(json) {
    const names = new Set();
    const walk = (node) => {
      if (Array.isArray(node)) {
        node.forEach(walk);
      } else if (node && typeof node === 'object') {
        if (node.type === 'Identifier') names.add(node.value);
        Object.values(node).forEach(walk);
      }
    };
    walk(JSON.parse(json));
    return names;
  }

  async function run(c) {
    if (c.request === 'parse') {
      const json = await kuv.parse(c.files['main.kuv'],
        Buffer.from(JSON.stringify({ comments: c.comments, noColor: true })));
      JSON.parse(json);
      return { outcome: 'resolved' };
    }
    const target = /Kotlin/.test(c.request) ? 'kotlin' : 'swift';
    const code = await compile(c, c.comments);
    const seen = declarationsOf(code, target);
    let injected = seen.names.filter((n) => /^injected/.test(n));
    // A mutation may have made a payload code of the source itself (a "*/"
    // that closes a source comment before it): names the source declares
    // or reads are its own.
    if (injected.length) {
      const own = sourceNames(await kuv.parse(c.files['main.kuv'], Buffer.from('{}')));
      injected = injected.filter((n) => !own.has(n));
    }
    let differs = null;
    if (c.comments) {
      const plain = declarationsOf(await compile(c, false), target);
      if (plain.names.join(' ') !== seen.names.join(' ')) {
        differs = { with: seen.names, without: plain.names };
      }
    }
    if (injected.length || seen.unclosed || differs) {
      return { outcome: 'injection', injected, unclosed: seen.unclosed, differs, code };
    }
    return { outcome: 'resolved' };
  }

  process.on('message', async (c) => {
    let answer;
    try {
      answer = await run(c);
    } catch (error) {
      const message = String(error && error.message);
      const internal = /internal error|unreachable|Panic|assert|std::|bad_alloc/i.test(message);
      answer = { outcome: internal ? 'internal' : 'refused', code: error && error.code, message };
    }
    process.send(answer);
  });
}

// ---- The parent ------------------------------------------------------------

function parent() {
  const args = process.argv.slice(2);
  const arg = (name, fallback) => {
    const at = args.indexOf(`--${name}`);
    return at < 0 ? fallback : args[at + 1];
  };
  const minutes = Number(arg('minutes', '10'));
  const jobs = Number(arg('jobs', '3'));
  let seed = Number(arg('seed', '1'));
  const addon = path.resolve(arg('addon', path.join(root, 'build', 'kuv_binding_node.node')));
  // `--only 3,7` runs these seeds alone (a finding's, again).
  const only = arg('only', null)?.split(',').map(Number) ?? null;
  const limitMs = 30000;
  const findings = path.join(root, 'build', 'fuzz', 'injection');
  fs.mkdirSync(findings, { recursive: true });
  const counts = { cases: 0, resolved: 0, refused: 0, crashes: 0, hangs: 0, internal: 0, injections: 0 };
  const byRequest = {};
  const reasons = {};
  const deadline = Date.now() + minutes * 60000;

  const keep = (kind, c, seen) => {
    const where = path.join(findings, `${kind}-${c.seed}`);
    fs.mkdirSync(where, { recursive: true });
    fs.writeFileSync(path.join(where, 'case.json'), JSON.stringify(c, null, 2));
    fs.writeFileSync(path.join(where, 'seen.json'), JSON.stringify(seen, null, 2));
  };
  const count = (kind, c) => {
    counts[kind] += 1;
    byRequest[c.request] = byRequest[c.request] || {};
    byRequest[c.request][kind] = (byRequest[c.request][kind] || 0) + 1;
  };

  function worker() {
    return new Promise((done) => {
      let proc = null;
      let current = null;
      let timer = null;
      const start = () => {
        proc = fork(__filename, ['--child'], {
          env: { ...process.env, KUV_ADDON: addon }, stdio: ['ignore', 'ignore', 'pipe', 'ipc'],
        });
        let stderr = '';
        proc.stderr.on('data', (d) => { stderr = (stderr + d).slice(-4000); });
        proc.on('message', (answer) => {
          clearTimeout(timer);
          const c = current;
          current = null;
          counts.cases += 1;
          if (answer.outcome === 'injection') {
            count('injections', c);
            keep('injection', c, answer);
          } else if (answer.outcome === 'internal') {
            count('internal', c);
            keep('internal', c, answer);
          } else {
            count(answer.outcome, c);
            if (answer.outcome === 'refused') {
              // The refusal's kind: its last line (the innermost cause, or
              // the syntax error's name) without paths and numbers.
              const lines = String(answer.message).replace(/\u001b\[[0-9;]*m/g, '').trim().split('\n');
              const reason = lines[lines.length - 1].trim()
                .replace(/"[^"]*"/g, '"…"').replace(/\/\S*/g, '<path>').replace(/\d+/g, 'N');
              reasons[reason] = (reasons[reason] || 0) + 1;
            }
          }
          next();
        });
        proc.on('exit', (code, signal) => {
          clearTimeout(timer);
          if (current) {
            const c = current;
            current = null;
            counts.cases += 1;
            if (signal === 'SIGKILL' && c.timedOut) {
              count('hangs', c);
              keep('hang', c, {});
            } else {
              count('crashes', c);
              keep('crash', c, { code, signal, stderr });
            }
            start();
            next();
          }
        });
      };
      const next = () => {
        if (Date.now() >= deadline || (only && only.length === 0)) {
          proc.removeAllListeners('exit');
          proc.kill();
          done();
          return;
        }
        current = makeCase(only ? only.shift() : seed++);
        const sent = current;
        timer = setTimeout(() => {
          sent.timedOut = true;
          proc.kill('SIGKILL');
        }, limitMs);
        proc.send(current);
      };
      start();
      next();
    });
  }

  const started = Date.now();
  Promise.all(Array.from({ length: jobs }, worker)).then(() => {
    const seconds = Math.round((Date.now() - started) / 1000);
    console.log(`${counts.cases} cases in ${seconds} s (seeds from ${arg('seed', '1')} to ${seed - 1})`);
    for (const [request, c] of Object.entries(byRequest).sort()) {
      console.log(`  ${request}: ${JSON.stringify(c)}`);
    }
    console.log('most frequent refusals:');
    for (const [reason, n] of Object.entries(reasons).sort((a, b) => b[1] - a[1]).slice(0, 12)) {
      console.log(`  ${n} ${reason.slice(0, 150)}`);
    }
    const { crashes, hangs, internal, injections } = counts;
    console.log(`crashes ${crashes}, hangs ${hangs}, internal failures ${internal}, `
      + `injections ${injections} (resolved ${counts.resolved}, refused ${counts.refused})`);
    process.exitCode = crashes + hangs + internal + injections === 0 ? 0 : 1;
  });
}

if (process.argv.includes('--child')) child(); else parent();
