'use strict';
// A seeded generator of small multi-module dialect programs whose meaning
// under Node is known: every module is valid TypeScript, every read made while
// the modules load finds its binding initialized, and no call recurses. The
// entry exports `main(): string`, built from calls across the modules.
//
// A program is { entry, modules: [{ path, items }] }. An item prints as
// `head + parts.join(sep) + tail`: the shrinker removes whole modules, whole
// items and single parts (an import specifier, a class member, a piece of
// main's result) and asks the type checker whether what is left still holds.

// Names are drawn from small pools on purpose: the same names come up in
// several modules, as imports' local names and as class members, so that the
// bundle's renaming is exercised on every program.
const VALUE_NAMES = ['label', 'title', 'calc', 'value', 'total', 'make', 'count', 'main', 'greet',
  'scale', 'pick', 'limit', 'render', 'score', 'first', 'again', 'wrap', 'build', 'area', 'twice'];
const CLASS_NAMES = ['Item', 'Box', 'Shape', 'Widget', 'Store', 'Point', 'Entry', 'Model', 'Card',
  'Square'];
const IFACE_NAMES = ['Named', 'Api', 'Shape', 'Titled', 'Item', 'Sized'];
const MODULE_NAMES = ['core', 'util', 'shapes', 'model', 'text', 'store', 'api', 'parts', 'base',
  'lib', 'items', 'tools', 'words'];
const WORDS = ['a', 'b', 'hi', 'ok', 'x', 'yes', 'no', 'top', 'end', 'mid', ''];

// A package outside the bundle that the entry passes names on from: the
// bundle keeps importing it, so it exists on both sides (an npm package for
// Node, a Kotlin package beside the runtime's stand-ins), with these values.
const OUTSIDE = {
  source: 'kuvdiff.ext',
  names: [
    { name: 'extTitle', kind: 'const', type: 'string', ts: 'export declare const extTitle: string;',
      js: 'export const extTitle = "ext";', kt: 'val extTitle: String = "ext"' },
    { name: 'extLimit', kind: 'const', type: 'number', ts: 'export declare const extLimit: number;',
      js: 'export const extLimit = 7;', kt: 'val extLimit: Number = 7' },
    { name: 'extWrap', kind: 'func', sig: 'str', ts: 'export declare function extWrap(s: string): string;',
      js: 'export function extWrap(s) { return "<" + s + ">"; }', kt: 'fun extWrap(s: String): String = "<" + s + ">"' },
  ],
};

// xorshift128+ over 32-bit halves is more than enough here; what matters is
// that a seed always gives the same sequence on every machine.
class Rng {
  constructor(seed) {
    let s = (seed >>> 0) ^ 0x9e3779b9;
    this.s = [];
    for (let i = 0; i < 4; i++) {
      s = Math.imul(s ^ (s >>> 16), 0x85ebca6b) >>> 0;
      s = Math.imul(s ^ (s >>> 13), 0xc2b2ae35) >>> 0;
      s = (s ^ (s >>> 16)) >>> 0;
      this.s.push(s || 1);
    }
  }
  next() {
    // xoshiro128**
    const s = this.s;
    const result = Math.imul(rotl(Math.imul(s[1], 5) >>> 0, 7), 9) >>> 0;
    const t = (s[1] << 9) >>> 0;
    s[2] ^= s[0]; s[3] ^= s[1]; s[1] ^= s[2]; s[0] ^= s[3];
    s[2] ^= t; s[3] = rotl(s[3], 11);
    for (let i = 0; i < 4; i++) s[i] >>>= 0;
    return result;
  }
  int(n) { return n <= 1 ? 0 : this.next() % n; }
  chance(p) { return this.next() / 4294967296 < p; }
  pick(list) { return list[this.int(list.length)]; }
  shuffle(list) {
    for (let i = list.length - 1; i > 0; i--) {
      const j = this.int(i + 1);
      [list[i], list[j]] = [list[j], list[i]];
    }
    return list;
  }
}
function rotl(x, k) { return ((x << k) | (x >>> (32 - k))) >>> 0; }

function dirOf(p) { const i = p.lastIndexOf('/'); return i < 0 ? '' : p.slice(0, i); }

// The specifier by which `from` names `to`: with or without the extension,
// and `.`/`..` for an index module, as an author would write them.
function specifier(rng, from, to) {
  const fromDir = dirOf(from);
  const toDir = dirOf(to);
  const base = to.slice(toDir ? toDir.length + 1 : 0);
  const stem = base.replace(/\.kuv$/, '');
  let prefix;
  if (fromDir === toDir) prefix = './';
  else if (fromDir === '') prefix = `./${toDir}/`;
  else if (toDir === '') prefix = '../';
  else prefix = `../${toDir}/`;
  if (stem === 'index' && rng.chance(0.6)) return prefix === './' ? '.' : prefix.replace(/\/$/, '');
  return prefix + (rng.chance(0.3) ? base : stem);
}

