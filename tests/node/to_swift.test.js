'use strict';
// The `toSwift` request end to end through the shipped add-on: files on
// disk, the result, the source map as a standard consumer reads it, the iOS
// preprocessing, and the failures that write nothing.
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

const project = scratchProjects('kuv-to-swift-', 'swift');
compileRequestCases({
  name: 'toSwift', compile: kuv.toSwift, TaskClass: kuv.SwiftTask, extname: 'swift', project,
});

test('writes the Swift file and its map, and resolves with the result JSON', async () => {
  const { dir, options } = project({ 'pages/index.kuv': TOTAL });
  const json = await kuv.toSwift(options('pages/index.kuv', {
    output: { sourceMap: path.join(dir, 'map'), package: 'io.kuv.demo' },
  }));
  assert.equal(json, '{"filename":"pages/index.swift","deps":[]}');
  assert.deepEqual(filesUnder(path.join(dir, 'out')), ['pages/index.swift']);
  assert.deepEqual(filesUnder(path.join(dir, 'map')), ['pages/index.swift.map']);
  const swift = fs.readFileSync(path.join(dir, 'out/pages/index.swift'), 'utf8');
  // No package line: `package` only names a plugin's Objective-C prefix.
  assert.equal(swift, [
    'func total(_ price: NSNumber, _ count: NSNumber) -> NSNumber {',
    '    var sum = price * count;',
    '    return sum;',
    '}',
    '',
  ].join('\n'));

  // Without sourceMap: the same code, and no map anywhere.
  const { dir: bare, options: bareOptions } = project({ 'pages/index.kuv': TOTAL });
  assert.equal(await kuv.toSwift(bareOptions('pages/index.kuv')),
    '{"filename":"pages/index.swift","deps":[]}');
  assert.deepEqual(filesUnder(bare), ['out/pages/index.swift', 'src/pages/index.kuv']);
  assert.equal(fs.readFileSync(path.join(bare, 'out/pages/index.swift'), 'utf8'), swift);
});

test('the map maps output identifiers to their source places and names', async () => {
  const source = [
    'export function check(input: string, limit: number): boolean {',
    '  const pattern = /^[a-z]+$/;',
    '  const failure = new Error(input);',
    '  return pattern.test(input) && input.length < limit;',
    '}',
    '',
  ].join('\n');
  const { dir, options } = project({ 'check.kuv': source });
  const filename = path.join(dir, 'src', 'check.kuv');
  await kuv.toSwift(options('check.kuv', {
    output: { sourceMap: path.join(dir, 'map'), inlineSourcesContent: true },
  }));
  const swift = fs.readFileSync(path.join(dir, 'out/check.swift'), 'utf8');
  assert.ok(swift.includes('var failure = KUVError(input);'), swift);
  const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map/check.swift.map'), 'utf8'));
  assert.deepEqual(Object.keys(raw), ['version', 'sources', 'sourcesContent', 'names', 'mappings']);
  assert.deepEqual(raw.sources, [filename]);
  assert.deepEqual(raw.sourcesContent, [source]);

  await SourceMapConsumer.with(raw, null, (consumer) => {
    const expectations = [
      // word, occurrence in the Swift text, source line (from 1) and column, name.
      ['check', 0, 1, 16, 'check'],
      ['input', 0, 1, 22, 'input'],
      ['limit', 0, 1, 37, 'limit'],
      ['pattern', 0, 2, 8, 'pattern'],
      ['failure', 0, 3, 8, 'failure'],
      // The chain renamed `Error`; the name is the one the Swift file shows.
      ['KUVError', 0, 3, 22, 'KUVError'],
      ['input', 1, 3, 28, 'input'],
      ['pattern', 1, 4, 9, 'pattern'],
      ['limit', 1, 4, 47, 'limit'],
    ];
    for (const [word, nth, line, column, name] of expectations) {
      const original = consumer.originalPositionFor(placeOf(swift, word, nth));
      assert.deepEqual(original, { source: filename, line, column, name }, `${word} #${nth}`);
    }
  });
});

test('isPlugin exposes the module to Objective-C under the package prefix', async () => {
  const source = 'export type Point = { x: number };\nclass Box {}\n';
  const { dir, options } = project({ 'p.kuv': source });
  const compile = async (output) => {
    await kuv.toSwift(options('p.kuv', { output }));
    return fs.readFileSync(path.join(dir, 'out/p.swift'), 'utf8');
  };
  assert.equal(await compile({ package: 'Pkg' }),
    'typealias Point = {\n    var x: NSNumber;\n};\nclass Box {\n}\n');
  const exposed = (name) => [
    `@objc(${name})`, '@objcMembers', 'class Point : NSObject {', '    public var x: NSNumber!;', '}',
    '@objc', '@objcMembers', 'class Box : NSObject {', '}', '',
  ].join('\n');
  assert.equal(await compile({ package: 'Pkg', isPlugin: true }), exposed('PkgPoint'));
  // No package is an empty one: the exposure still runs, unprefixed.
  assert.equal(await compile({ isPlugin: true }), exposed('Point'));
});

