'use strict';
// Fuzzes the five requests (parse, toKotlin, toSwift, bundleKotlin,
// bundleSwift) with four families of cases:
//   comments  texts built to turn a comment or an import line into code:
//             nested comment openers, "*/" in strings and templates, import
//             sources, `output.imports` entries and packages holding
//             comment marks, at every place a comment can stand;
//   modules   bundles of several modules: `export *` chains and rings,
//             namespace objects used as values, renaming re-exports, JSON
//             modules (one holding a payload), folders whose names hold
//             comment marks;
//   shapes    long chains (members, calls, `+` terms, `else if`) and deep
//             nesting around the nesting limit, whole or cut short;
//   outputs   any of the above written where it would replace what it
//             reads: `outDir` equal to `input.root` with `extname` "kuv",
//             through a symbolic link, a JSON module beside the entry with
//             `extname` "json", an output that is a hard link to the entry.
// Most cases then get a few random edits (cuts, stray tokens, quotes and
// brackets, comment marks, doubled or swapped lines). Each case runs in a
// child process with a time limit; the parent counts
//   crashes     the child died (a signal or an exit while a request ran),
//   hangs       no answer within the limit (a promise left unsettled, or
//               work without end; the child is killed),
//   internal    a rejection that is not a clear message: one that reports an
//               internal failure or a raw offset, or that names no position
//               and is none of the documented families that need none,
//   injections  an output that declares a name the source does not have
//               (a declaration named `injected...`, a name the payload
//               strings, comments and JSON values hold, that is no
//               identifier of the parsed sources), that ends inside a
//               comment or a string, or whose declarations differ from the
//               same program's without comments,
//   overwrites  a request that wrote over a file it read, or that was not
//               refused where its output is one of its inputs.
//
//   node tests/fuzz/request_fuzz.js [--minutes 30] [--cases N] [--jobs 3] [--seed 1]
//                                   [--only 3,7] [--scale 200000] [--addon file.node]
//
// `--cases` stops after that many cases (whatever the time), `--scale` is
// the longest chain a case builds. Every finding is written to
// build/fuzz/requests/<kind>-<seed>/ (the case as JSON and what was seen);
// the counts are printed at the end, and the process exits with 1 when any
// of the five is not 0.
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
    // 1 to `max`, each power of ten about as likely as the next.
    size: (max) => Math.max(1, Math.floor(Math.exp(next() * Math.log(max)))),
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
  '"*/ fun injected9() {} //',
  '\\*/ func injected10() {} //',
];

const COMMENTS = [
  '/* /* */', '/** /* */', '/*/*/', '/* a /*/', '/*/ */', '/* // */', '// /* x', '// */ x',
  '/* */ /* */', '/*** /* ***/', '/* \u2028 /* */', '// a\u2028/* b */', '/** @param a /* b */',
  '/* /*/ */', '/*/**/', '/* */', '//', '/**/', '/* * / */', '/* "*/', '/* `${ */',
];

const BAD_SOURCES = [
  'io.a/*', 'io.a//b', 'a*/b', '*/', './a/*', './a//b', 'io.*.a', 'a..b', '@scope/p*/x',
  'io.a/**/b', '*', 'a.', '.a', 'a-b', '', 'a+b', './d*/m', './*x/m', 'io.a.*/', 'io./*a',
];
const GOOD_SOURCES = ['io.kuv.Thing', 'kotlinx.coroutines.*', 'Foundation', './lib', '../up'];

// Stray tokens for the random edits: the parser's harder corners.
const TOKENS = [
  'export ', 'import ', 'class ', 'function ', ' => ', '(', ')', '[', ']', '<', '>', '?.', '!',
  '...', '@', '#', ' as ', ' satisfies ', 'enum ', 'async ', 'await ', 'new ', 'this', 'super',
  'default ', 'static ', '?', ':', ';', ',', '=', '`${', '}`', '\u2028', '\uFEFF', '\u0000',
  '\uD800', '\u00a0', '0x', '1e999', "'\\u{110000}'", '/re/g', '${', 'var ', 'let ', 'get ',
  'declare ', 'interface ', 'type ', 'namespace ', '<T>', 'yield ', '\\', '\r',
];

