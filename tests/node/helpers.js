'use strict';
// Paths of the built add-ons that the node suites load, and what several
// suites share.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { after } = require('node:test');

const root = path.resolve(__dirname, '..', '..');
const buildDir = process.env.KUV_BUILD_DIR
  ? path.resolve(process.env.KUV_BUILD_DIR)
  : path.join(root, 'build');

// The error a promise rejects with; fails the test when it resolves.
async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('the promise resolved');
}

// Removes `dir` and everything in it. An aborted request whose work had
// started still writes its temporary files (and removes them), perhaps
// while the folder is being removed:
// each try removes the whole folder again, since an entry written after a
// try listed the folder stays until a later listing finds it (retrying only
// the last step, as `rmSync`'s own retries do, fails on it every time). On a
// loaded machine that work can run late, so the tries (each waiting 50 ms
// longer than the one before) span about forty seconds; a quiet folder goes
// at the first try.
async function removeWhenQuiet(dir, tries = 40) {
  for (let i = 1; ; i++) {
    try {
      fs.rmSync(dir, { recursive: true, force: true });
      return;
    } catch (error) {
      if (i >= tries || !['ENOTEMPTY', 'EBUSY', 'EEXIST'].includes(error.code)) throw error;
    }
    await new Promise((resolve) => setTimeout(resolve, 50 * i));
  }
}

// The compile suites' scratch space: a folder removed after the suite, and
// `project(files)`, which makes a fresh folder under it with the given files
// under src/ and returns it with the options builder of a request that
// writes into out/ with the extension `extname`.
function scratchProjects(prefix, extname) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  after(() => removeWhenQuiet(scratch));
  let cases = 0;
  return function project(files) {
    const dir = path.join(scratch, `p${cases++}`);
    for (const [name, text] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(dir, 'src', name)), { recursive: true });
      fs.writeFileSync(path.join(dir, 'src', name), text);
    }
    const options = (name, { input = {}, output = {} } = {}) => Buffer.from(JSON.stringify({
      input: { root: path.join(dir, 'src'), filename: path.join(dir, 'src', name), ...input },
      output: { outDir: path.join(dir, 'out'), extname, noColor: true, ...output },
    }));
    return { dir, options };
  };
}

// Every file under `dir`, relative to it, sorted.
function filesUnder(dir) {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { recursive: true })
    .filter((name) => fs.statSync(path.join(dir, name)).isFile())
    .sort();
}

// The output place of the `nth` occurrence of `word` in `text` as a
// source-map consumer counts it (lines from 1, columns from 0).
function placeOf(text, word, nth = 0) {
  const re = new RegExp(`\\b${word}\\b`, 'g');
  let match;
  for (let i = 0; i <= nth; i++) match = re.exec(text);
  assert.ok(match, `${word} #${nth} in\n${text}`);
  const before = text.slice(0, match.index).split('\n');
  return { line: before.length, column: before[before.length - 1].length };
}

// A small module the compile suites compile: a function, its parameters
// and a local, each used again.
const TOTAL = [
  'export function total(price: number, count: number): number {',
  '  const sum = price * count;',
  '  return sum;',
  '}',
  '',
].join('\n');

const addonPath = path.join(buildDir, 'kuv_binding_node.node');

// The best parse time in ms of each of `sources` (name -> text), parsed in
// turns `rounds` times in a child process with a time limit, so that a parse
// that never ends fails the test instead of stalling the runner. Ratios
// between the times hold on a loaded machine, which slows them alike.
function bestParseTimes(sources, rounds = 9) {
  const child = `
    const kuv = require(process.env.ADDON);
    const sources = JSON.parse(require('node:fs').readFileSync(0, 'utf8'));
    const options = Buffer.from(JSON.stringify({ noColor: true }));
    (async () => {
      const best = {};
      for (const name of Object.keys(sources)) best[name] = Infinity;
      for (let round = 0; round < ${rounds}; round++) {
        for (const [name, src] of Object.entries(sources)) {
          const started = process.hrtime.bigint();
          await kuv.parse(src, options);
          best[name] = Math.min(best[name], Number(process.hrtime.bigint() - started) / 1e6);
        }
      }
      process.stdout.write(JSON.stringify(best));
    })();`;
  const run = spawnSync(process.execPath, ['-e', child], {
    input: JSON.stringify(sources),
    encoding: 'utf8',
    env: { ...process.env, ADDON: addonPath },
    timeout: 60000,
  });
  assert.equal(run.status, 0, `the child ended with ${run.status} ${run.signal}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

module.exports = {
  TOTAL,
  bestParseTimes,
  filesUnder,
  placeOf,
  removeWhenQuiet,
  scratchProjects,
  rejection,
  root,
  addonPath,
  probePath: path.join(buildDir, 'tests', 'kuv_binding_node_probe.node'),
};
