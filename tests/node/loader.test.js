'use strict';
// The package entry's loader: the local build in a checkout, the prebuilt
// add-on in an installed package, and KUV_BINDING_PATH over both.
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, after } = require('node:test');
const { root, addonPath, probePath } = require('./helpers');

// Runs `script` in a fresh node process in `cwd`, with KUV_BINDING_PATH as
// given (unset when undefined); returns what it wrote.
function run(cwd, script, bindingPath) {
  const env = { ...process.env };
  delete env.NODE_OPTIONS;
  delete env.KUV_BINDING_PATH;
  if (bindingPath !== undefined) env.KUV_BINDING_PATH = bindingPath;
  const result = spawnSync(process.execPath, ['-e', script], { cwd, env, encoding: 'utf8' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

const EXPORTS_AND_TRIPLE = `
  const kuv = require(process.cwd());
  process.stdout.write(JSON.stringify([Object.keys(kuv), kuv.getTargetTriple()]));
`;
const expected = JSON.stringify([
  Object.keys(require(addonPath)), require(addonPath).getTargetTriple(),
]);

// A package folder as `npm install` leaves it: the entry, and only the
// given add-ons; the loader reached through a link to this checkout's.
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-loader-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));
function installedPackage(name, addons) {
  const dir = path.join(scratch, name);
  fs.mkdirSync(dir);
  for (const file of ['package.json', 'index.js']) {
    fs.copyFileSync(path.join(root, file), path.join(dir, file));
  }
  fs.symlinkSync(path.join(root, 'node_modules'), path.join(dir, 'node_modules'));
  for (const relative of addons) {
    fs.mkdirSync(path.dirname(path.join(dir, relative)), { recursive: true });
    fs.copyFileSync(addonPath, path.join(dir, relative));
  }
  return dir;
}

test('the checkout loads the add-on that the build copied for the loader', () => {
  const local = path.join(root, 'build', 'Release', 'kuv_binding_node.node');
  if (path.dirname(addonPath) === path.join(root, 'build')) {
    assert.ok(fs.readFileSync(local).equals(fs.readFileSync(addonPath)),
      'build/Release/ holds another add-on than build/');
  }
  const resolved = run(root, `process.stdout.write(require('node-gyp-build').resolve('.'))`);
  assert.equal(resolved.stderr, '');
  assert.equal(resolved.stdout, local);
  const loaded = run(root, EXPORTS_AND_TRIPLE);
  assert.equal(loaded.stderr, '');
  assert.equal(loaded.stdout, expected);
});

test('an installed package loads its prebuilt add-on', () => {
  const tuple = `${process.platform}-${process.arch}`;
  const dir = installedPackage('prebuilt', [`prebuilds/${tuple}/node.napi.glibc.node`]);
  const loaded = run(dir, EXPORTS_AND_TRIPLE);
  assert.equal(loaded.stderr, '');
  assert.equal(loaded.stdout, expected);
});

test('a package built from source loads build/Release/ before the prebuilt add-on', () => {
  const tuple = `${process.platform}-${process.arch}`;
  const dir = installedPackage('both', [
    'build/Release/kuv_binding_node.node', `prebuilds/${tuple}/node.napi.glibc.node`,
  ]);
  const resolved = run(dir, `process.stdout.write(require('node-gyp-build').resolve('.'))`);
  assert.equal(resolved.stdout, path.join(dir, 'build', 'Release', 'kuv_binding_node.node'));
  assert.equal(run(dir, EXPORTS_AND_TRIPLE).stdout, expected);
});

test('a package without any add-on for this system fails to load, saying so', () => {
  const dir = installedPackage('none', ['prebuilds/other-arch/node.napi.glibc.node']);
  const loaded = run(dir, EXPORTS_AND_TRIPLE);
  assert.notEqual(loaded.status, 0);
  assert.match(loaded.stderr, /No native build was found/);
});

test('KUV_BINDING_PATH loads the build it names instead', () => {
  const loaded = run(root, `
    process.stdout.write(JSON.stringify(Object.keys(require(process.cwd()))));
  `, probePath);
  assert.equal(loaded.stderr, '');
  assert.deepEqual(JSON.parse(loaded.stdout), Object.keys(require(probePath)));
  assert.notDeepEqual(JSON.parse(loaded.stdout), Object.keys(require(addonPath)));
});

test('an ES module imports every export that index.d.ts declares by its name', () => {
  const declared = [...fs.readFileSync(path.join(root, 'index.d.ts'), 'utf8')
    .matchAll(/^export (?:function|class) (\w+)/gm)].map((m) => m[1]);
  assert.ok(declared.includes('toKotlin'), 'index.d.ts declares no toKotlin');
  const tuple = `${process.platform}-${process.arch}`;
  const pkg = installedPackage('esm', [`prebuilds/${tuple}/node.napi.glibc.node`]);
  const project = path.join(scratch, 'esm-project');
  fs.mkdirSync(path.join(project, 'node_modules'), { recursive: true });
  fs.symlinkSync(pkg, path.join(project, 'node_modules', 'kuv'));
  fs.writeFileSync(path.join(project, 'main.kuv'), 'export const a: number = 1;\n');
  fs.writeFileSync(path.join(project, 'main.mjs'), `
    import { ${declared.join(', ')} } from 'kuv';
    import * as kuv from 'kuv';
    const named = { ${declared.join(', ')} };
    const options = { input: { root: process.cwd(), filename: process.cwd() + '/main.kuv' },
                      output: { outDir: process.cwd() + '/out', extname: 'kt' } };
    const result = await toKotlin(Buffer.from(JSON.stringify(options)));
    process.stdout.write(JSON.stringify({
      missing: Object.keys(named).filter((name) => named[name] === undefined),
      namespace: Object.keys(kuv).filter((name) => name !== 'default').sort(),
      result: JSON.parse(result),
    }));
  `);
  const env = { ...process.env };
  delete env.NODE_OPTIONS;
  delete env.KUV_BINDING_PATH;
  const ran = spawnSync(process.execPath, ['main.mjs'], { cwd: project, env, encoding: 'utf8' });
  assert.equal(ran.stderr, '');
  const { missing, namespace, result } = JSON.parse(ran.stdout);
  assert.deepEqual(missing, []);
  assert.deepEqual(namespace, [...declared].sort());
  assert.equal(result.filename, 'main.kt');
  assert.match(fs.readFileSync(path.join(project, 'out', 'main.kt'), 'utf8'), /val a/);
});
