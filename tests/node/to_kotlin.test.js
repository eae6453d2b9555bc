'use strict';
// The `toKotlin` request end to end through the shipped add-on: files on
// disk, the result, the source map as a standard consumer reads it, and the
// failures that write nothing.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { SourceMapConsumer } = require('source-map');
const { addonPath, filesUnder, placeOf, rejection, scratchProjects } = require('./helpers');

const kuv = require(addonPath);
const plain = (text) => text.replace(/\u001b\[[0-9;]*m/g, '');

const project = scratchProjects('kuv-to-kotlin-', 'kt');

const TOTAL = [
  'export function total(price: number, count: number): number {',
  '  const sum = price * count;',
  '  return sum;',
  '}',
  '',
].join('\n');

test('writes the Kotlin file and its map, and resolves with the result JSON', async () => {
  const { dir, options } = project({ 'pages/index.kuv': TOTAL });
  const json = await kuv.toKotlin(options('pages/index.kuv', {
    output: { sourceMap: path.join(dir, 'map'), package: 'io.kuv.demo' },
  }));
  assert.equal(json, '{"filename":"pages/index.kt","deps":[]}');
  assert.deepEqual(filesUnder(path.join(dir, 'out')), ['pages/index.kt']);
  assert.deepEqual(filesUnder(path.join(dir, 'map')), ['pages/index.kt.map']);
  const kotlin = fs.readFileSync(path.join(dir, 'out/pages/index.kt'), 'utf8');
  assert.ok(kotlin.startsWith('package io.kuv.demo;\n'), kotlin);
  assert.match(kotlin, /fun total\(/);

  // Without sourceMap: the same code, and no map anywhere.
  const { dir: bare, options: bareOptions } = project({ 'pages/index.kuv': TOTAL });
  await kuv.toKotlin(bareOptions('pages/index.kuv', { output: { package: 'io.kuv.demo' } }));
  assert.deepEqual(filesUnder(bare), ['out/pages/index.kt', 'src/pages/index.kuv']);
  assert.equal(fs.readFileSync(path.join(bare, 'out/pages/index.kt'), 'utf8'), kotlin);
});

test('the map maps output identifiers to their source places and names', async () => {
  const { dir, options } = project({ 'total.kuv': TOTAL });
  const filename = path.join(dir, 'src', 'total.kuv');
  await kuv.toKotlin(options('total.kuv', {
    output: { sourceMap: path.join(dir, 'map'), inlineSourcesContent: true },
  }));
  const kotlin = fs.readFileSync(path.join(dir, 'out/total.kt'), 'utf8');
  const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map/total.kt.map'), 'utf8'));
  assert.deepEqual(Object.keys(raw), ['version', 'sources', 'sourcesContent', 'names', 'mappings']);
  assert.deepEqual(raw.sources, [filename]);
  assert.deepEqual(raw.sourcesContent, [TOTAL]);

  await SourceMapConsumer.with(raw, null, (consumer) => {
    const expectations = [
      // word, occurrence in the Kotlin text, source line (from 1) and column.
      ['total', 0, 1, 16],
      ['price', 0, 1, 22],
      ['count', 0, 1, 37],
      ['sum', 0, 2, 8],
      ['price', 1, 2, 14],
      ['count', 1, 2, 22],
      ['sum', 1, 3, 9],
    ];
    for (const [word, nth, line, column] of expectations) {
      const original = consumer.originalPositionFor(placeOf(kotlin, word, nth));
      assert.deepEqual(original, { source: filename, line, column, name: word },
        `${word} #${nth}`);
    }
  });
});

test('the source name is the filename exactly as given', async () => {
  const { dir, options } = project({ 'a.kuv': 'let a = 1;\n' });
  const relative = path.relative(process.cwd(), path.join(dir, 'src', 'a.kuv'));
  await kuv.toKotlin(options('a.kuv', {
    input: { filename: relative, root: path.relative(process.cwd(), path.join(dir, 'src')) },
    output: { sourceMap: path.join(dir, 'map') },
  }));
  const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map/a.kt.map'), 'utf8'));
  assert.deepEqual(raw.sources, [relative]);
  assert.equal(raw.sourcesContent, undefined);
});

test('option errors reject with InvalidArg', async () => {
  for (const [text, message] of [
    ['not json', 'expected ident at line 1 column 2'],
    ['{"input": 1}', /^invalid type: integer `1`, expected struct InputKotlinOptions at line 1 column \d+$/],
    ['{"output": {"sourceMap": true}}', /^invalid type: boolean `true`, expected a string at line 1 column \d+$/],
  ]) {
    const error = await rejection(kuv.toKotlin(Buffer.from(text)));
    assert.equal(error.code, 'InvalidArg', text);
    if (typeof message === 'string') assert.equal(error.message, message);
    else assert.match(error.message, message);
  }
});

test('argument conversion failures throw synchronously; the task class cannot be made', () => {
  assert.throws(() => kuv.toKotlin(), /Buffer/);
  assert.throws(() => kuv.toKotlin('{}'), /Buffer/);
  assert.throws(() => kuv.toKotlin(Buffer.from('{}'), {}), /AbortSignal/);
  assert.throws(() => new kuv.KotlinTask(), { message: 'Class contains no `constructor`, can not new it!' });
});

test('syntax errors reject with the rendered report and write nothing', async () => {
  const { dir, options } = project({ 'bad.kuv': 'let ok = 1;\nlet a = 1 +;\n' });
  const error = await rejection(kuv.toKotlin(options('bad.kuv', {
    output: { sourceMap: path.join(dir, 'map') },
  })));
  assert.equal(error.code, 'GenericFailure');
  const text = plain(error.message);
  assert.match(text, /^error: /);
  assert.ok(text.includes(`${path.join(dir, 'src', 'bad.kuv')}:2:`), text);
  assert.ok(text.includes('let a = 1 +;'), text);
  assert.ok(text.endsWith('\n\nCaused by:\n    Syntax Error'), text);
  assert.deepEqual(filesUnder(dir), ['src/bad.kuv']);
});

test('a missing input rejects with the system\'s description and writes nothing', async () => {
  const { dir, options } = project({});
  const error = await rejection(kuv.toKotlin(options('missing.kuv')));
  assert.equal(error.code, 'GenericFailure');
  assert.equal(error.message, 'No such file or directory');
  assert.deepEqual(filesUnder(dir), []);
});

test('output paths that leave outDir reject and write nothing', async () => {
  const { dir, options } = project({ 'a.kuv': 'let a = 1;\n' });
  fs.mkdirSync(path.join(dir, 'lib'));
  fs.writeFileSync(path.join(dir, 'lib', 'x.kuv'), 'let x = 1;\n');
  const map = { sourceMap: path.join(dir, 'map') };
  for (const [input, message] of [
    // A file outside root.
    [{ filename: path.join(dir, 'lib', 'x.kuv') }, 'output path escapes outDir: ../lib/x.kuv'],
    // A root whose first differing component climbs out: no relative path.
    [{ root: path.join(dir, 'src') + '/../../../../../../../../../../../up' }, 'output path escapes outDir: '],
    // The root is the file itself: the output would be outDir.
    [{ root: path.join(dir, 'src', 'a.kuv') }, 'output path escapes outDir: '],
  ]) {
    const error = await rejection(kuv.toKotlin(options('a.kuv', { input, output: map })));
    assert.deepEqual([error.code, error.message], ['GenericFailure', message]);
  }
  assert.deepEqual(filesUnder(dir), ['lib/x.kuv', 'src/a.kuv']);
  assert.deepEqual(fs.readdirSync(dir).sort(), ['lib', 'src']);
});

test('APP-IOS blocks are blank, APP-ANDROID blocks kept, lines unchanged', async () => {
  const source = [
    'export function platform(): string {',
    '  // #ifdef APP-IOS',
    '  return iosName();',
    '  // #endif',
    '  // #ifdef APP-ANDROID',
    '  return androidName();',
    '  // #endif',
    '}',
    '',
  ].join('\n');
  const { dir, options } = project({ 'p.kuv': source });
  await kuv.toKotlin(options('p.kuv', { output: { sourceMap: path.join(dir, 'map') } }));
  const kotlin = fs.readFileSync(path.join(dir, 'out/p.kt'), 'utf8');
  assert.ok(!kotlin.includes('iosName'), kotlin);
  assert.ok(kotlin.includes('androidName()'), kotlin);
  const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map/p.kt.map'), 'utf8'));
  await SourceMapConsumer.with(raw, null, (consumer) => {
    const original = consumer.originalPositionFor(placeOf(kotlin, 'androidName'));
    assert.equal(original.line, 6);
    assert.equal(original.column, 9);
  });
});

test('abort before the call and while queued rejects with AbortError', async () => {
  const { dir, options } = project({ 'big.kuv': 'let a: number = 1 + 2 * 3;\n'.repeat(40000) });
  const early = await rejection(kuv.toKotlin(options('big.kuv'), AbortSignal.abort()));
  assert.deepEqual([early.code, early.message], ['Cancelled', 'AbortError']);
  const controller = new AbortController();
  const pending = kuv.toKotlin(options('big.kuv'), controller.signal);
  controller.abort();
  const late = await rejection(pending);
  assert.deepEqual([late.code, late.message], ['Cancelled', 'AbortError']);
  // The add-on keeps answering; a request that was not aborted completes.
  assert.equal(await kuv.toKotlin(options('big.kuv'), new AbortController().signal),
    '{"filename":"big.kt","deps":[]}');
  assert.ok(fs.existsSync(path.join(dir, 'out', 'big.kt')));
});

test('200 concurrent calls on different files each get their own output', async () => {
  const files = {};
  for (let i = 0; i < 200; i++) {
    files[`m${i}/f${i}.kuv`] = `export function f${i}(v${i}: number): number {\n  return v${i} * ${i};\n}\n`;
  }
  const { dir, options } = project(files);
  const results = await Promise.all(Array.from({ length: 200 }, (_, i) =>
    kuv.toKotlin(options(`m${i}/f${i}.kuv`, {
      output: { sourceMap: path.join(dir, 'map'), package: `p${i}` },
    }))));
  results.forEach((json, i) => {
    assert.equal(json, `{"filename":"m${i}/f${i}.kt","deps":[]}`);
    const kotlin = fs.readFileSync(path.join(dir, 'out', `m${i}`, `f${i}.kt`), 'utf8');
    assert.ok(kotlin.startsWith(`package p${i};\n`), kotlin);
    assert.deepEqual([...new Set(kotlin.match(/\b[fv]\d+\b/g))].sort(), [`f${i}`, `v${i}`]);
    const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map', `m${i}`, `f${i}.kt.map`), 'utf8'));
    assert.deepEqual(raw.sources, [path.join(dir, 'src', `m${i}`, `f${i}.kuv`)]);
    assert.deepEqual([...raw.names].sort(), [`f${i}`, `v${i}`]);
  });
});