function generate(seed) {
  const rng = new Rng(seed);
  const count = 2 + rng.int(11);
  const modules = [];
  const names = rng.shuffle(MODULE_NAMES.slice());
  for (let i = 0; i < count; i++) {
    let p;
    if (i === 0) p = 'main.kuv';
    else if (i === 1 && rng.chance(0.25)) p = 'index.kuv';
    else p = (rng.chance(0.25) ? 'sub/' : '') + names[i] + '.kuv';
    modules.push({
      index: i, path: p, decls: [], taken: new Set(), exports: new Map(),
      reexports: [], imports: new Map(), sources: new Map(), defaultBound: new Set(),
    });
  }
  const g = { rng, modules, decls: [], nextRank: 0 };

  // --- declarations, without bodies ------------------------------------
  for (const m of modules) {
    const n = m.index === 0 ? 1 + rng.int(3) : 2 + rng.int(5);
    let defaultTaken = false;
    if (m.index === 0) {
      m.taken.add('main');
      const main = { id: '0:main', module: m, kind: 'main', name: 'main', exportAs: 'main', rank: Infinity, refs: new Set() };
      m.exports.set('main', main);
      m.main = main;
    }
    for (let k = 0; k < n; k++) {
      const roll = rng.int(100);
      const kind = roll < 40 ? 'func' : roll < 58 ? 'const' : roll < 78 ? 'class'
        : roll < 88 ? 'iface' : 'counter';
      const pool = kind === 'class' ? CLASS_NAMES : kind === 'iface' ? IFACE_NAMES : VALUE_NAMES;
      const name = freshName(rng, m, pool);
      if (name === null) continue;
      const d = { id: `${m.index}:${name}`, module: m, kind, name, rank: g.nextRank++, refs: new Set() };
      if (kind === 'func') d.sig = rng.pick(['num', 'str', 'text']);
      if (kind === 'const') { d.type = rng.pick(['number', 'string']); d.mutable = rng.chance(0.2); }
      if (kind === 'iface') d.methods = pickMethods(rng, 1 + rng.int(2)).map((mn) => ({ name: mn, ret: 'string' }));
      const exportRoll = rng.int(100);
      if (m.index === 0 && exportRoll < 30) d.exportAs = null;
      else if (m.index === 0 && exportRoll < 55) {
        // The entry exports by a list too, often under another name: the
        // host reads each of these names from the bundle.
        d.exportList = true;
        d.exportAs = rng.chance(0.4) ? name : freshExportName(rng, m, kind);
      } else if (exportRoll < 12) d.exportAs = null;
      else if (!defaultTaken && (kind === 'func' || kind === 'class') && exportRoll < 30) {
        d.exportAs = 'default'; defaultTaken = true;
        d.anonymous = kind === 'func' && rng.chance(0.3);
      } else if (exportRoll < 42) {
        // `export { name }` or `export { name as other }` at the end.
        d.exportList = true;
        d.exportAs = rng.chance(0.5) ? name : freshExportName(rng, m, kind);
      } else d.exportAs = name;
      if (!d.exportAs || m.exports.has(d.exportAs)) { d.exportAs = null; d.exportList = false; d.anonymous = false; }
      if (d.anonymous) { d.name = 'default'; d.id = `${m.index}:default`; m.taken.delete(name); }
      if (d.exportAs) m.exports.set(d.exportAs, d);
      // The entry exports a constant under a second name (a function or
      // class under two names is refused by the bundler, by design).
      d.alsoAs = [];
      if (m.index === 0 && d.exportAs && kind === 'const' && !d.mutable && rng.chance(0.2)) {
        const other = freshExportName(rng, m, kind);
        if (other !== null) { d.alsoAs.push(other); m.exports.set(other, d); }
      }
      if (kind === 'counter') {
        // A module-level `let` that only its function writes, read where
        // its module sees it and, often, exported: by name, as the default
        // (`export default hits;` takes its value where the statement
        // stands, `export { hits as default }` stays live), or both.
        const state = freshName(rng, m, ['hits', 'calls', 'ticks', 'seen', 'turns']) || 'state' + m.index;
        m.taken.add(state);
        d.state = state;
        d.stateId = `${m.index}:${state}`;
        d.start = rng.int(5);
        const s = { id: d.stateId, module: m, kind: 'state', name: state, type: 'number', rank: -1,
          refs: new Set(), counter: d, exportAs: null, alsoAs: [], cost: 1 };
        d.stateDecl = s;
        if (rng.chance(0.6)) {
          const roll = rng.int(3);
          if (roll === 0) s.exportAs = state;
          else if (roll === 1) { s.exportAs = state; s.exportList = true; }
          if (!defaultTaken && m.index !== 0 && (roll === 2 || rng.chance(0.4))) {
            defaultTaken = true;
            s.defaultForm = rng.chance(0.5) ? 'statement' : 'list';
          }
          if (s.exportAs === null && !s.defaultForm) s.exportAs = state;
          if (s.exportAs && m.exports.has(s.exportAs)) { s.exportAs = null; s.exportList = false; }
          if (s.exportAs) m.exports.set(s.exportAs, s);
          if (s.defaultForm) m.exports.set('default', s);
          if (s.defaultForm === 'statement') m.defaultBound.add('default');
        }
        m.decls.push(s);
        g.decls.push(s);
      }
      m.decls.push(d);
      g.decls.push(d);
    }
  }
  for (const m of modules) rng.shuffle(m.decls);
  for (const m of modules) m.decls.forEach((d, i) => { d.pos = i; });

  // --- re-exports: only from modules further down, so they never loop ----
  // (the entry's too: the host reads what they pass on)
  for (let i = modules.length - 1; i >= 0; i--) {
    const m = modules[i];
    for (let j = i + 1; j < modules.length; j++) {
      const from = modules[j];
      if (!rng.chance(i === 0 ? 0.2 : 0.35)) continue;
      const roll = rng.int(3);
      if (roll === 0) {
        // export * from: skipped when two stars would pass on one name, or
        // when the module exports nothing (it may then be no module at all).
        if (from.exports.size === 0) continue;
        const clash = [...from.exports.keys()].some((k) => k !== 'default' && m.exports.has(k)
          && m.exports.get(k) !== from.exports.get(k) && m.starNames && m.starNames.has(k));
        if (clash) continue;
        if (i === 0) {
          // What the star would add, checked with the entry's own exports.
          const after = new Map(m.exports);
          for (const [k, d] of from.exports) if (k !== 'default' && !after.has(k)) after.set(k, d);
          if ([...after].some(([k, d]) => secondNameRefused({ exports: after }, d, k))) continue;
        }
        m.starNames = m.starNames || new Set();
        const source = specifier(rng, m.path, from.path);
        m.reexports.push({ kind: 'star', from, source });
        for (const [k, d] of from.exports) {
          if (k === 'default' || m.exports.has(k)) continue;
          m.exports.set(k, d); m.starNames.add(k);
          if (from.defaultBound.has(k)) m.defaultBound.add(k);
        }
      } else {
        const avail = [...from.exports.keys()].filter((k) => !m.exports.has(k) || m.starNames?.has(k));
        if (avail.length === 0) continue;
        const passed = [];
        for (const k of rng.shuffle(avail).slice(0, 1 + rng.int(2))) {
          const d = from.exports.get(k);
          let as = k;
          if (k === 'default' || rng.chance(0.4)) as = freshExportName(rng, m, d.kind);
          if (as === null) continue;
          if (m.exports.has(as) && !m.starNames?.has(as)) continue;
          if (i === 0 && secondNameRefused(m, d, as)) continue;
          m.exports.set(as, d);
          m.starNames?.delete(as);
          if (from.defaultBound.has(k)) m.defaultBound.add(as);
          else m.defaultBound.delete(as);
          passed.push({ name: k, as, type: d.kind === 'iface' });
        }
        if (passed.length === 0) continue;
        const typeOnly = passed.every((s) => s.type);
        m.reexports.push({ kind: 'named', from, source: specifier(rng, m.path, from.path), passed, typeOnly });
      }
    }
  }
  // Where each declaration can be imported from: (module, exported name).
  const ways = new Map();
  for (const m of modules) {
    for (const [k, d] of m.exports) {
      if (!ways.has(d.id)) ways.set(d.id, []);
      ways.get(d.id).push({ module: m, name: k });
    }
  }
  g.ways = ways;
  outsideExports(g);
  planEntryAliases(g);

  // The entry's exports keep their text in a bundle, and a class that reads
  // one of them while a member of its own holds that text is refused by
  // design (renaming the member is the user's call): no member takes the
  // text of an entry export.
  g.entryNames = new Set(modules[0].exports.keys());
  // Also the names of the entry's declarations it exports under others:
  // which of the two texts a bundle keeps is the bundler's call.
  for (const d of modules[0].decls) if (d.exportAs) g.entryNames.add(d.name);
  const memberNames = VALUE_NAMES.filter((x) => !g.entryNames.has(x));
  for (const d of g.decls) {
    if (d.kind !== 'iface') continue;
    const names = new Set(d.methods.map((mm) => mm.name));
    d.methods = d.methods.map((mm) => {
      if (!g.entryNames.has(mm.name)) return mm;
      const name = memberNames.find((x) => !names.has(x));
      names.add(name);
      return { ...mm, name };
    });
  }
  // --- bodies, in rank order: a body calls only what ranks below it -----
  const byRank = g.decls.slice().sort((a, b) => a.rank - b.rank);
  for (const d of byRank) fillBody(g, d);
  for (const a of modules[0].aliases) {
    a.local = access(g, modules[0], a.target, false, true);
    if (a.local !== null && viaDefaultBinding(g.lastWay)) modules[0].defaultBound.add(a.as);
  }
  settleAliasReads(g);
  fillMain(g, modules[0].main);

  // --- the load order: every read at load finds its binding set ---------
  makeLoadSafe(g);
  return print(g, seed);
}

