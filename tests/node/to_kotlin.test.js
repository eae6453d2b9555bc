'use strict';
// The `toKotlin` request end to end through the shipped add-on: files on
// disk, the result, the source map as a standard consumer reads it, and the
// failures that write nothing.
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { SourceMapConsumer } = require('source-map');
const { compileRequestCases } = require('./compile_request_cases');
const {
  addonPath, filesUnder, placeOf, rejection, scratchProjects, TOTAL,
} = require('./helpers');

const kuv = require(addonPath);

const project = scratchProjects('kuv-to-kotlin-', 'kt');
compileRequestCases({
  name: 'toKotlin', compile: kuv.toKotlin, TaskClass: kuv.KotlinTask, extname: 'kt', project,
});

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

// A pass that refuses the tree rejects with "failed to handle: " once.
test('an enum numbered past the largest Int rejects once prefixed and writes nothing', async () => {
  const { dir, options } = project({ 'a.kuv': 'enum Big { A = 2147483647, B }\n' });
  const error = await rejection(kuv.toKotlin(options('a.kuv')));
  assert.deepEqual([error.code, error.message],
    ['GenericFailure', 'failed to handle: enum Big: member B would be numbered past 2147483647']);
  assert.deepEqual(filesUnder(dir), ['src/a.kuv']);
});

// An object literal's key that is not a plain name prints in backticks,
// where nothing can be escaped: a key that would end the name early (a
// backtick, a line break or another control character) is refused where it
// stands, in a single file and in a bundle's JSON module alike.
test('a key that no Kotlin name in backticks can hold rejects and writes nothing', async () => {
  const refused = [
    // The key's JSON text, as the message shows it, and the refused character.
    ['"a`\\nfun injected() {}\\n`b"', 'a`\\u{000A}fun injected() {}\\u{000A}`b', '0060'],
    ['"line\\nbreak"', 'line\\u{000A}break', '000A'],
    ['"cr\\rx"', 'cr\\u{000D}x', '000D'],
    ['"n\\u0000ul"', 'n\\u{0000}ul', '0000'],
    ['"esc\\u001bx"', 'esc\\u{001B}x', '001B'],
    ['"del\\u007fx"', 'del\\u{007F}x', '007F'],
    ['"nel\\u0085x"', 'nel\\u{0085}x', '0085'],
  ];
  for (const [key, shown, code] of refused) {
    const { dir, options } = project({ 'a.kuv': `const o = { ok: 1, ${key}: 2 };\n` });
    const error = await rejection(kuv.toKotlin(options('a.kuv')));
    assert.deepEqual([error.code, error.message], ['GenericFailure', 'failed to emit module\n\nCaused by:\n    '
      + `the property name "${shown}" holds U+${code}, which no Kotlin name in backticks can hold, `
      + `at ${path.join(dir, 'src', 'a.kuv')}:1:20`], key);
    assert.deepEqual(filesUnder(dir), ['src/a.kuv'], key);

    const bundled = project({ 'main.kuv': "import data from './data.json';\nexport const d = data;\n",
      'data.json': `{ "ok": 1, ${key}: 2 }` });
    const bundleError = await rejection(kuv.bundleKotlin(bundled.options('main.kuv')));
    assert.equal(bundleError.message, 'failed to emit module\n\nCaused by:\n    '
      + `the property name "${shown}" holds U+${code}, which no Kotlin name in backticks can hold, `
      + `at ${path.join(bundled.dir, 'src', 'data.json')}:1:12`, key);
    assert.deepEqual(filesUnder(bundled.dir), ['src/data.json', 'src/main.kuv'], key);
  }

  // Keys that are no plain names but hold none of those print in backticks.
  const { dir, options } = project({
    'a.kuv': 'const o = { "a b.c": 1, "x-y": 2, "\\u2028": 3, "é ü": 4 };\n',
  });
  await kuv.toKotlin(options('a.kuv'));
  const kotlin = fs.readFileSync(path.join(dir, 'out/a.kt'), 'utf8');
  for (const name of ['`a b.c` = 1', '`x-y` = 2', '`\u2028` = 3', '`é ü` = 4']) {
    assert.ok(kotlin.includes(`var ${name}`), `${name} in\n${kotlin}`);
  }
});
