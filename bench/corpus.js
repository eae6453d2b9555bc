'use strict';
// Builds the benchmark corpus: real TypeScript from the sources that a few
// popular npm packages publish, rewritten lightly into the dialect, plus the
// peer parser that the node benchmark compares against. Everything lands in
// the cache folder (scripts/cache_dir.sh), never in the repository.
//
//   node bench/corpus.js            fetch (once) and rewrite; prints the folder
//
// The rewrite asks the built add-on where the dialect objects and patches
// those places: a missing return or parameter annotation becomes `: any`, a
// definite assignment assertion is dropped. Files that still fail are
// skipped and counted.
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const root = path.resolve(__dirname, '..');
const cache = execFileSync('bash', [path.join(root, 'scripts', 'cache_dir.sh')], { encoding: 'utf8' }).trim();
const benchDir = path.join(cache, 'bench');
const corpusDir = path.join(benchDir, 'corpus');
const peerDir = path.join(benchDir, 'peer');

// Published packages that ship their TypeScript sources, with the share of
// their files taken (the largest one would dwarf the rest).
const PACKAGES = [
  { name: 'rxjs', version: '7.8.2' },
  { name: 'zod', version: '4.6.7' },
  { name: 'mobx', version: '7.1.3' },
  { name: 'immer', version: '11.2.10' },
  { name: 'effect', version: '4.1.0', maxBytes: 3e6 },
];
const PEER = 'oxc-parser@0.158.0';

function run(cmd, args, cwd) {
  execFileSync(cmd, args, { cwd, stdio: ['ignore', 'ignore', 'inherit'] });
}

function fetchPackage({ name, version }) {
  const dir = path.join(benchDir, 'src', `${name}-${version}`);
  if (fs.existsSync(path.join(dir, 'package'))) return path.join(dir, 'package');
  const tarballs = path.join(benchDir, 'tarballs');
  fs.mkdirSync(tarballs, { recursive: true });
  const tgz = path.join(tarballs, `${name}-${version}.tgz`);
  if (!fs.existsSync(tgz)) run('npm', ['pack', `${name}@${version}`, '--pack-destination', tarballs]);
  fs.mkdirSync(dir, { recursive: true });
  run('tar', ['xzf', tgz, '-C', dir]);
  return path.join(dir, 'package');
}

function ensurePeer() {
  if (fs.existsSync(path.join(peerDir, 'node_modules', 'oxc-parser'))) return;
  fs.mkdirSync(peerDir, { recursive: true });
  run('npm', ['install', '--prefix', peerDir, '--no-audit', '--no-fund', PEER]);
}

function sourceFiles(dir, out = []) {
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name < b.name ? -1 : 1)) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) {
      if (entry.name !== 'node_modules') sourceFiles(p, out);
    } else if (/\.(ts|mts)$/.test(entry.name) && !/\.d\.m?ts$/.test(entry.name)) {
      out.push(p);
    }
  }
  return out;
}

// The reports of a failed parse: message and zero-based line and column.
function reports(message) {
  const out = [];
  const re = /^error: (.*)\n\s*--> .*:(\d+):(\d+)$/gm;
  for (let m; (m = re.exec(message));) out.push({ what: m[1], line: +m[2] - 1, column: +m[3] - 1 });
  return out;
}

// From `i`, the index just after the bracket that closes the one at `i`.
function skipBracket(text, i) {
  const open = text[i], close = { '(': ')', '{': '}', '[': ']', '<': '>' }[open];
  let depth = 0;
  for (; i < text.length; i++) {
    const c = text[i];
    if (c === '"' || c === "'" || c === '`') {
      for (i++; i < text.length && text[i] !== c; i++) if (text[i] === '\\') i++;
    } else if (c === open) depth++;
    else if (c === close && !(c === '>' && text[i - 1] === '=') && --depth === 0) return i + 1;
  }
  return -1;
}