// Whether the entry exporting `d` as `as` would export one function, class,
// type or assigned variable under two names, which the bundler refuses by
// design (only a constant takes a second name, declared as a copy).
function secondNameRefused(entry, d, as) {
  if (d.kind === 'const' && !d.mutable) return false;
  for (const [k, x] of entry.exports) if (x === d && k !== as) return true;
  return false;
}

// The entry passes names on from the outside package: all of them by
// `export *`, or some by name, renamed or not.
function outsideExports(g) {
  const rng = g.rng;
  const m = g.modules[0];
  m.outside = [];
  if (!rng.chance(0.25)) return;
  const star = rng.chance(0.4);
  const passed = [];
  for (const x of star ? OUTSIDE.names : rng.shuffle(OUTSIDE.names.slice()).slice(0, 1 + rng.int(2))) {
    const as = star || rng.chance(0.5) ? x.name : freshExportName(rng, m, x.kind);
    if (as === null || m.exports.has(as)) continue;
    const d = { id: `ext:${x.name}`, module: null, kind: 'ext', name: x.name, ext: x };
    m.exports.set(as, d);
    passed.push({ name: x.name, as });
  }
  if (passed.length) m.outside.push({ star, passed, source: OUTSIDE.source });
}

// The entry exports some imported bindings by a list, `import { x } from
// './a'; export { x as y };`: the bundle must declare `y` with x's value.
// Planned before the bodies, which keep class members off the entry's
// names; the imports are made once the bodies have made theirs.
function planEntryAliases(g) {
  const rng = g.rng;
  const m = g.modules[0];
  m.aliases = [];
  if (!rng.chance(0.35)) return;
  const targets = g.decls.filter((x) => x.module !== m && !x.anonymous
    && ['const', 'state', 'func', 'counter', 'class'].includes(x.kind)
    && (g.ways.get(x.id) || []).some((w) => w.module !== m));
  for (let k = 1 + rng.int(2); k > 0 && targets.length; k--) {
    const target = rng.pick(targets);
    const own = g.ways.get(target.id).find((w) => w.module !== m).name;
    const as = own !== 'default' && !m.exports.has(own) && rng.chance(0.5) ? own : freshExportName(rng, m, target.kind);
    if (as === null || m.exports.has(as) || secondNameRefused(m, target, as)) continue;
    m.exports.set(as, target);
    g.ways.get(target.id).push({ module: m, name: as });
    m.aliases.push({ target, as, local: null });
  }
}

function freshName(rng, m, pool) {
  const free = pool.filter((n) => !m.taken.has(n));
  if (free.length === 0) return null;
  const n = rng.pick(free);
  m.taken.add(n);
  return n;
}

function freshExportName(rng, m, kind) {
  const pool = kind === 'class' ? CLASS_NAMES : kind === 'iface' ? IFACE_NAMES : VALUE_NAMES;
  for (let t = 0; t < 6; t++) {
    const n = rng.pick(pool);
    if (!m.exports.has(n)) return n;
  }
  return null;
}

function pickMethods(rng, n) {
  return rng.shuffle(VALUE_NAMES.filter((x) => x !== 'main')).slice(0, n);
}

// ---------------------------------------------------------------------------
// Bodies

const MAX_COST = 40;

// The text that reads declaration `d` from module `m`, recording the import
// it needs. `asType` marks a read in type position.
// `named` asks for a named import (never `ns.x`), for an export list.
function access(g, m, d, asType, named) {
  g.lastWay = null;
  // An anonymous default export has no name in its own module.
  if (d.module === m) return d.anonymous ? null : d.name;
  const rng = g.rng;
  const ways = (g.ways.get(d.id) || []).filter((w) => w.module !== m);
  if (ways.length === 0) return null;
  const w = rng.pick(ways);
  g.lastWay = w;
  let imp = m.imports.get(w.module);
  if (!imp) {
    imp = { named: new Map(), ns: null, types: new Set(), order: m.imports.size };
    m.imports.set(w.module, imp);
    m.sources.set(w.module, specifier(rng, m.path, w.module.path));
  }
  if (asType) imp.types.add(w.name);
  if (imp.named.has(w.name)) return imp.named.get(w.name).local;
  if (!asType && !named && imp.ns && w.name !== 'default' && rng.chance(0.7)) return `${imp.ns}.${w.name}`;
  if (!asType && !named && w.name !== 'default' && d.kind !== 'iface' && rng.chance(0.2)) {
    if (!imp.ns) {
      const ns = freshName(rng, m, ['ns', 'mod', 'util', 'lib', 'parts', 'api']) || `ns${m.taken.size}`;
      m.taken.add(ns);
      imp.ns = ns;
    }
    return `${imp.ns}.${w.name}`;
  }
  let local = w.name;
  if (local === 'default' || m.taken.has(local) || rng.chance(0.2)) {
    const pool = d.kind === 'class' ? CLASS_NAMES : d.kind === 'iface' ? IFACE_NAMES : VALUE_NAMES;
    local = freshName(rng, m, pool) || `${w.name}From${w.module.index}`;
  }
  m.taken.add(local);
  imp.named.set(w.name, { local, decl: d });
  return local;
}

// Expression builder for one body: `ctx` knows the declaring module, the
// rank below which calls may go, the parameters, the enclosing class and the
// cost spent so far.
function ctxFor(g, d) {
  return { g, m: d.module, rank: d.rank, owner: d, cost: 1, param: null, cls: null, refs: d.refs };
}

function callables(ctx, pred) {
  return ctx.g.decls.filter((x) => x.rank < ctx.rank && pred(x) && (x.cost || 1) + ctx.cost <= MAX_COST
    && ((x.module === ctx.m && !x.anonymous) || (ctx.g.ways.get(x.id) || []).some((w) => w.module !== ctx.m)));
}