// Programs around the comment mutations: every kind of place a comment can
// stand (module items, class members, object members, parameters, type
// members, function bodies, arguments) and that the passes move.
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
  (p) => `${p.c()}export class K ${p.c()}{
  ${p.c()}static s: string = ${p.s()};
  ${p.c()}get g(): string { return K.s; }
}
export { K as L };
${p.c()}
function top(a: number): number { return a; }
console.log(new K().g, top(1));
`,
];

// Small edits that keep most programs readable and reach the error paths.
function mutate(r, text) {
  const edits = 1 + r.int(4);
  for (let k = 0; k < edits; k++) {
    const at = r.int(text.length + 1);
    const lines = text.split('\n');
    switch (r.int(9)) {
      case 0: text = text.slice(0, at) + text.slice(at + 1 + r.int(6)); break;
      case 1: text = text.slice(0, at) + r.pick(COMMENTS) + text.slice(at); break;
      case 2: text = text.slice(0, at) + r.pick(['*/', '/*', '//', '"', "'", '`', '\n', '{', '}'])
        + text.slice(at); break;
      case 3: text = text.slice(0, at) + JSON.stringify(r.pick(PAYLOADS)) + text.slice(at); break;
      case 4: text = text.slice(0, at) + r.pick(TOKENS) + text.slice(at); break;
      case 5: {
        const line = r.int(lines.length);
        lines.splice(line, 0, lines[line]);
        text = lines.join('\n');
        break;
      }
      case 6: {
        const a = r.int(lines.length);
        const b = r.int(lines.length);
        [lines[a], lines[b]] = [lines[b], lines[a]];
        text = lines.join('\n');
        break;
      }
      case 7: if (r.chance(0.3)) text = text.slice(0, at); break;
      default: break;
    }
  }
  return text;
}

const REQUESTS = ['parse', 'toKotlin', 'toSwift', 'bundleKotlin', 'bundleSwift'];