test('option errors reject with InvalidArg; logFilename is not a Swift option', async () => {
  for (const [text, message] of [
    ['not json', 'expected ident at line 1 column 2'],
    ['{"input": 1}', 'invalid type: integer `1`, expected struct InputSwiftOptions at line 1 column 11'],
    ['{"output": null}', 'invalid type: null, expected struct OutputSwiftOptions at line 1 column 15'],
    ['{"output": {"isPlugin": "yes"}}', 'invalid type: string "yes", expected a boolean at line 1 column 29'],
  ]) {
    const error = await rejection(kuv.toSwift(Buffer.from(text)));
    assert.deepEqual([error.code, error.message], ['InvalidArg', message], text);
  }
  // An unknown key, whatever its value, is skipped: the request goes on to
  // read the (missing) file.
  const error = await rejection(kuv.toSwift(Buffer.from('{"output": {"logFilename": 1}}')));
  assert.equal(error.code, 'GenericFailure');
});

test('APP-ANDROID blocks are blank in Swift and kept in Kotlin, lines unchanged', async () => {
  const source = [
    'export function platform(): string {',
    '  // #ifdef APP-ANDROID',
    '  return androidName();',
    '  // #endif',
    '  // #ifdef APP-IOS',
    '  return iosName();',
    '  // #endif',
    '}',
    '',
  ].join('\n');
  const { dir, options } = project({ 'p.kuv': source });
  const output = { sourceMap: path.join(dir, 'map'), inlineSourcesContent: true };
  await kuv.toSwift(options('p.kuv', { output }));
  const swift = fs.readFileSync(path.join(dir, 'out/p.swift'), 'utf8');
  assert.equal(swift, 'func platform() -> String {\n    return iosName();\n}\n');
  const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map/p.swift.map'), 'utf8'));
  // The map embeds the text as preprocessed: the Android block is blank lines.
  assert.equal(raw.sourcesContent[0].split('\n').length, source.split('\n').length);
  assert.ok(!raw.sourcesContent[0].includes('androidName'));
  await SourceMapConsumer.with(raw, null, (consumer) => {
    const original = consumer.originalPositionFor(placeOf(swift, 'iosName'));
    assert.deepEqual([original.line, original.column], [6, 9]);
  });

  // The same file for Android keeps the other block.
  await kuv.toKotlin(options('p.kuv', { output: { extname: 'kt' } }));
  const kotlin = fs.readFileSync(path.join(dir, 'out/p.kt'), 'utf8');
  assert.ok(kotlin.includes('androidName()') && !kotlin.includes('iosName'), kotlin);
});

test('200 concurrent calls on different files each get their own output', async () => {
  const files = {};
  for (let i = 0; i < 200; i++) {
    files[`m${i}/f${i}.kuv`] = `export function f${i}(v${i}: number): number {\n  return v${i} * ${i};\n}\n`;
  }
  const { dir, options } = project(files);
  const results = await Promise.all(Array.from({ length: 200 }, (_, i) =>
    kuv.toSwift(options(`m${i}/f${i}.kuv`, { output: { sourceMap: path.join(dir, 'map') } }))));
  results.forEach((json, i) => {
    assert.equal(json, `{"filename":"m${i}/f${i}.swift","deps":[]}`);
    const swift = fs.readFileSync(path.join(dir, 'out', `m${i}`, `f${i}.swift`), 'utf8');
    assert.equal(swift,
      `func f${i}(_ v${i}: NSNumber) -> NSNumber {\n    return v${i} * ${i};\n}\n`);
    const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map', `m${i}`, `f${i}.swift.map`), 'utf8'));
    assert.deepEqual(raw.sources, [path.join(dir, 'src', `m${i}`, `f${i}.kuv`)]);
    assert.deepEqual([...raw.names].sort(), [`f${i}`, `v${i}`]);
  });
});

test('text that would pass 256 MiB rejects with where printing was, and writes nothing', async () => {
  // Swift prints each `else if` as a block nested one level deeper, so a
  // chain's text grows with the square of its length; 160 chains of 1,000
  // links (within the nesting limit) would be about 640 MB.
  const chain = (links) => 'if (a) {}\n' + 'else if (a) {}\n'.repeat(links);
  const { dir, options } = project({ 'short.kuv': chain(3), 'long.kuv': chain(1000).repeat(160) });
  await kuv.toSwift(options('short.kuv'));
  assert.equal(fs.readFileSync(path.join(dir, 'out/short.swift'), 'utf8'), [
    'if (a) {} else {',
    '    if (a) {} else {',
    '        if (a) {} else {',
    '            if (a) {}',
    '        }',
    '    }',
    '}',
    '',
  ].join('\n'));

  const error = await rejection(kuv.toSwift(options('long.kuv', {
    output: { sourceMap: path.join(dir, 'map') },
  })));
  assert.equal(error.code, 'GenericFailure');
  const file = path.join(dir, 'src', 'long.kuv');
  const at = error.message.match(/^failed to emit module\n\nCaused by:\n    the printed text is longer than 256 MiB, at (.*):(\d+):(\d+)$/);
  assert.ok(at, error.message);
  assert.equal(at[1], file);
  // A line of the chain: the blocks that close it are printed last, each
  // with its place in the source.
  assert.ok(+at[2] > 1 && +at[2] <= 160 * 1001, error.message);
  assert.deepEqual(filesUnder(path.join(dir, 'out')), ['short.swift']);
  assert.equal(fs.existsSync(path.join(dir, 'map')), false);
});