function use(ctx, d, asType) {
  const text = access(ctx.g, ctx.m, d, asType);
  if (text === null) return null;
  if (!asType) {
    ctx.refs.add(readId(ctx.g, d));
    ctx.cost += d.cost || 1;
  }
  return text;
}

// `export default hits;` declares a binding of its own, set where the
// statement stands: a read through that default is a read of it, not of
// `hits`, which its module sets first. So is a read of a name that passes
// that default on (`export { default as x } from`, then `export *` or
// further renames), which each module records in `defaultBound`.
function readId(g, d) {
  if (d.kind !== 'state' || d.defaultForm !== 'statement' || !g.lastWay) return d.id;
  // The entry's list of imported bindings binds its names only once the
  // bodies are written: which binding such a name stands for is settled then.
  const alias = (g.modules[0].aliases || []).some((a) => a.local === null && a.as === g.lastWay.name);
  if (g.lastWay.module === g.modules[0] && alias) return `${d.id}@alias:${g.lastWay.name}`;
  return viaDefaultBinding(g.lastWay) ? defaultId(d) : d.id;
}

function viaDefaultBinding(way) { return way !== null && way !== undefined && way.module.defaultBound.has(way.name); }

// Turns each read recorded through a name of the entry's list of imported
// bindings into a read of the binding that name turned out to stand for.
function settleAliasReads(g) {
  const entry = g.modules[0];
  const settle = (refs) => {
    for (const r of [...refs]) {
      const m = /^(.*)@alias:(.*)$/.exec(r);
      if (!m) continue;
      refs.delete(r);
      refs.add(entry.defaultBound.has(m[2]) ? defaultId({ id: m[1] }) : m[1]);
    }
  };
  for (const d of g.decls) {
    settle(d.refs);
    if (d.initRefs) settle(d.initRefs);
  }
}

function defaultId(d) { return `${d.id}@default`; }

function numLit(rng) { return String(rng.int(20)); }
function strLit(rng) { return JSON.stringify(rng.pick(WORDS)); }

// A condition whose value is known before the program runs.
function constCond(ctx) {
  const rng = ctx.g.rng;
  const roll = rng.int(5);
  if (roll === 0) return rng.pick(['true', 'false']);
  if (roll === 1) return `${strLit(rng)}.length > ${rng.int(3)}`;
  if (roll === 2) return `${strLit(rng)}.length < ${rng.int(4)} || ${rng.pick(['true', 'false'])}`;
  const consts = callables(ctx, (x) => x.kind === 'const' && !x.mutable);
  if (consts.length) {
    const c = ctx.g.rng.pick(consts);
    const t = use(ctx, c);
    if (t !== null) return c.type === 'number' ? `${t} > ${rng.int(10)}` : `${t}.length < ${rng.int(4)}`;
  }
  return 'true';
}

function genNum(ctx, depth) {
  const rng = ctx.g.rng;
  if (ctx.inherited && depth <= 1 && rng.chance(0.4)) {
    const t = capturedRead(ctx, 'number');
    if (t !== null) return t;
  }
  for (let tries = 0; tries < 8; tries++) {
    const roll = depth > 2 ? rng.int(4) : rng.int(12);
    switch (roll) {
      case 0: return numLit(rng);
      case 1: if (ctx.param === 'n') return 'n'; break;
      case 2: if (ctx.cls) return `this.${rng.pick(['v', ...ownFields(ctx.cls, 'number')])}`; break;
      case 3: {
        const cs = callables(ctx, (x) => (x.kind === 'const' || x.kind === 'state') && x.type === 'number');
        if (!cs.length) break;
        const t = use(ctx, rng.pick(cs));
        if (t !== null) return t;
        break;
      }
      case 4: case 5: {
        const fs = callables(ctx, (x) => (x.kind === 'func' && x.sig === 'num') || x.kind === 'counter');
        if (!fs.length) break;
        const f = rng.pick(fs);
        const t = use(ctx, f);
        if (t === null) break;
        return f.kind === 'counter' ? `${t}()` : `${t}(${genNum(ctx, depth + 1)})`;
      }
      case 6: {
        const cs = callables(ctx, (x) => x.kind === 'class' && x.methods.some((mm) => mm.ret === 'number'));
        if (!cs.length) break;
        const c = rng.pick(cs);
        const t = use(ctx, c);
        if (t === null) break;
        const mm = rng.pick(c.methods.filter((x) => x.ret === 'number'));
        return `new ${t}(${genNum(ctx, depth + 1)}).${mm.name}()`;
      }
      case 7: return `${genStrAtom(ctx, depth + 1)}.length`;
      case 8: return `(${genNum(ctx, depth + 1)} + ${genNum(ctx, depth + 1)})`;
      case 9: return `(${genNum(ctx, depth + 1)} - ${genNum(ctx, depth + 1)})`;
      case 10: return `(${genNum(ctx, depth + 1)} * ${2 + rng.int(3)} % ${50 + rng.int(50)})`;
      case 11: return `(${constCond(ctx)} ? ${genNum(ctx, depth + 1)} : ${genNum(ctx, depth + 1)})`;
      default: break;
    }
  }
  return numLit(rng);
}