function pieces(r) {
  return {
    c: () => (r.chance(0.6) ? r.pick(COMMENTS) + (r.chance(0.5) ? '\n' : ' ') : ''),
    s: () => JSON.stringify(r.pick(PAYLOADS)),
    raw: () => r.pick(PAYLOADS).replace(/[`\\$]/g, ''),
    src: () => (r.chance(0.5) ? r.pick(BAD_SOURCES) : r.pick(GOOD_SOURCES)),
  };
}

function commentsCase(r) {
  const p = pieces(r);
  return {
    'main.kuv': r.pick(PROGRAMS)(p),
    // The modules the good relative sources name, for the bundles.
    'lib.kuv': 'export const x = 1;\nexport default 2;\n',
  };
}

// Modules m0 ... m<n-1> (some in folders whose names hold comment marks),
// each linked to the next (or, for a ring, to an earlier one) by a re-export
// or an import, and an entry that lists them through a namespace object.
function modulesCase(r) {
  const p = pieces(r);
  const n = 1 + r.int(7);
  const dirs = ['', '', '', 'sub/', 'd*/', '*x/', 'a-b/', 'x.y/', 'c */', 'p/q /*/'];
  const where = Array.from({ length: n }, () => r.pick(dirs));
  const files = {};
  const source = (from, to) => {
    const s = path.posix.relative(path.posix.dirname(`${where[from]}m${from}`), `${where[to]}m${to}`);
    return s.startsWith('../') ? s : `./${s}`;
  };
  for (let i = 0; i < n; i++) {
    const next = i + 1 < n ? i + 1 : (r.chance(0.4) ? r.int(n) : -1);
    let text = `${p.c()}export const v${i}: number = ${i};\n`;
    if (r.chance(0.5)) text += `export function f${i}(): string { return ${p.s()}; }\n`;
    if (r.chance(0.3)) text += `export class C${i} { ${p.c()}k: number = ${i}; }\n`;
    if (r.chance(0.3)) text += `export default ${i};\n`;
    if (r.chance(0.2)) text += `let hidden${i} = 0;\nexport { hidden${i} as shown${i} };\n`;
    if (next >= 0) {
      const s = source(i, next);
      switch (r.int(6)) {
        case 0: case 1: text += `export * from '${s}';\n`; break;
        case 2: text += `export * as ns${i} from '${s}';\n`; break;
        case 3: text += `export { v${next} as w${i} } from '${s}';\n`; break;
        case 4: text += `import * as n${i} from '${s}';\nexport const k${i} = n${i};\n`; break;
        default: text += `import { v${next} } from '${s}';\nexport const u${i} = v${next} + 1;\n`;
      }
    }
    if (r.chance(0.2)) text += `${p.c()}console.log(${p.s()});\n`;
    files[`${where[i]}m${i}.kuv`] = text;
  }
  const first = `./${where[0]}m0`;
  let entry = `import * as ns from '${first}';\n${p.c()}`;
  entry += r.pick([
    'console.log(ns);\n', 'console.log(Object.keys(ns));\n', 'console.log(ns.v0);\n',
    'const copy = ns;\nconsole.log(copy);\n', `export * from '${first}';\n`,
    `export { ns };\nconsole.log(ns.v0);\n`,
  ]);
  if (r.chance(0.3)) {
    files['data.json'] = r.pick([
      `{"a": ${JSON.stringify(r.pick(PAYLOADS))}, "b": [1, 2]}`, '{"a": [1, 2,\n', '[]',
      `{${JSON.stringify(r.pick(PAYLOADS))}: 1}`, '"*/"', '{"a":',
    ]);
    entry += "import data from './data.json';\nconsole.log(data);\n";
  }
  if (r.chance(0.2)) entry += `import { x } from '${p.src()}';\nconsole.log(x);\n`;
  files['main.kuv'] = entry;
  files['lib.kuv'] = 'export const x = 1;\nexport default 2;\n';
  return files;
}

// One long chain or one deep nesting, whole or cut short.
function shapesCase(r, scale) {
  const links = r.size(scale);
  // Around the nesting limit (1,024 levels) most of the time.
  const depth = r.chance(0.7) ? 1000 + r.int(40) : r.size(2000);
  const rep = (text, k) => text.repeat(k);
  const c = r.chance(0.2) ? r.pick(COMMENTS) + '\n' : '';
  const shapes = [
    () => `const o: any = {};\nconsole.log(o${rep(`.a${c}`, links)});\n`,
    () => `const f: any = () => f;\nconsole.log(f${rep('()', links)});\n`,
    () => `const a: number = 1;\nconsole.log(a${rep(' + a', links)});\n`,
    () => `const s: string = 'x';\nconsole.log(s${rep(`?.b${c}!`, links)});\n`,
    () => `let v: number = 0;\nif (v === 0) { v = 1; }${rep(' else if (v === 1) { v = 2; }',
      Math.min(links, 1000))}\nconsole.log(v);\n`,
    () => `console.log(${rep('(', depth)}1${rep(')', depth)});\n`,
    () => `console.log(${rep('[', depth)}1${rep(']', depth)});\n`,
    () => `function f(): void ${rep('{ ', depth)}${rep('} ', depth)}\nf();\n`,
    () => `const g = ${rep('() => ', depth)}1;\nconsole.log(g);\n`,
    () => `console.log(${rep('!', depth)}true);\n`,
    () => `const b: boolean = true;\nconsole.log(${rep('b ? 1 : ', depth)}2);\n`,
    () => `let t: ${rep('Array<', depth)}number${rep('>', depth)} = [];\nconsole.log(t);\n`,
    () => `console.log(${rep('`${', depth)}1${rep('}`', depth)});\n`,
    () => `console.log(${rep('{ a: ', depth)}1${rep(' }', depth)});\n`,
    () => `const f: any = () => f;\nconsole.log(f${rep('(f(1)).b', links)});\n`,
  ];
  let text = r.pick(shapes)();
  // Cut short: the closers (or anything after a point) never come.
  if (r.chance(0.15)) text = text.slice(0, r.int(text.length));
  return { 'main.kuv': text };
}

function makeCase(seed, scale) {
  const r = rng(seed * 2654435761);
  const family = r.pick(['comments', 'comments', 'modules', 'modules', 'shapes']);
  const files = family === 'comments' ? commentsCase(r)
    : family === 'modules' ? modulesCase(r) : shapesCase(r, scale);
  if (family !== 'shapes' ? r.chance(0.5) : r.chance(0.2)) {
    files['main.kuv'] = mutate(r, files['main.kuv']);
  }
  if (family === 'modules' && r.chance(0.3)) {
    const name = r.pick(Object.keys(files).filter((f) => f.endsWith('.kuv')));
    files[name] = mutate(r, files[name]);
  }
  const request = family === 'modules' && r.chance(0.7)
    ? r.pick(['bundleKotlin', 'bundleSwift']) : r.pick(REQUESTS);
  const output = {};
  if (r.chance(0.3)) {
    output.imports = [r.chance(0.5) ? r.pick(BAD_SOURCES) : r.pick(GOOD_SOURCES)];
  }
  if (r.chance(0.3)) {
    output.package = r.chance(0.5) ? r.pick(BAD_SOURCES) : r.pick(['io.kuv.demo', 'Pkg', '']);
  }
  if (r.chance(0.3)) output.isPlugin = true;
  if (r.chance(0.2)) output.sourceMap = r.pick(['map', '']);
  // Where the output goes: mostly a folder of its own, sometimes over the
  // sources.
  let layout = 'apart';
  if (request !== 'parse' && r.chance(0.12)) {
    layout = r.pick(['root', 'link', 'hardlink', ...(/^bundle/.test(request) ? ['json'] : [])]);
    if (layout === 'json') {
      files['main.json'] = '{"a": 1}';
      files['main.kuv'] = `import j from './main.json';\nconsole.log(j);\n${files['main.kuv']}`;
    }
  }
  const parseOptions = {};
  if (r.chance(0.2)) parseOptions.filename = r.pick(['main.kuv', 'a>', '', 'dir/x.kuv', '*/x']);
  if (r.chance(0.2)) parseOptions.allowImportWithoutSpecifiers = true;
  return {
    seed, family, request, files, comments: r.chance(0.8), output, layout, parseOptions,
  };
}

// ---- What a rejection says -------------------------------------------------

// Text that only an internal failure, or a message that leaks the
// compiler's storage, prints.
const INTERNAL = /internal error|unreachable|panicked|assertion failed|Assertion `|std::|bad_alloc|span: ?\d+\.\.|\bBytePos|\bSpan \{|out of range|nullptr|null pointer|terminate called/i;
// The rejections documented to carry no source position: options,
// outputs, files and the linking of a bundle (api.md, bundling.md).
const UNPOSITIONED = [
  /^the output\.(package|imports entry) "/m, /the re-export source "/,
  /the output path .* is an input of this request/, /output path escapes outDir/,
  /output\.extname holds a path separator/, /failed to load file `/, /failed to resolve /,
  /the name \S+ is (exported|imported) twice/, /the name \S+ is imported and declared/,
  /the module \S+ does not export /, /the module \S+ has a circular re-export of /,
  /ambiguous re-export/, /Decl in ExportDecl/, /not implemented: /, /failed to handle: /,
  /the class \S+ reads the (exported|imported|global) name/, /^AbortError$/m,
  /cannot register "/, /Is a directory \(os error 21\)/, /Invalid argument/, /index not found/,
  /not a regular file: /, /stream did not contain valid UTF-8/,
];

const plainText = (message) => String(message).replace(/\u001b\[[0-9;]*m/g, '');

// The lines of a rejection that the compiler wrote, without the source
// lines a syntax error quotes (those hold whatever the source held).
function ownLines(message) {
  return plainText(message).split('\n').filter((line) => !/^\s*\d*\s*\|/.test(line));
}

// Whether a rejection is a clear message: no sign of an internal failure,
// and a source position unless it is one of the families that need none.
function clearRejection(message) {
  const own = ownLines(message).join('\n');
  if (INTERNAL.test(own)) return false;
  const text = plainText(message);
  if (/:\d+:\d+/.test(text) || /\bline:? \d+/.test(own)) return true;
  return UNPOSITIONED.some((family) => family.test(own));
}

// ---- The child -------------------------------------------------------------

function child() {
  const kuv = require(process.env.KUV_ADDON);
  const { declarationsOf } = require(path.join(root, 'tests', 'node', 'target_text.js'));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-fuzz-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  const src = path.join(dir, 'src');

  const snapshot = () => {
    const seen = {};
    const walk = (d) => {
      for (const e of fs.readdirSync(d, { withFileTypes: true })) {
        const p = path.join(d, e.name);
        if (e.isDirectory()) walk(p); else seen[path.relative(src, p)] = fs.readFileSync(p, 'latin1');
      }
    };
    walk(src);
    return seen;
  };

  class Overwrite extends Error {}

  async function compile(c, comments) {
    const out = path.join(dir, comments ? 'out' : 'out-plain');
    fs.rmSync(src, { recursive: true, force: true });
    fs.rmSync(out, { recursive: true, force: true });
    for (const [name, text] of Object.entries(c.files)) {
      fs.mkdirSync(path.dirname(path.join(src, name)), { recursive: true });
      fs.writeFileSync(path.join(src, name), text);
    }
    let extname = /Kotlin/.test(c.request) ? 'kt' : 'swift';
    let outDir = out;
    if (c.layout === 'root') {
      outDir = src;
      extname = 'kuv';
    } else if (c.layout === 'link') {
      fs.symlinkSync(src, out);
      extname = 'kuv';
    } else if (c.layout === 'json') {
      outDir = src;
      extname = 'json';
    } else if (c.layout === 'hardlink') {
      fs.mkdirSync(out, { recursive: true });
      fs.linkSync(path.join(src, 'main.kuv'), path.join(out, `main.${extname}`));
    }
    const output = { outDir, extname, noColor: true, ...c.output };
    if (output.sourceMap) output.sourceMap = path.join(dir, output.sourceMap);
    const options = Buffer.from(JSON.stringify({
      input: { root: src, filename: path.join(src, 'main.kuv'), comments },
      output,
    }));
    const before = snapshot();
    let failure = null;
    try {
      await kuv[c.request](options);
    } catch (error) {
      failure = error;
    }
    const after = snapshot();
    const changed = Object.keys(before).filter((name) => before[name] !== after[name]);
    if (changed.length || (c.layout !== 'apart' && !failure)) {
      throw new Overwrite(`${failure ? 'refused' : 'resolved'}; changed: ${changed.join(', ')}`);
    }
    if (failure) throw failure;
    return fs.readFileSync(path.join(outDir, `main.${extname}`), 'utf8');
  }

  // Every identifier of the parsed modules.
  function sourceNames(c) {
    const names = new Set();
    const walk = (node) => {
      if (Array.isArray(node)) {
        node.forEach(walk);
      } else if (node && typeof node === 'object') {
        if (node.type === 'Identifier') names.add(node.value);
        Object.values(node).forEach(walk);
      }
    };
    return Promise.all(Object.entries(c.files).filter(([name]) => name.endsWith('.kuv'))
      .map(async ([, text]) => {
        try {
          walk(JSON.parse(await kuv.parse(text, Buffer.from('{}'))));
        } catch {
          // A module that does not parse holds no names of its own.
        }
      })).then(() => names);
  }

  async function run(c) {
    if (c.request === 'parse') {
      const json = await kuv.parse(c.files['main.kuv'],
        Buffer.from(JSON.stringify({ comments: c.comments, noColor: true, ...c.parseOptions })));
      JSON.parse(json);
      return { outcome: 'resolved' };
    }
    const target = /Kotlin/.test(c.request) ? 'kotlin' : 'swift';
    const code = await compile(c, c.comments);
    const seen = declarationsOf(code, target);
    let injected = seen.names.filter((n) => /^injected/.test(n));
    // A mutation may have made a payload code of the source itself (a "*/"
    // that closes a source comment before it): names the sources declare
    // or read are their own, and so are those names with a number after
    // them (a bundle renames a second `injected3` as `injected31`).
    if (injected.length) {
      const own = await sourceNames(c);
      const isOwn = (n) => own.has(n) || (/\d$/.test(n) && isOwn(n.slice(0, -1)));
      injected = injected.filter((n) => !isOwn(n));
    }
    let differs = null;
    if (c.comments && !/^bundle/.test(c.request)) {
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
      if (error instanceof Overwrite) {
        answer = { outcome: 'overwrite', message };
      } else {
        const outcome = clearRejection(message) ? 'refused' : 'internal';
        answer = { outcome, code: error && error.code, message };
      }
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
  const scale = Number(arg('scale', '200000'));
  const maxCases = Number(arg('cases', 'Infinity'));
  let seed = Number(arg('seed', '1'));
  const lastSeed = seed + maxCases - 1;
  const addon = path.resolve(arg('addon', path.join(root, 'build', 'kuv_binding_node.node')));
  // `--only 3,7` runs these seeds alone (a finding's, again).
  const only = arg('only', null)?.split(',').map(Number) ?? null;
  const limitMs = 30000;
  const findings = path.join(root, 'build', 'fuzz', 'requests');
  fs.mkdirSync(findings, { recursive: true });
  const counts = {
    cases: 0, resolved: 0, refused: 0, crashes: 0, hangs: 0, internal: 0, injections: 0,
    overwrites: 0,
  };
  const byRequest = {};
  const byFamily = {};
  const reasons = {};
  const deadline = Date.now() + minutes * 60000;

  const keep = (kind, c, seen) => {
    const where = path.join(findings, `${kind}-${c.seed}`);
    fs.mkdirSync(where, { recursive: true });
    fs.writeFileSync(path.join(where, 'case.json'), JSON.stringify(c, null, 2));
    fs.writeFileSync(path.join(where, 'seen.json'), JSON.stringify(seen, null, 2));
  };
  const count = (kind, c) => {
    counts.cases += 1;
    counts[kind] += 1;
    for (const [table, key] of [[byRequest, c.request], [byFamily, c.family]]) {
      table[key] = table[key] || {};
      table[key][kind] = (table[key][kind] || 0) + 1;
    }
  };
  const FINDINGS = { injection: 'injections', internal: 'internal', overwrite: 'overwrites' };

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
          if (FINDINGS[answer.outcome]) {
            count(FINDINGS[answer.outcome], c);
            keep(answer.outcome, c, answer);
          } else {
            count(answer.outcome, c);
            if (answer.outcome === 'refused') {
              // The refusal's kind: its last line (the innermost cause, or
              // the syntax error's name) without paths and numbers.
              const lines = plainText(answer.message).trim().split('\n');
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
        if (Date.now() >= deadline || (only ? only.length === 0 : seed > lastSeed)) {
          proc.removeAllListeners('exit');
          proc.kill();
          done();
          return;
        }
        current = makeCase(only ? only.shift() : seed++, scale);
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
    for (const table of [byRequest, byFamily]) {
      for (const [key, c] of Object.entries(table).sort()) {
        console.log(`  ${key}: ${JSON.stringify(c)}`);
      }
    }
    console.log('most frequent refusals:');
    for (const [reason, n] of Object.entries(reasons).sort((a, b) => b[1] - a[1]).slice(0, 12)) {
      console.log(`  ${n} ${reason.slice(0, 150)}`);
    }
    const { crashes, hangs, internal, injections, overwrites } = counts;
    console.log(`cases ${counts.cases}: crashes ${crashes}, hangs ${hangs}, internal failures `
      + `${internal}, injections ${injections}, overwrites ${overwrites} (resolved `
      + `${counts.resolved}, refused ${counts.refused})`);
    process.exitCode = crashes + hangs + internal + injections + overwrites === 0 ? 0 : 1;
  });
}

if (process.argv.includes('--child')) child(); else parent();