// Where `: any` goes for a function whose return type is missing: after the
// parameter list that follows `at`.
function returnSlot(text, at) {
  for (let i = at; i < text.length; i++) {
    const c = text[i];
    if (c === '{' || c === ';' || c === '=' && text[i + 1] === '>') return -1;
    if (c === '<' && /[\w$]\s*$/.test(text.slice(Math.max(0, i - 40), i))) {
      i = skipBracket(text, i) - 1;
      if (i < 0) return -1;
    } else if (c === '(') {
      const end = skipBracket(text, i);
      if (end < 0) return -1;
      return /^\s*:/.test(text.slice(end, end + 20)) ? -1 : end;
    }
  }
  return -1;
}

// Where `: any` goes for a parameter without a type: after its name (and
// `?`), or after a destructuring pattern.
function parameterSlot(text, at) {
  let i = at;
  if (text[i] === '{' || text[i] === '[') return skipBracket(text, i);
  const m = /^(\.\.\.)?[\w$]+\??/.exec(text.slice(i, i + 200));
  return m ? i + m[0].length : -1;
}

function rewriteOnce(text, message) {
  const lineStarts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === '\n') lineStarts.push(i + 1);
  const edits = [];
  for (const r of reports(message)) {
    const at = lineStarts[r.line] + r.column;
    if (r.what === 'A type annotation is required on a return.') {
      const slot = returnSlot(text, at);
      if (slot >= 0) edits.push({ at: slot, remove: 0, insert: ': any' });
    } else if (r.what === 'A type annotation is required on a value parameter.') {
      const slot = parameterSlot(text, at);
      if (slot >= 0) edits.push({ at: slot, remove: 0, insert: ': any' });
    } else if (r.what === 'Definite Assignment Assertions is not supported.') {
      const bang = text.indexOf('!', at);
      if (bang >= 0 && bang - at < 200) edits.push({ at: bang, remove: 1, insert: '' });
    } else {
      return null;  // not one that the rewrite knows
    }
  }
  if (edits.length === 0) return null;
  edits.sort((a, b) => b.at - a.at);
  let out = text, last = Infinity;
  for (const e of edits) {
    if (e.at >= last) continue;  // two reports of one place
    out = out.slice(0, e.at) + e.insert + out.slice(e.at + e.remove);
    last = e.at;
  }
  return out;
}

async function rewrite(kuv, text) {
  for (let round = 0; round < 8; round++) {
    try {
      await kuv.parse(text, Buffer.from('{"noColor":true}'));
      return text;
    } catch (error) {
      const next = rewriteOnce(text, error.message.replace(/\u001b\[[0-9;]*m/g, ''));
      if (next === null) return null;
      text = next;
    }
  }
  return null;
}

async function build() {
  const kuv = require(root);
  fs.rmSync(corpusDir, { recursive: true, force: true });
  const summary = [];
  for (const pkg of PACKAGES) {
    const dir = fetchPackage(pkg);
    let bytes = 0, kept = 0, skipped = 0;
    for (const file of sourceFiles(dir)) {
      if (pkg.maxBytes && bytes >= pkg.maxBytes) break;
      const text = await rewrite(kuv, fs.readFileSync(file, 'utf8'));
      if (text === null) {
        skipped++;
        continue;
      }
      const out = path.join(corpusDir, `${pkg.name}-${pkg.version}`, path.relative(dir, file));
      fs.mkdirSync(path.dirname(out), { recursive: true });
      fs.writeFileSync(out, text);
      bytes += Buffer.byteLength(text);
      kept++;
    }
    summary.push({ package: `${pkg.name}@${pkg.version}`, files: kept, skipped, bytes });
  }
  fs.writeFileSync(path.join(corpusDir, 'summary.json'), JSON.stringify(summary, null, 2) + '\n');
  return summary;
}

// The corpus's files in a fixed order, with the folder they came from.
function corpusFiles() {
  if (!fs.existsSync(path.join(corpusDir, 'summary.json'))) return null;
  return sourceFiles(corpusDir);
}

module.exports = { benchDir, corpusDir, peerDir, ensurePeer, corpusFiles, build };

if (require.main === module) {
  (async () => {
    ensurePeer();
    const summary = await build();
    for (const s of summary) {
      console.log(`${s.package}: ${s.files} files, ${(s.bytes / 1e6).toFixed(2)} MB, ${s.skipped} skipped`);
    }
    console.log(corpusDir);
  })().catch((error) => { console.error(error); process.exitCode = 1; });
}
