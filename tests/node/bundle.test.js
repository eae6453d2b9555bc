'use strict';
// The bundle requests (`bundleKotlin`, `bundleSwift`) end to end through the
// shipped add-on: files on disk, the result, the map as a standard consumer
// reads it, resolution on disk, and the failures, which write nothing. What
// each target prints for a program is in the bundle golden suites
// (tests/kuv/golden/bundle/).
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { SourceMapConsumer } = require('source-map');
const { requestCallCases } = require('./compile_request_cases');
const {
  addonPath, filesUnder, placeOf, rejection, scratchProjects, TOTAL,
} = require('./helpers');

const kuv = require(addonPath);

const TARGETS = [
  { name: 'bundleKotlin', bundle: kuv.bundleKotlin, TaskClass: kuv.BundleKotlinTask, extname: 'kt' },
  { name: 'bundleSwift', bundle: kuv.bundleSwift, TaskClass: kuv.BundleSwiftTask, extname: 'swift' },
];

const plain = (text) => text.replace(/\u001b\[[0-9;]*m/g, '');

for (const { name, bundle, TaskClass, extname } of TARGETS) {
  const kotlin = extname === 'kt';
  const project = scratchProjects(`kuv-${name}-`, extname);
  const printed = (dir, relative) => fs.readFileSync(path.join(dir, 'out', relative), 'utf8');
  requestCallCases({ name, compile: bundle, TaskClass, extname, project });

  test(`${name}: writes the entry and its map under their folders, and the same code without a map`, async () => {
    const { dir, options } = project({ 'pages/index.kuv': TOTAL });
    const json = await bundle(options('pages/index.kuv', { output: { sourceMap: path.join(dir, 'map') } }));
    assert.equal(json, `{"filename":"pages/index.${extname}","deps":[]}`);
    assert.deepEqual(filesUnder(path.join(dir, 'out')), [`pages/index.${extname}`]);
    assert.deepEqual(filesUnder(path.join(dir, 'map')), [`pages/index.${extname}.map`]);
    const code = printed(dir, `pages/index.${extname}`);
    assert.match(code, /total/);

    const { dir: bare, options: bareOptions } = project({ 'pages/index.kuv': TOTAL });
    assert.equal(await bundle(bareOptions('pages/index.kuv')), json);
    assert.deepEqual(filesUnder(bare), [`out/pages/index.${extname}`, 'src/pages/index.kuv']);
    assert.equal(printed(bare, `pages/index.${extname}`), code);
  });

  test(`${name}: the map is compact, names its source below the root, embeds it and maps its lines`, async () => {
    const { dir, options } = project({ 'pages/index.kuv': TOTAL });
    await bundle(options('pages/index.kuv', {
      output: { sourceMap: path.join(dir, 'map'), inlineSourcesContent: false },
    }));
    const code = printed(dir, `pages/index.${extname}`);
    const text = fs.readFileSync(path.join(dir, 'map', `pages/index.${extname}.map`), 'utf8');
    assert.equal(text, JSON.stringify(JSON.parse(text)));
    const raw = JSON.parse(text);
    assert.equal(raw.version, 3);
    assert.deepEqual(raw.sources, ['pages/index.kuv']);
    assert.deepEqual(raw.sourcesContent, [TOTAL]);
    assert.deepEqual(raw.names, []);
    await SourceMapConsumer.with(raw, null, (consumer) => {
      // word, occurrence in the printed text, source line (from 1).
      for (const [word, nth, line] of [['total', 0, 1], ['price', 0, 1], ['sum', 0, 2], ['sum', 1, 3]]) {
        const original = consumer.originalPositionFor(placeOf(code, word, nth));
        assert.equal(original.source, 'pages/index.kuv', `${word} #${nth}`);
        assert.equal(original.line, line, `${word} #${nth}`);
        assert.equal(original.name, null, `${word} #${nth}`);
      }
    });
  });

  test(`${name}: an entry given by input.fileContent is not read from disk`, async () => {
    const { dir, options } = project({});
    const json = await bundle(options('pages/given.kuv', {
      input: { fileContent: 'let given = 1;\nconsole.log(given);\n' },
    }));
    assert.equal(json, `{"filename":"pages/given.${extname}","deps":[]}`);
    assert.ok(printed(dir, `pages/given.${extname}`).includes('given'));
    assert.ok(!fs.existsSync(path.join(dir, 'src')));
  });

  test(`${name}: options either reader refuses reject with InvalidArg and the reader's message`, async () => {
    // The Kotlin reader reads the text for the loader whatever the target:
    // its refusal stands for the Swift request too, whose own reader skips
    // the key.
    const text = '{"output":{"logFilename":"yes"}}';
    const expected = await rejection(kuv.toKotlin(Buffer.from(text)));
    for (const options of ['not json', '{"input": 1}', text]) {
      const error = await rejection(bundle(Buffer.from(options)));
      assert.equal(error.code, 'InvalidArg', options);
    }
    const error = await rejection(bundle(Buffer.from(text)));
    assert.deepEqual([error.code, error.message], ['InvalidArg', expected.message]);
  });

  test(`${name}: what cannot be loaded rejects and writes nothing`, async () => {
    const util = 'export function u(): number {\n  return 1;\n}\n';
    const cases = [
      {
        files: { 'main.kuv': "import { x } from './missing';\nx();\n", 'util.kuv': util },
        said: (entry) => ['load_transformed failed', 'failed to analyze module',
          `failed to resolve ./missing from ${entry}`, 'index not found'],
      },
      {
        files: { 'util.kuv': util },
        said: (entry) => ['load_transformed failed', 'Bundler.load() failed',
          `Bundler.loader.load(${entry}) failed`, `failed to load file \`${entry}\``,
          'No such file or directory'],
      },
    ];
    for (const { files, said } of cases) {
      const { dir, options } = project(files);
      const entry = path.join(dir, 'src', 'main.kuv');
      const error = await rejection(bundle(options('main.kuv')));
      assert.equal(error.code, 'GenericFailure');
      assert.ok(!error.message.includes('not implemented: resolving'), error.message);
      let at = -1;
      for (const line of said(entry)) {
        const found = error.message.indexOf(line, at + 1);
        assert.ok(found > at, `${line} after the one before, in\n${error.message}`);
        at = found;
      }
      assert.deepEqual(filesUnder(dir), Object.keys(files).map((file) => `src/${file}`).sort());
    }
  });

  test(`${name}: imports resolve as in node, beside the entry, whatever the kind of file`, async () => {
    const util = 'export function u(): number {\n  return 1;\n}\n';
    for (const [main, dep] of [["import { u } from './util';\nu();\n", 'util.kuv'],
      ["import data from './data.json';\nlet d = data;\n", 'data.json'],
      ["import icon from './static/icon.png';\nlet i = icon;\n", 'static/icon.png'],
      ["import { u } from '../src/util.kuv';\nu();\n", 'util.kuv'],
    ]) {
      const { dir, options } = project({
        'main.kuv': main, 'util.kuv': util, 'data.json': '{"a": 1}\n', 'static/icon.png': 'PNG',
      });
      const json = await bundle(options('main.kuv'));
      assert.equal(json, JSON.stringify({
        filename: `main.${extname}`, deps: [path.join(dir, 'src', dep)],
      }), main);
    }
  });

  test(`${name}: failures reject and write nothing`, async () => {
    const { dir, options } = project({
      'bad.kuv': 'let ok = 1;\nlet a = 1 +;\n',
      'a.kuv': 'let a = 1;\n',
      ...(kotlin ? { 'big.kuv': 'enum Big { A = 2147483647, B }\n' } : {}),
    });
    fs.mkdirSync(path.join(dir, 'lib'));
    fs.writeFileSync(path.join(dir, 'lib', 'x.kuv'), 'let x = 1;\n');
    const src = path.join(dir, 'src');
    const map = { sourceMap: path.join(dir, 'map') };
    const cases = [
      [options('missing.kuv'), (message) => message.startsWith('load_transformed failed') &&
        message.includes(`failed to load file \`${path.join(src, 'missing.kuv')}\``)],
      [options('bad.kuv'), (message) => plain(message).includes('Expression expected') &&
        plain(message).includes(`${path.join(src, 'bad.kuv')}:2:12`)],
      [options('a.kuv', { input: { filename: path.join(dir, 'lib', 'x.kuv') }, output: map }),
        'output path escapes outDir: ../lib/x.kuv'],
      [options('a.kuv', { input: { root: path.join(src, 'a.kuv') }, output: map }),
        'output path escapes outDir: '],
      [options('a.kuv', { input: { root: `${src}/../../../../../../../../../../../up` }, output: map }),
        'output path escapes outDir: '],
      [options('a.kuv', { output: { ...map, extname: '/../../x' } }),
        'output.extname holds a path separator: /../../x'],
    ];
    // The Kotlin chain refuses an enum numbered past its largest Int; no
    // source makes the Swift chain refuse its tree.
    if (kotlin) {
      cases.push([options('big.kuv', { output: map }),
        'failed to handle: enum Big: member B would be numbered past 2147483647']);
    }
    for (const [request, expected] of cases) {
      const error = await rejection(bundle(request));
      assert.equal(error.code, 'GenericFailure', error.message);
      if (typeof expected === 'string') assert.equal(error.message, expected);
      else assert.ok(expected(error.message), error.message);
    }
    assert.deepEqual(filesUnder(dir),
      ['lib/x.kuv', 'src/a.kuv', 'src/bad.kuv', ...(kotlin ? ['src/big.kuv'] : [])]);
  });

  test(`${name}: an output path that is a module the bundle read rejects, nothing written`, async () => {
    // The output takes the entry's name with the extension asked for: beside
    // the entry, that can be a module it imports.
    const { dir, options } = project({
      'data.kuv': "import data from './data.json';\nconsole.log(data);\n",
      'data.json': '{"a": [1, 2]}\n',
      'page.kuv': "import { x } from './page.js';\nconsole.log(x);\n",
      'page.js': 'export const x = 1;\n',
    });
    const src = path.join(dir, 'src');
    const before = filesUnder(dir).map((file) => [file, fs.readFileSync(path.join(dir, file), 'utf8')]);
    for (const [entry, ext] of [['data.kuv', 'json'], ['page.kuv', 'js']]) {
      const error = await rejection(bundle(options(entry, { output: { outDir: src, extname: ext } })));
      const module = path.join(src, entry.replace(/kuv$/, ext));
      assert.deepEqual([error.code, error.message],
        ['GenericFailure', `the output path ${module} is an input of this request`]);
    }
    assert.deepEqual(filesUnder(dir).map((file) => [file, fs.readFileSync(path.join(dir, file), 'utf8')]),
      before);
  });

  test(`${name}: a JSON module that does not parse is told by its own line and column, whatever else runs`, async () => {
    const { dir, options } = project({
      'main.kuv': "import data from './data.json';\nconsole.log(data);\n",
      'data.json': '{"a": [1, 2,\n',
    });
    const data = path.join(dir, 'src', 'data.json');
    const alone = plain((await rejection(bundle(options('main.kuv')))).message);
    // The comma the value stops after.
    assert.ok(alone.includes(`--> ${data}:1:12\n`), alone);
    assert.ok(alone.includes(`failed to load json file at ${data}`), alone);
    assert.ok(alone.includes('failed parse json as javascript object: Error { span: 1:12..1:13, '), alone);
    assert.doesNotMatch(alone, /span: \d+\.\./);
    // Others in flight take positions in the registry before and beside it.
    const { options: otherOptions } = project({
      'big.kuv': Array.from({ length: 2000 }, (_, i) => `export const big${i}: number = ${i} * 3;\n`).join(''),
    });
    const others = Array.from({ length: 8 }, () => bundle(otherOptions('big.kuv')));
    const busy = await Promise.all(Array.from({ length: 4 },
      () => rejection(bundle(options('main.kuv'))).then((error) => plain(error.message))));
    await Promise.all(others);
    for (const message of busy) assert.equal(message, alone);
  });

  test(`${name}: a repeated request writes the same bytes`, async () => {
    const { dir, options } = project({ 'a.kuv': `${TOTAL}{ let t = total(1, 2); log(t); }\n` });
    const request = options('a.kuv', { output: { sourceMap: path.join(dir, 'map') } });
    const outputs = [];
    for (let i = 0; i < 3; i++) {
      await bundle(request);
      outputs.push([printed(dir, `a.${extname}`),
        fs.readFileSync(path.join(dir, 'map', `a.${extname}.map`), 'utf8')]);
    }
    assert.deepEqual(outputs[1], outputs[0]);
    assert.deepEqual(outputs[2], outputs[0]);
  });
}

test('100 bundle and single-file requests at once on one instance each get their own output', async () => {
  const project = scratchProjects('kuv-bundle-mixed-', 'kt');
  const files = {};
  for (let i = 0; i < 100; i++) {
    files[`m${i}/f${i}.kuv`] = `export function f${i}(v${i}: number): number {\n  return v${i} * ${i};\n}\n`;
  }
  const { dir, options } = project(files);
  const results = await Promise.all(Array.from({ length: 100 }, (_, i) => {
    const request = i % 2 === 0 ? kuv.bundleKotlin : kuv.toKotlin;
    return request(options(`m${i}/f${i}.kuv`, {
      output: { sourceMap: path.join(dir, 'map'), package: `p${i}` },
    }));
  }));
  results.forEach((json, i) => {
    assert.equal(json, `{"filename":"m${i}/f${i}.kt","deps":[]}`);
    const code = fs.readFileSync(path.join(dir, 'out', `m${i}`, `f${i}.kt`), 'utf8');
    assert.ok(code.startsWith(`package p${i};\n`), code);
    assert.deepEqual([...new Set(code.match(/\b[fv]\d+\b/g))].sort(), [`f${i}`, `v${i}`]);
    const raw = JSON.parse(fs.readFileSync(path.join(dir, 'map', `m${i}`, `f${i}.kt.map`), 'utf8'));
    // A bundle names its source below the root, a single file as given.
    assert.deepEqual(raw.sources,
      [i % 2 === 0 ? `m${i}/f${i}.kuv` : path.join(dir, 'src', `m${i}`, `f${i}.kuv`)]);
  });
});