// A string expression that can take `.length` without parentheses.
function genStrAtom(ctx, depth) {
  const e = genStr(ctx, depth);
  return /^[\w."]+$|^[\w.]+\([^()]*\)$/.test(e) ? e : `(${e})`;
}

function genStr(ctx, depth) {
  const rng = ctx.g.rng;
  if (ctx.inherited && depth <= 1 && rng.chance(0.5)) {
    const t = capturedRead(ctx, 'string');
    if (t !== null) return t;
  }
  for (let tries = 0; tries < 8; tries++) {
    const roll = depth > 2 ? rng.int(4) : rng.int(12);
    switch (roll) {
      case 0: return strLit(rng);
      case 1: if (ctx.param === 's') return 's'; if (ctx.cls && ownFields(ctx.cls, 'string').length) return `this.${rng.pick(ownFields(ctx.cls, 'string'))}`; break;
      case 2: {
        const cs = callables(ctx, (x) => x.kind === 'const' && x.type === 'string');
        if (!cs.length) break;
        const t = use(ctx, rng.pick(cs));
        if (t !== null) return t;
        break;
      }
      case 3: case 4: {
        const fs = callables(ctx, (x) => x.kind === 'func' && (x.sig === 'str' || x.sig === 'text'));
        if (!fs.length) break;
        const f = rng.pick(fs);
        const t = use(ctx, f);
        if (t === null) break;
        return f.sig === 'str' ? `${t}(${genStr(ctx, depth + 1)})` : `${t}()`;
      }
      case 5: {
        const cs = callables(ctx, (x) => x.kind === 'class' && x.methods.some((mm) => mm.ret === 'string'));
        if (!cs.length) break;
        const c = rng.pick(cs);
        const t = use(ctx, c);
        if (t === null) break;
        const mm = rng.pick(c.methods.filter((x) => x.ret === 'string'));
        return `new ${t}(${genNum(ctx, depth + 1)}).${mm.name}()`;
      }
      case 6: {
        // A function that takes an interface, given a class that implements it.
        const fs = callables(ctx, (x) => x.kind === 'func' && x.sig === 'iface');
        if (!fs.length) break;
        const f = rng.pick(fs);
        const cs = callables(ctx, (x) => x.kind === 'class' && x.implements === f.iface);
        if (!cs.length) break;
        const t = use(ctx, f);
        if (t === null) break;
        const c = rng.pick(cs);
        const ct = use(ctx, c);
        if (ct === null) break;
        return `${t}(new ${ct}(${genNum(ctx, depth + 1)}))`;
      }
      case 7: if (ctx.cls && ctx.sibling) return `this.${ctx.sibling.name}()`; break;
      case 8: return `${genStr(ctx, depth + 1)} + ${strLit(rng)} + ${genStr(ctx, depth + 1)}`;
      case 9: return `"" + ${genNum(ctx, depth + 1)}`;
      case 10: return `\`${rng.pick(WORDS)}\${${genNum(ctx, depth + 1)}}${rng.pick(WORDS)}\``;
      case 11: return `(${constCond(ctx)} ? ${genStr(ctx, depth + 1)} : ${genStr(ctx, depth + 1)})`;
      default: break;
    }
  }
  return strLit(rng);
}

function gen(ctx, type) { return type === 'number' ? genNum(ctx, 0) : genStr(ctx, 0); }

// The names of a class's own fields of a type (`v` aside). A subclass reads
// only its own: one whose base turns out to be unavailable at load prints as
// a class of its own, and must still hold.
function ownFields(cls, type) { return (cls.fields || []).filter((f) => f.type === type).map((f) => f.name); }

// Every member name a class inherits, along its chain of bases.
function inheritedNames(cls) {
  const out = new Set();
  for (let b = cls.base; b; b = b.base) {
    out.add('v');
    for (const f of b.fields || []) out.add(f.name);
    for (const mm of b.methods || []) out.add(mm.name);
  }
  return out;
}

// In a subclass: a read of an outer binding whose text (or its text
// numbered, as a bundle renames a clash) is that of an inherited member, so
// that the output must not let the member capture it.
function capturedRead(ctx, type) {
  const names = ctx.inherited;
  const hit = (n) => names.has(n) || names.has(`${n}1`);
  const fits = type === 'number'
    ? (x) => ((x.kind === 'const' || x.kind === 'state') && x.type === 'number') || (x.kind === 'func' && x.sig === 'num') || x.kind === 'counter'
    : (x) => (x.kind === 'const' && x.type === 'string') || (x.kind === 'func' && (x.sig === 'str' || x.sig === 'text'));
  const cs = callables(ctx, (x) => fits(x) && (hit(x.name) || (ctx.g.ways.get(x.id) || []).some((w) => hit(w.name))));
  if (!cs.length) return null;
  const x = ctx.g.rng.pick(cs);
  const t = use(ctx, x);
  if (t === null) return null;
  const rng = ctx.g.rng;
  if (x.kind === 'const' || x.kind === 'state') return t;
  if (x.kind === 'counter') return `${t}()`;
  if (x.sig === 'num') return `${t}(${numLit(rng)})`;
  if (x.sig === 'str') return `${t}(${strLit(rng)})`;
  return `${t}()`;
}

// A `let` of this module or an exported one, with the function that assigns
// it, both callable from here.
function liveState(ctx) {
  const states = callables(ctx, (x) => x.kind === 'state')
    .filter((x) => callables(ctx, (c) => c === x.counter).length);
  return states.length ? ctx.g.rng.pick(states) : null;
}

// A function or method body returning `type`: a plain return, a local first,
// a branch on a constant condition, or code that never runs.
function genBody(ctx, type, indent) {
  const rng = ctx.g.rng;
  const i = indent;
  const annot = type === 'number' ? 'number' : 'string';
  switch (rng.int(7)) {
    case 6: {
      // A copy of a `let` taken before the function that assigns it runs:
      // a copy, never an alias of the binding.
      const st = liveState(ctx);
      if (st === null) return `${i}return ${gen(ctx, type)};\n`;
      const was = use(ctx, st);
      const bump = use(ctx, st.counter);
      const now = use(ctx, st);
      if (was === null || bump === null || now === null) return `${i}return ${gen(ctx, type)};\n`;
      const loc = rng.pick(['before', 'was', 'snap']);
      const ret = type === 'number' ? `(${loc} * 10 + ${now}) % 1000` : `"" + ${loc} + "/" + ${now}`;
      return `${i}const ${loc}: number = ${was};\n${i}${bump}();\n${i}return ${ret};\n`;
    }
    case 0: {
      const loc = rng.pick(['t', 'r', 'acc']);
      return `${i}const ${loc}: ${annot} = ${gen(ctx, type)};\n${i}return ${loc};\n`;
    }
    case 1:
      return `${i}if (${constCond(ctx)}) {\n${i}  return ${gen(ctx, type)};\n${i}}\n${i}return ${gen(ctx, type)};\n`;
    case 2: {
      const loc = rng.pick(['r', 'out']);
      const op = type === 'number' ? ` + ${genNum(ctx, 1)}` : ` + ${strLit(rng)}`;
      return `${i}let ${loc}: ${annot} = ${gen(ctx, type)};\n${i}if (${constCond(ctx)}) {\n${i}  ${loc} = ${loc}${op};\n`
        + `${i}} else {\n${i}  ${loc} = ${gen(ctx, type)};\n${i}}\n${i}return ${loc};\n`;
    }
    case 3:
      return `${i}return ${gen(ctx, type)};\n${i}${rng.pick(['return', 'const dead: ' + annot + ' ='])} ${gen(ctx, type)};\n`;
    default:
      return `${i}return ${gen(ctx, type)};\n`;
  }
}

function fillBody(g, d) {
  const rng = g.rng;
  const ctx = ctxFor(g, d);
  const m = d.module;
  if (d.kind === 'const') {
    // Initializers stay small: a literal, a copy of another binding, a
    // call. A copy of a `let` that a function assigns holds the value it
    // had when the initializer ran; in the entry, copies of imported
    // bindings are exported as they are.
    d.initRefs = new Set();
    const ic = { ...ctx, refs: d.initRefs };
    const roll = rng.int(10);
    d.init = null;
    if (roll < (m.index === 0 ? 6 : 3)) {
      const cs = callables(ic, (x) => x !== d && x.type === d.type && (x.kind === 'state' || x.kind === 'const'));
      const states = cs.filter((x) => x.kind === 'state');
      const away = cs.filter((x) => x.module !== m);
      const pool = states.length && rng.chance(0.5) ? states : away.length && rng.chance(0.6) ? away : cs;
      if (pool.length) d.init = use(ic, rng.pick(pool));
    }
    if (d.init === null) d.init = roll < 7 ? (d.type === 'number' ? numLit(rng) : strLit(rng)) : gen(ic, d.type);
    d.cost = 1;
  } else if (d.kind === 'counter') {
    d.body = `  ${d.state} = ${d.state} + ${1 + rng.int(3)};\n  return ${d.state};\n`;
    d.refs.add(d.stateId);
    d.cost = 1;
  } else if (d.kind === 'iface' || d.kind === 'state') {
    d.cost = 1;
  } else if (d.kind === 'func') {
    if (d.sig !== 'num' && d.sig !== 'str' && rng.chance(0.3)) {
      // Takes an interface: declared here or imported.
      const ifs = g.decls.filter((x) => x.kind === 'iface' && x.rank < d.rank
        && (x.module === m || (g.ways.get(x.id) || []).some((w) => w.module !== m)));
      if (ifs.length) {
        const itf = rng.pick(ifs);
        const t = access(g, m, itf, true);
        if (t !== null) {
          d.sig = 'iface'; d.iface = itf; d.ifaceText = t;
          const mm = rng.pick(itf.methods);
          d.body = `  return ${strLit(rng)} + x.${mm.name}() + ${genStr(ctx, 1)};\n`;
          d.cost = ctx.cost + 4;
          return;
        }
      }
    }
    ctx.param = d.sig === 'num' ? 'n' : d.sig === 'str' ? 's' : null;
    let body = genBody(ctx, d.sig === 'num' ? 'number' : 'string', '  ');
    if (d.sig === 'num' && rng.chance(0.5)) body = body.replace(/return (.*);\n$/, 'return ($1) % 1000;\n');
    d.body = body;
    d.cost = ctx.cost;
  } else if (d.kind === 'class') {
    // A subclass of a class it sees (declared above it, or imported), or a
    // class that implements an interface it sees, with its methods. No
    // member of a subclass takes the name of one it inherits: Kotlin would
    // need `override`, which only the source's own overrides print.
    d.methods = [];
    d.fields = [];
    const bases = rng.chance(0.4) ? g.decls.filter((x) => x.kind === 'class' && x.rank < d.rank
      && (x.module === m ? x.pos < d.pos : (g.ways.get(x.id) || []).some((w) => w.module !== m))) : [];
    if (bases.length) {
      const b = rng.pick(bases);
      const t = access(g, m, b, false);
      if (t !== null) { d.base = b; d.baseText = t; d.refs.add(b.id); }
    }
    const inherited = inheritedNames(d);
    const ifs = d.base ? [] : g.decls.filter((x) => x.kind === 'iface' && x.rank < d.rank
      && (x.module === m || (g.ways.get(x.id) || []).some((w) => w.module !== m)));
    if (ifs.length && rng.chance(0.6)) {
      const itf = rng.pick(ifs);
      const t = access(g, m, itf, true);
      if (t !== null) {
        d.implements = itf; d.implementsText = t;
        for (const mm of itf.methods) d.methods.push({ name: mm.name, ret: 'string' });
      }
    }
    for (const mn of pickMethods(rng, 1 + rng.int(2))) {
      if (d.methods.some((x) => x.name === mn) || g.entryNames.has(mn) || inherited.has(mn)) continue;
      d.methods.push({ name: mn, ret: rng.pick(['number', 'string']) });
    }
    // Every class has a method for `main` to call, also when the entry's
    // exports took the names drawn.
    if (!d.methods.length) {
      const free = VALUE_NAMES.find((x) => x !== 'main' && !g.entryNames.has(x) && !inherited.has(x));
      d.methods.push({ name: free, ret: 'string' });
    }
    // Fields named like the program's outer bindings (or like one of them
    // numbered), for the subclasses that read those bindings.
    const outer = [...new Set(g.decls.filter((x) => ['const', 'state', 'func', 'counter'].includes(x.kind)).map((x) => x.name))];
    for (let k = rng.int(3); k > 0; k--) {
      let name = outer.length && rng.chance(0.7) ? rng.pick(outer) : rng.pick(VALUE_NAMES);
      if (rng.chance(0.25)) name += '1';
      if (name === 'main' || name === 'v' || g.entryNames.has(name) || inherited.has(name)
        || d.methods.some((x) => x.name === name) || d.fields.some((f) => f.name === name)) continue;
      const type = rng.pick(['number', 'string']);
      d.fields.push({ name, type, init: type === 'number' ? numLit(rng) : strLit(rng) });
    }
    d.field = rng.int(10);
    let prev = null;
    for (const mm of d.methods) {
      const mc = { ...ctx, cls: d, sibling: prev && prev.ret === 'string' ? prev : null, inherited: d.base ? inherited : null };
      mm.body = genBody(mc, mm.ret, '    ');
      ctx.cost = mc.cost;
      prev = mm;
    }
    d.cost = ctx.cost;
  }
}

function fillMain(g, main) {
  const rng = g.rng;
  const ctx = ctxFor(g, main);
  ctx.cost = -1000;
  const parts = [];
  // One call into every module that exports something, then a few more.
  for (const m of g.modules) {
    const here = g.decls.filter((x) => (x.module === m || (g.ways.get(x.id) || []).some((w) => w.module !== g.modules[0]))
      && x.module === m && x.kind !== 'iface');
    if (!here.length) continue;
    parts.push(useWhole(ctx, rng.pick(here)));
  }
  for (let k = rng.int(3); k > 0; k--) parts.push(rng.chance(0.5) ? genStr(ctx, 1) : `"" + ${genNum(ctx, 1)}`);
  // Division only here, on whole numbers: a quotient in quarters prints
  // the same in every language. The dividend is a function's result, a
  // `number` on both sides (a string's length is an Int in Kotlin).
  const nums = callables(ctx, (x) => x.kind === 'func' && x.sig === 'num');
  if (nums.length) {
    const f = rng.pick(nums);
    const t = use(ctx, f);
    if (t !== null) parts.push(`"" + ${t}(${genNum(ctx, 1)}) / 4`);
  }
  main.parts = parts.filter((p) => p !== null);
  main.deadBranch = rng.chance(0.3) ? { cond: 'false', text: genStr(ctx, 0) } : null;
}

// A read of the whole declaration: call it, build it, read it.
function useWhole(ctx, d) {
  const rng = ctx.g.rng;
  const t = use(ctx, d);
  if (t === null) return null;
  switch (d.kind) {
    case 'const': return d.type === 'string' ? t : `"" + ${t}`;
    case 'state': return `"" + ${t}`;
    case 'counter': return `"" + ${t}()`;
    case 'func':
      if (d.sig === 'num') return `"" + ${t}(${genNum(ctx, 1)})`;
      if (d.sig === 'str') return `${t}(${genStr(ctx, 1)})`;
      if (d.sig === 'iface') {
        const cs = callables(ctx, (x) => x.kind === 'class' && x.implements === d.iface);
        if (!cs.length) { ctx.refs.delete(d.id); return null; }
        const ct = use(ctx, rng.pick(cs));
        return ct === null ? null : `${t}(new ${ct}(${genNum(ctx, 1)}))`;
      }
      return `${t}()`;
    case 'class': {
      const mm = rng.pick(d.methods);
      const call = `new ${t}(${genNum(ctx, 1)}).${mm.name}()`;
      return mm.ret === 'string' ? call : `"" + ${call}`;
    }
    default: return null;
  }
}

// ---------------------------------------------------------------------------
// Load order

// What a declaration reads when it is called or built, through everything it
// calls in turn.
function closures(g) {
  const byId = new Map();
  for (const d of g.decls) byId.set(d.id, d);
  const memo = new Map();
  const reach = (id, seen) => {
    if (memo.has(id)) return memo.get(id);
    const d = byId.get(id);
    const out = new Set();
    if (d && (d.kind === 'func' || d.kind === 'class' || d.kind === 'counter')) {
      for (const r of d.refs) {
        out.add(r);
        if (!seen.has(r)) { seen.add(r); for (const x of reach(r, seen)) out.add(x); }
      }
    }
    memo.set(id, out);
    return out;
  };
  return { byId, reach: (id) => reach(id, new Set([id])) };
}

// The order in which Node finishes evaluating the modules: depth first over
// each module's requested modules in source order, a module already being
// evaluated (a cycle) skipped. Imports that only bring types, and imports
// whose bindings no code reads, are erased by the compiler and request
// nothing.
function evaluationOrder(g) {
  const order = [];
  const state = new Map();
  const visit = (m) => {
    state.set(m, 'busy');
    for (const r of requested(g, m)) if (!state.has(r)) visit(r);
    state.set(m, 'done');
    order.push(m);
  };
  visit(g.modules[0]);
  return order;
}

function requested(g, m) {
  const out = [];
  for (const st of statementsOf(g, m)) {
    if (st.erased) continue;
    if (!out.includes(st.from)) out.push(st.from);
  }
  return out;
}

// The import and re-export statements of a module in their printed order,
// each with whether the compiler erases it. Fixed once per module.
function statementsOf(g, m) {
  if (!m.statements) {
    const list = [];
    for (const [from, imp] of m.imports) {
      if (imp.ns) list.push({ kind: 'ns', from, imp });
      if (imp.named.size || imp.types.size) list.push({ kind: 'named', from, imp });
    }
    for (const re of m.reexports) list.push({ kind: 're', from: re.from, re });
    m.statements = g.rng.shuffle(list);
  }
  for (const st of m.statements) {
    if (st.kind === 're') st.erased = st.re.kind === 'named' && st.re.typeOnly;
    else if (st.kind === 'ns') st.erased = !new RegExp(`(^|[^\\w.$])${st.imp.ns}\\.`).test(m.usedText);
    else st.erased = ![...st.imp.named.values()].some((v) => v.decl.kind !== 'iface' && usesName(m.usedText, v.local));
  }
  return m.statements;
}

function usesName(text, name) { return new RegExp(`(^|[^\\w.$])${name}\\b`).test(text); }

// Replaces each module-level initializer that would read a binding before it
// is set, until none does. Each replacement reads less, so this ends.
function makeLoadSafe(g) {
  for (;;) {
    for (const m of g.modules) m.usedText = bodiesText(m);
    const order = evaluationOrder(g);
    const { byId, reach } = closures(g);
    let changed = false;
    for (const m of g.modules) {
      const before = new Set();
      for (const o of order) {
        if (o === m) break;
        for (const d of o.decls) {
          before.add(d.id);
          if (d.stateId) before.add(d.stateId);
          if (d.kind === 'state') before.add(defaultId(d));
        }
      }
      // A counter's state is printed above everything else in its module.
      const own = new Set(m.decls.filter((d) => d.stateId).map((d) => d.stateId));
      for (const d of m.decls) {
        // `class C extends B` reads B when the class statement runs: a base
        // from a module not yet evaluated then is dropped, and the class
        // stands alone (its methods read only what it then declares).
        if (d.kind === 'class' && d.base && d.base.module !== m && !before.has(d.base.id)) {
          d.base = null;
          d.baseText = null;
          changed = true;
        }
        if (d.kind === 'const' && d.initRefs.size) {
          const needs = new Set();
          for (const r of d.initRefs) { needs.add(r); for (const x of reach(r)) needs.add(x); }
          const ok = [...needs].every((r) => {
            const t = byId.get(r);
            if (t && (t.kind === 'func' || t.kind === 'counter' || t.kind === 'iface')) return true;
            return before.has(r) || own.has(r);
          });
          if (!ok) {
            d.init = d.type === 'number' ? numLit(g.rng) : strLit(g.rng);
            d.initRefs = new Set();
            changed = true;
          }
        }
        own.add(d.id);
        if (d.stateId) own.add(d.stateId);
        if (d.kind === 'state') own.add(defaultId(d));
      }
    }
    if (!changed) break;
  }
  for (const m of g.modules) m.usedText = bodiesText(m);
}

// Every text of a module that reads names (not its import lines).
function bodiesText(m) {
  const out = [];
  for (const d of m.decls) {
    if (d.init) out.push(d.init);
    if (d.body) out.push(d.body);
    if (d.methods && d.kind === 'class') for (const mm of d.methods) out.push(mm.body);
    if (d.baseText) out.push(` ${d.baseText} `);
  }
  // An import the entry exports by a list stays.
  for (const a of m.aliases || []) out.push(` ${a.local} `);
  if (m.main) { out.push(...m.main.parts); if (m.main.deadBranch) out.push(m.main.deadBranch.text); }
  return out.join('\n');
}

// ---------------------------------------------------------------------------
// Printing

function print(g, seed) {
  const rng = g.rng;
  const modules = [];
  for (const m of g.modules) {
    const items = [];
    // Counters' states come first: a function may run at load before the
    // line of its state has been reached otherwise.
    for (const d of m.decls) {
      if (d.kind !== 'state') continue;
      const ex = d.exportAs && !d.exportList ? 'export ' : '';
      items.push({ head: `${ex}let ${d.name}: number = ${d.counter.start};\n` });
    }
    for (const st of statementsOf(g, m)) {
      const source = st.kind === 're' ? st.re.source : m.sources.get(st.from);
      if (st.kind === 'ns') {
        items.push({ head: `import * as ${st.imp.ns} from '${source}';\n` });
      } else if (st.kind === 'named') {
        const parts = [];
        let def = null;
        const names = new Set([...st.imp.named.keys(), ...st.imp.types]);
        for (const name of names) {
          const v = st.imp.named.get(name);
          if (!v) continue;
          if (name === 'default') { def = v.local; continue; }
          const isType = v.decl.kind === 'iface';
          parts.push({ text: (v.local === name ? name : `${name} as ${v.local}`), isType });
        }
        const allTypes = parts.length > 0 && !def && parts.every((p) => p.isType);
        const style = allTypes ? rng.int(3) : 0;
        const texts = parts.map((p) => (p.isType && style === 1 ? `type ${p.text}` : p.text));
        const kw = allTypes && style === 0 ? 'import type' : 'import';
        if (def && texts.length === 0) items.push({ head: `import ${def} from '${source}';\n` });
        else {
          items.push({ head: `${kw} ${def ? def + ', ' : ''}{ `, parts: texts, sep: ', ', tail: ` } from '${source}';\n`, min: def ? 0 : 1 });
        }
      } else if (st.re.kind === 'star') {
        items.push({ head: `export * from '${source}';\n` });
      } else {
        // A type passed on beside values is marked as one: each module is
        // transpiled alone, without knowing what the name is.
        const texts = st.re.passed.map((s) => (!st.re.typeOnly && s.type ? 'type ' : '')
          + (s.name === s.as ? s.name : `${s.name} as ${s.as}`));
        items.push({ head: `export ${st.re.typeOnly ? 'type ' : ''}{ `, parts: texts, sep: ', ', tail: ` } from '${source}';\n`, min: 1 });
      }
    }
    for (const o of m.outside || []) {
      if (o.star) items.push({ head: `export * from '${o.source}';\n` });
      else {
        const texts = o.passed.map((x) => (x.name === x.as ? x.name : `${x.name} as ${x.as}`));
        items.push({ head: 'export { ', parts: texts, sep: ', ', tail: ` } from '${o.source}';\n`, min: 1 });
      }
    }
    const listed = [];
    for (const d of m.decls) {
      const ex = d.exportAs && !d.exportList ? (d.exportAs === 'default' ? 'export default ' : 'export ') : '';
      if (d.exportList) {
        listed.push((d.kind === 'iface' ? 'type ' : '') + (d.exportAs === d.name ? d.name : `${d.name} as ${d.exportAs}`));
      }
      for (const other of d.alsoAs || []) listed.push(`${d.name} as ${other}`);
      switch (d.kind) {
        case 'state':
          // Printed at the top; its default export stands here.
          if (d.defaultForm === 'statement') items.push({ head: `export default ${d.name};\n` });
          if (d.defaultForm === 'list') listed.push(`${d.name} as default`);
          break;
        case 'const':
          items.push({ head: `${ex}${d.mutable ? 'let' : 'const'} ${d.name}: ${d.type} = ${d.init};\n` });
          break;
        case 'counter':
          items.push({ head: `${ex}function ${d.name}(): number {\n${d.body}}\n` });
          break;
        case 'iface':
          items.push({ head: `${ex}interface ${d.name} {\n`, parts: d.methods.map((mm) => `  ${mm.name}(): string;\n`), sep: '', tail: '}\n', min: 1 });
          break;
        case 'func': {
          const params = d.sig === 'num' ? 'n: number' : d.sig === 'str' ? 's: string' : d.sig === 'iface' ? `x: ${d.ifaceText}` : '';
          const ret = d.sig === 'num' ? 'number' : 'string';
          const nm = d.anonymous ? '' : ` ${d.name}`;
          items.push({ head: `${ex}function${nm}(${params}): ${ret} {\n${d.body}}\n` });
          break;
        }
        case 'class': {
          const members = [
            ...(d.base ? [] : [`  v: number = ${d.field};\n`]),
            ...d.fields.map((f) => `  ${f.name}: ${f.type} = ${f.init};\n`),
            d.base ? '  constructor(v: number) {\n    super(v);\n  }\n' : '  constructor(v: number) {\n    this.v = v;\n  }\n',
            ...d.methods.map((mm) => `  ${mm.name}(): ${mm.ret} {\n${mm.body}  }\n`),
          ];
          const impl = d.base ? ` extends ${d.baseText}` : d.implements ? ` implements ${d.implementsText}` : '';
          items.push({ head: `${ex}class ${d.name}${impl} {\n`, parts: members, sep: '', tail: '}\n', min: 0 });
          break;
        }
        default: break;
      }
    }
    if (m.main) {
      const dead = m.main.deadBranch ? `  if (${m.main.deadBranch.cond}) {\n    return ${m.main.deadBranch.text};\n  }\n` : '';
      items.push({ head: `export function main(): string {\n${dead}  return ""`, parts: m.main.parts.map((p) => ` + "|" + ${p}`), sep: '', tail: ';\n}\n', min: 0 });
    }
    for (const a of m.aliases || []) listed.push(a.local === a.as ? a.local : `${a.local} as ${a.as}`);
    if (listed.length) items.push({ head: 'export { ', parts: listed, sep: ', ', tail: ' };\n', min: 1 });
    modules.push({ path: m.path, items });
  }
  // What the host reads from the bundle once main() has run: each name the
  // entry exports (a function called, a class built and a method called).
  const host = [];
  for (const [name, d] of g.modules[0].exports) {
    if (name === 'main' || name === 'default') continue;
    const r = hostRead(rng, name, d.kind === 'ext' ? d.ext : d);
    if (r === null) continue;
    if (d.kind === 'ext') r.outside = { source: OUTSIDE.source, name: d.name, star: g.modules[0].outside[0].star };
    host.push(r);
  }
  return { seed, entry: 'main.kuv', modules, host };
}

function hostRead(rng, name, d) {
  switch (d.kind) {
    case 'const': case 'state': return { name, form: 'value', args: [] };
    case 'counter': return { name, form: 'call', args: [] };
    case 'func':
      if (d.sig === 'iface') return null;
      return { name, form: 'call', args: d.sig === 'num' ? [rng.int(20)] : d.sig === 'str' ? [rng.pick(WORDS)] : [] };
    case 'class': return { name, form: 'new', args: [rng.int(20)], method: rng.pick(d.methods).name };
    default: return null;
  }
}

// The text that reads a host read, given what it reads from: `entry.` for a
// module namespace, nothing for Kotlin's package scope (`kotlin` drops `new`).
function hostText(r, prefix, kotlin) {
  const target = `${prefix}${r.name}`;
  const args = r.args.map((a) => JSON.stringify(a)).join(', ');
  if (r.form === 'value') return target;
  if (r.form === 'call') return `${target}(${args})`;
  return `${kotlin ? '' : 'new '}${target}(${args}).${r.method}()`;
}

// The files of a program: path to text.
function files(program) {
  const out = {};
  for (const m of program.modules) out[m.path] = m.items.map(itemText).join('');
  return out;
}

function itemText(item) {
  if (!item.parts) return item.head;
  return item.head + item.parts.join(item.sep) + item.tail;
}

module.exports = { generate, files, itemText, hostText, Rng, OUTSIDE };
