'use strict';
// The cases both single-file compile requests (`toKotlin`, `toSwift`) pass
// alike: the source name in the map, argument conversion, and the failures
// that reject and write nothing (inputs that are not regular files too),
// and abort. Each request's suite registers
// them with its own request and scratch projects.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const { addonPath, filesUnder, probePath, rejection } = require('./helpers');

const plain = (text) => text.replace(/\u001b\[[0-9;]*m/g, '');

// `compile` is the request (`kuv.toKotlin`), `TaskClass` its task class,
// `extname` the extension the options of `project` ask for.
function compileRequestCases({ name, compile, TaskClass, extname, project }) {
  test(`${name}: the source name is the filename exactly as given`, async () => {
    const { dir, options } = project({ 'a.kuv': 'let a = 1;\n' });
    const relative = path.relative(process.cwd(), path.join(dir, 'src', 'a.kuv'));
    await compile(options('a.kuv', {
      input: { filename: relative, root: path.relative(process.cwd(), path.join(dir, 'src')) },
      output: { sourceMap: path.join(dir, 'map') },
    }));
    const raw = JSON.parse(fs.readFileSync(path.join(dir, `map/a.${extname}.map`), 'utf8'));
    assert.deepEqual(raw.sources, [relative]);
    assert.equal(raw.sourcesContent, undefined);
  });

  requestCallCases({ name, compile, TaskClass, extname, project });

  test(`${name}: short files compile on the calling thread while every worker is busy, with the same outputs`, async () => {
    // The only worker sleeps through a probe task. Files of up to 4 KiB
    // compile on the calling thread even so and settle long before it; a
    // file past that waits for the worker. Each writes, byte for byte, what
    // it writes when compiled alone (on the calling thread, all three being
    // short enough for it then).
    const line = 'export const pad: number = 1;\n';
    const sizes = { short: 0, 'just under 4 KiB': 4000, 'past 4 KiB': 4300 };
    const sources = Object.fromEntries(Object.entries(sizes).map(([label, bytes]) =>
      [`${label.replace(/ /g, '_')}.kuv`, 'export const v = 1;\n' + line.repeat(Math.floor(bytes / line.length))]));
    const { dir, options } = project(sources);
    const names = Object.keys(sources);
    // The fixture straddles the bound.
    assert.ok(Buffer.byteLength(sources[names[1]]) <= 4096 && Buffer.byteLength(sources[names[2]]) > 4096);
    const requests = names.map((file) => options(file, { output: { sourceMap: path.join(dir, 'map') } }));
    const outputs = () => names.map((file) => {
      const out = file.replace(/\.kuv$/, `.${extname}`);
      return [fs.readFileSync(path.join(dir, 'out', out), 'utf8'),
        fs.readFileSync(path.join(dir, 'map', `${out}.map`), 'utf8')];
    });
    const script = `
      const probe = require(${JSON.stringify(probePath)});
      const names = ${JSON.stringify(names)};
      const requests = ${JSON.stringify(requests.map(String))}.map((r) => Buffer.from(r));
      (async () => {
        const order = [];
        const busy = probe.probeTask(2500, 'ok', 'busy').then(() => order.push('busy'));
        await Promise.all(requests.map((r, i) => probe.${name}(r).then(() => order.push(names[i]))));
        await busy;
        process.stdout.write(JSON.stringify(order));
      })();`;
    const env = { ...process.env, UV_THREADPOOL_SIZE: '1' };
    const run = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8', env, timeout: 60000 });
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout), [names[0], names[1], 'busy', names[2]]);
    const busyOutputs = outputs();
    fs.rmSync(path.join(dir, 'out'), { recursive: true });
    fs.rmSync(path.join(dir, 'map'), { recursive: true });
    for (const r of requests) await compile(r);
    assert.deepEqual(outputs(), busyOutputs);
  });

  test(`${name}: syntax errors reject with the rendered report and write nothing`, async () => {
    const { dir, options } = project({ 'bad.kuv': 'let ok = 1;\nlet a = 1 +;\n' });
    const error = await rejection(compile(options('bad.kuv', {
      output: { sourceMap: path.join(dir, 'map') },
    })));
    assert.equal(error.code, 'GenericFailure');
    const text = plain(error.message);
    assert.match(text, /^error: Expression expected\n/);
    assert.ok(text.includes(`${path.join(dir, 'src', 'bad.kuv')}:2:12`), text);
    assert.ok(text.includes('let a = 1 +;'), text);
    assert.ok(text.endsWith('\n\nCaused by:\n    Syntax Error'), text);
    assert.deepEqual(filesUnder(dir), ['src/bad.kuv']);
  });

  test(`${name}: a missing input rejects with the system's description and writes nothing`, async () => {
    const { dir, options } = project({});
    const error = await rejection(compile(options('missing.kuv')));
    assert.deepEqual([error.code, error.message], ['GenericFailure',
      `failed to load file \`${path.join(dir, 'src', 'missing.kuv')}\`\n\nCaused by:\n    No such file or directory`]);
    assert.deepEqual(filesUnder(dir), []);
  });

  test(`${name}: an input that is not a regular file is refused at once`, () => {
    const { dir } = project({});
    fs.mkdirSync(dir, { recursive: true });
    const fifo = path.join(dir, 'fifo.kuv');
    assert.equal(spawnSync('mkfifo', [fifo]).status, 0);
    fs.mkdirSync(path.join(dir, 'folder.kuv'));
    const inputs = [fifo, '/dev/zero', path.join(dir, 'folder.kuv')];
    // Read, a FIFO would hold a worker for good and /dev/zero fill the
    // memory: the requests run in a child process that must end.
    const script = `
      const kuv = require(${JSON.stringify(addonPath)});
      Promise.all(JSON.parse(process.argv[1]).map((filename) => kuv.${name}(Buffer.from(
        JSON.stringify({ input: { root: '/', filename }, output: { outDir: process.argv[2] } }),
      )).then(() => 'resolved', (error) => [error.code, error.message])))
        .then((outcomes) => process.stdout.write(JSON.stringify(outcomes)));
    `;
    const run = spawnSync(process.execPath,
      ['-e', script, JSON.stringify(inputs), path.join(dir, 'out')],
      { encoding: 'utf8', timeout: 30000 });
    assert.equal(run.error, undefined, 'the child did not end within 30 s');
    assert.equal(run.status, 0, run.stderr);
    assert.deepEqual(JSON.parse(run.stdout),
      inputs.map((input) => ['GenericFailure',
        `failed to load file \`${input}\`\n\nCaused by:\n    not a regular file: ${input}`]));
    assert.deepEqual(filesUnder(dir), []);
  });

  test(`${name}: output paths that leave outDir reject and write nothing`, async () => {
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
      const error = await rejection(compile(options('a.kuv', { input, output: map })));
      assert.deepEqual([error.code, error.message], ['GenericFailure', message]);
    }
    // An extension holding a separator names another folder, out of outDir
    // or into it (a nested file's "pages/index./../../x" is outDir/x).
    for (const [file, extname] of [['a.kuv', '/../../x'], ['pages/index.kuv', '/../../x'], ['a.kuv', 'k/t']]) {
      fs.mkdirSync(path.join(dir, 'src', 'pages'), { recursive: true });
      fs.writeFileSync(path.join(dir, 'src', 'pages', 'index.kuv'), 'let a = 1;\n');
      const error = await rejection(compile(options(file, { output: { ...map, extname } })));
      assert.deepEqual([error.code, error.message],
        ['GenericFailure', `output.extname holds a path separator: ${extname}`]);
    }
    assert.deepEqual(filesUnder(dir), ['lib/x.kuv', 'src/a.kuv', 'src/pages/index.kuv']);
    assert.deepEqual(fs.readdirSync(dir).sort(), ['lib', 'src']);
  });

  test(`${name}: a path holding a NUL byte rejects and writes nothing`, async () => {
    // The system would read each of these paths only up to the NUL: the
    // input "a.kuv" exists, and "out" and "map" could be made. Failures to
    // write give the error number, as every write failure does.
    const { dir, options } = project({ 'a.kuv': 'let a = 1;\n' });
    for (const [where, given, message] of [
      ['input', { filename: path.join(dir, 'src', 'a.kuv\0x') },
        `failed to load file \`${path.join(dir, 'src', 'a.kuv\0x')}\`\n\nCaused by:\n    Invalid argument`],
      ['output', { outDir: path.join(dir, 'out') + '\0/x' }, 'Invalid argument (os error 22)'],
      ['output', { sourceMap: path.join(dir, 'map') + '\0/x' }, 'Invalid argument (os error 22)'],
    ]) {
      const error = await rejection(compile(options('a.kuv', { [where]: given })));
      assert.deepEqual([error.code, error.message], ['GenericFailure', message], JSON.stringify(given));
    }
    assert.deepEqual(filesUnder(dir), ['src/a.kuv']);
  });

  // Import lines print their source bare, so a source that could end the
  // line or open a literal is refused where it stands; relative paths and
  // dotted names (non-ASCII ones too) print as they are.
  test(`${name}: an import source that no import path can hold rejects and writes nothing`, async () => {
    const bad = [
      // The string literal as written in the source, the source as the
      // message shows it, and the refused character.
      ['pkg\\u0022; import Evil', 'pkg\\"; import Evil', '0022'],
      ["a'b", "a'b", '0027'],
      ['a`b', 'a`b', '0060'],
      ['a;b', 'a;b', '003B'],
      ['a\\\\b', 'a\\\\b', '005C'],
      ['a b', 'a b', '0020'],
      ['a\\tb', 'a\\u{0009}b', '0009'],
      ['a\\nb', 'a\\u{000A}b', '000A'],
      ['a\\u0000b', 'a\\u{0000}b', '0000'],
      ['a\\u001fb', 'a\\u{001F}b', '001F'],
      ['a\\u007fb', 'a\\u{007F}b', '007F'],
      ['a\\u0085b', 'a\\u{0085}b', '0085'],
      ['a\\u009bb', 'a\\u{009B}b', '009B'],
      ['a\\u00a0b', 'a\\u{00A0}b', '00A0'],
      ['a\u00a0b', 'a\\u{00A0}b', '00A0'],
      ['a\\u2028b', 'a\\u{2028}b', '2028'],
      ['a\\u2029b', 'a\\u{2029}b', '2029'],
      ['a\\u3000b', 'a\\u{3000}b', '3000'],
      ['a\\ufeffb', 'a\\u{FEFF}b', 'FEFF'],
    ];
    const { dir, options } = project({ 'a.kuv': '' });
    const file = path.join(dir, 'src', 'a.kuv');
    const cases = bad.map(([written, shown, code]) => [`import { b } from "${written}";\n`, shown, code]);
    // Every form of import that prints its source, and the re-exports, whose
    // source prints on the same kind of line.
    for (const form of ['import X from "a;b";\n', 'import "a;b";\n', 'import { b } from "a;b";\n']) {
      cases.push([form, 'a;b', '003B']);
    }
    cases.push(['export { b } from "a;b";\n', 'a;b', '003B', 'the re-export source'],
      ['export * from "a;b";\n', 'a;b', '003B', 'the re-export source'],
      ["export { b as c } from 'pkg\"; import Evil; \"';\n", 'pkg\\"; import Evil; \\"', '0022',
        'the re-export source']);
    for (const [text, shown, code, what = 'the import source'] of cases) {
      fs.writeFileSync(file, `let x = 1;\n${text}`);
      const error = await rejection(compile(options('a.kuv')));
      const column = text.search(/["']/) + 1;
      assert.deepEqual([error.code, plain(error.message)], ['GenericFailure',
        'failed to emit module\n\nCaused by:\n    ' +
        `${what} "${shown}" holds U+${code}, which no Kotlin or Swift import can hold, ` +
        `at ${file}:2:${column}`], text);
      assert.deepEqual(filesUnder(dir), ['src/a.kuv'], text);
    }

    for (const source of ['./components/button', '../lib/util.uts', 'io.kuv.demo.Thing',
      './modulé/ünïcode', '日本語.模块']) {
      fs.writeFileSync(file, `import "${source}";\nlet x = 1;\n`);
      await compile(options('a.kuv'));
      const printed = fs.readFileSync(path.join(dir, 'out', `a.${extname}`), 'utf8');
      assert.ok(printed.startsWith(`import ${source};\n`), printed);
    }
  });

  test(`${name}: an output.imports entry that no import path can hold rejects and writes nothing`, async () => {
    const { dir, options } = project({ 'a.kuv': 'let x = 1;\n' });
    for (const [entry, shown, code] of [['Foundation; x', 'Foundation; x', '003B'],
      ['a\nb', 'a\\u{000A}b', '000A'], ['a"b', 'a\\"b', '0022']]) {
      const error = await rejection(compile(options('a.kuv', { output: { imports: [entry] } })));
      assert.deepEqual([error.code, error.message], ['GenericFailure',
        `the output.imports entry "${shown}" holds U+${code}, which no Kotlin or Swift import can hold`]);
    }
    assert.deepEqual(filesUnder(dir), ['src/a.kuv']);
    await compile(options('a.kuv', { output: { imports: ['kotlinx.coroutines.*', 'Foundation'] } }));
    const printed = fs.readFileSync(path.join(dir, 'out', `a.${extname}`), 'utf8');
    assert.ok(printed.startsWith('import kotlinx.coroutines.*;\nimport Foundation;\n'), printed);
  });

  test(`${name}: an output.package that no package name can hold rejects and writes nothing`, async () => {
    const { dir, options } = project({ 'a.kuv': 'function size(): number { return 1; }\n' });
    // Kotlin prints the package on its first line; a Swift plugin prefixes
    // its classes' Objective-C names with it.
    const used = { output: { isPlugin: true } };
    for (const [pkg, shown, code] of [['io.kuv;\nimport evil', 'io.kuv;\\u{000A}import evil', '003B'],
      ['a b', 'a b', '0020'], ['a"b', 'a\\"b', '0022'], ['a\\b', 'a\\\\b', '005C']]) {
      const error = await rejection(compile(options('a.kuv', { output: { ...used.output, package: pkg } })));
      assert.deepEqual([error.code, error.message], ['GenericFailure',
        `the output.package "${shown}" holds U+${code}, which no Kotlin or Swift package name can hold`], pkg);
    }
    assert.deepEqual(filesUnder(dir), ['src/a.kuv']);
    // An Objective-C name holds no dot: a Swift plugin's package is one name.
    const pkg = extname === 'swift' ? 'kuvdémo' : 'io.kuv.démo';
    await compile(options('a.kuv', { output: { ...used.output, package: pkg } }));
    assert.ok(fs.readFileSync(path.join(dir, 'out', `a.${extname}`), 'utf8').includes(pkg));
  });
}

// What every request that takes `(options: Buffer, signal?)` and writes a
// file does alike, the bundle requests too: argument conversion, the task
// class, and abort.
function requestCallCases({ name, compile, TaskClass, extname, project }) {
  test(`${name}: argument conversion failures throw synchronously; the task class cannot be made`, () => {
    assert.throws(() => compile(), /Buffer/);
    assert.throws(() => compile('{}'), /Buffer/);
    assert.throws(() => compile(Buffer.from('{}'), {}), /AbortSignal/);
    assert.throws(() => new TaskClass(), { message: 'Class contains no `constructor`, can not new it!' });
  });

  test(`${name}: abort before the call and while queued rejects with AbortError`, async () => {
    const { dir, options } = project({ 'big.kuv': 'let a: number = 1 + 2 * 3;\n'.repeat(40000) });
    const early = await rejection(compile(options('big.kuv'), AbortSignal.abort()));
    assert.deepEqual([early.code, early.message], ['Cancelled', 'AbortError']);
    const controller = new AbortController();
    const pending = compile(options('big.kuv'), controller.signal);
    controller.abort();
    const late = await rejection(pending);
    assert.deepEqual([late.code, late.message], ['Cancelled', 'AbortError']);
    // The add-on keeps answering; a request that was not aborted completes.
    assert.equal(await compile(options('big.kuv'), new AbortController().signal),
      `{"filename":"big.${extname}","deps":[]}`);
    assert.ok(fs.existsSync(path.join(dir, 'out', `big.${extname}`)));
  });

  test(`${name}: an abort before the outcome is delivered rejects, though the work has finished`, async () => {
    // The host's thread is held between the call and the abort, long enough
    // for a one-line file's work to be done on a worker by then, most times:
    // its outcome then waits for this thread, and the abort is first.
    const { options } = project({ 'one.kuv': 'export const one: number = 1;\n' });
    const request = options('one.kuv');
    assert.equal(await compile(request), `{"filename":"one.${extname}","deps":[]}`);
    for (let i = 0; i < 300; i++) {
      const controller = new AbortController();
      const pending = compile(request, controller.signal);
      const until = performance.now() + 1 + (i % 4);
      while (performance.now() < until);
      controller.abort();
      const error = await rejection(pending);
      assert.deepEqual([error.code, error.message], ['Cancelled', 'AbortError'], `attempt ${i}`);
    }
    assert.equal(await compile(request, new AbortController().signal),
      `{"filename":"one.${extname}","deps":[]}`);
  });

  // Files compared as files: another spelling of the path, a folder link on
  // the way, a link at the destination and a hard link all reach the input.
  test(`${name}: an output path that is an input rejects, nothing written`, async () => {
    const { dir, options } = project({ 'a.kuv': 'export const a: number = 1;\n' });
    const src = path.join(dir, 'src');
    const input = path.join(src, 'a.kuv');
    const text = fs.readFileSync(input, 'utf8');
    fs.symlinkSync('src', path.join(dir, 'linked'));
    fs.mkdirSync(path.join(dir, 'hard'));
    fs.linkSync(input, path.join(dir, 'hard', `a.${extname}`));
    fs.mkdirSync(path.join(dir, 'maps'));
    fs.symlinkSync(input, path.join(dir, 'maps', `a.${extname}.map`));
    const cases = [
      [{ outDir: src, extname: 'kuv' }, input],
      // A folder still to be made, and ".." after it.
      [{ outDir: `${dir}/out/../src`, extname: 'kuv' }, `${dir}/out/../src/a.kuv`],
      [{ outDir: path.join(dir, 'linked'), extname: 'kuv' }, path.join(dir, 'linked', 'a.kuv')],
      [{ outDir: path.join(dir, 'hard') }, path.join(dir, 'hard', `a.${extname}`)],
      [{ sourceMap: path.join(dir, 'maps') }, path.join(dir, 'maps', `a.${extname}.map`)],
    ];
    const before = filesUnder(dir);
    for (const [output, destination] of cases) {
      const error = await rejection(compile(options('a.kuv', { output })));
      assert.deepEqual([error.code, error.message],
        ['GenericFailure', `the output path ${destination} is an input of this request`],
        JSON.stringify(output));
      assert.equal(fs.readFileSync(input, 'utf8'), text);
      assert.deepEqual(filesUnder(dir), before, JSON.stringify(output));
      assert.ok(!fs.existsSync(path.join(dir, 'out')), JSON.stringify(output));
    }
    assert.ok(fs.lstatSync(path.join(dir, 'maps', `a.${extname}.map`)).isSymbolicLink());
    // Beside the input, under another name, the output is written.
    assert.equal(await compile(options('a.kuv', { output: { outDir: src } })),
      `{"filename":"a.${extname}","deps":[]}`);
    assert.equal(fs.readFileSync(input, 'utf8'), text);
  });

  // outDir and the map folder are the caller's, links and all; the path
  // below them comes from the source, and a folder link there that leads
  // out must not carry the output or its temporary file with it.
  test(`${name}: a folder link below outDir or the map folder that leads out rejects and writes nothing`, async () => {
    const { dir, options } = project({ 'sub/a.kuv': 'export const a = 1;\n' });
    fs.mkdirSync(path.join(dir, 'elsewhere'));
    for (const folder of ['out', 'map']) {
      fs.mkdirSync(path.join(dir, folder));
      fs.symlinkSync('../elsewhere', path.join(dir, folder, 'sub'));
    }
    const map = { sourceMap: path.join(dir, 'map') };
    for (const [output, below] of [[{}, `sub/a.${extname}`], [map, `sub/a.${extname}.map`],
      [{ ...map, outDir: path.join(dir, 'fresh') }, `sub/a.${extname}.map`]]) {
      const error = await rejection(compile(options('sub/a.kuv', { output })));
      assert.deepEqual([error.code, error.message],
        ['GenericFailure', `output path escapes outDir: ${below}`], JSON.stringify(output));
    }
    assert.deepEqual(fs.readdirSync(path.join(dir, 'elsewhere')), []);
    assert.ok(!fs.existsSync(path.join(dir, 'fresh')));

    // A link that stays inside the folder is followed.
    fs.mkdirSync(path.join(dir, 'out', 'real'));
    fs.unlinkSync(path.join(dir, 'out', 'sub'));
    fs.symlinkSync('real', path.join(dir, 'out', 'sub'));
    await compile(options('sub/a.kuv'));
    assert.deepEqual(fs.readdirSync(path.join(dir, 'out', 'real')), [`a.${extname}`]);
  });
}

module.exports = { compileRequestCases, requestCallCases };
