'use strict';
// Bundle requests over programs of several modules, loaded at once on the
// add-on's pool: of several faults, the one reported is the same on every
// run and thread count, and requests at once each get their own. The
// message a fault gives is in the bundle golden suites.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, scratchProjects } = require('./helpers');

const kuv = require(addonPath);
const project = scratchProjects('kuv-bundle-graph-', 'kt');

// Each line in order somewhere in the text.
function assertLinesInOrder(text, lines) {
  let at = -1;
  for (const line of lines) {
    const found = text.indexOf(line, at + 1);
    assert.ok(found > at, `${line}\nafter the line before, in\n${text}`);
    at = found;
  }
}

const moduleText = (imports, body = 'export const v = 1;\n') =>
  imports.map((name, i) => `import { v as v${i} } from './${name}';\n`).join('') + body;

// main -> [a, b]; a -> a0 -> ... -> a9 -> m; b -> [bad2, m]; m -> bad1. A
// load in source order meets bad1 (through a's chain) before bad2, though
// on many threads bad2 is reached first in time.
function faultyProgram() {
  const files = { 'main.kuv': moduleText(['a', 'b']), 'a.kuv': moduleText(['a0']) };
  for (let i = 0; i < 10; i++) files[`a${i}.kuv`] = moduleText([i < 9 ? `a${i + 1}` : 'm']);
  files['b.kuv'] = moduleText(['bad2', 'm']);
  files['m.kuv'] = moduleText(['bad1']);
  files['bad1.kuv'] = 'export const v = ;\n';
  files['bad2.kuv'] = 'export const = 2;\n';
  return project(files);
}

const CHILD = `
const kuv = require(process.argv[1]);
const [options, runs] = [Buffer.from(process.argv[2]), Number(process.argv[3])];
(async () => {
  const said = [];
  for (let i = 0; i < runs; i++) {
    try {
      await kuv.bundleKotlin(options);
      said.push('resolved');
    } catch (error) {
      said.push(error.message);
    }
  }
  process.stdout.write(JSON.stringify(said));
})();
`;

test('of several faulty modules, the one reported is the same on one and on eight threads', () => {
  const { dir, options } = faultyProgram();
  const bad1 = path.join(dir, 'src', 'bad1.kuv');
  const seen = new Set();
  for (const threads of ['1', '8']) {
    const child = spawnSync(process.execPath,
      ['-e', CHILD, addonPath, options('main.kuv').toString(), '10'],
      { encoding: 'utf8', timeout: 120000, env: { ...process.env, KUV_THREADS: threads } });
    assert.equal(child.status, 0, child.stderr);
    const said = JSON.parse(child.stdout);
    assert.equal(said.length, 10);
    for (const message of said) {
      assertLinesInOrder(message, ['load_transformed failed', 'Bundler.load() failed',
        `Bundler.loader.load(${bad1}) failed`]);
      assert.ok(!message.includes('bad2'), message);
      seen.add(message);
    }
  }
  assert.equal(seen.size, 1, [...seen].join('\n----\n'));
});

test('50 requests at once, each faulty in another module, each get their own chain', async () => {
  const projects = [];
  for (let i = 0; i < 50; i++) {
    const faulty = `m${i % 7}`;
    const files = { 'main.kuv': moduleText(['m0', 'm1', 'm2']) };
    for (let j = 0; j < 7; j++) {
      files[`m${j}.kuv`] = `m${j}` === faulty ? `export const v = ${'('.repeat(i + 1)};\n`
        : moduleText(j + 3 < 7 ? [`m${j + 3}`] : []);
    }
    projects.push({ ...project(files), faulty });
  }
  const outcomes = await Promise.allSettled(projects.map(({ options }) =>
    kuv.bundleKotlin(options('main.kuv'))));
  outcomes.forEach((outcome, i) => {
    const { dir, faulty } = projects[i];
    assert.equal(outcome.status, 'rejected');
    assertLinesInOrder(outcome.reason.message, ['load_transformed failed',
      `Bundler.loader.load(${path.join(dir, 'src', `${faulty}.kuv`)}) failed`]);
  });
});
