'use strict';
// What others see of a compile request's outputs while it writes them: a
// reader, a process killed midway, an aborted request. Each case runs for
// both requests.
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, test } = require('node:test');
const { addonPath, removeWhenQuiet } = require('./helpers');

const kuv = require(addonPath);

const REQUESTS = [['toKotlin', 'kt'], ['toSwift', 'swift']];

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv_outputs_'));
after(() => removeWhenQuiet(scratch));
let folders = 0;
const freshFolder = () => {
  const dir = path.join(scratch, `c${folders++}`);
  fs.mkdirSync(dir);
  return dir;
};

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const digest = (text) => crypto.createHash('sha1').update(text).digest('hex');

// A source of `lines` declarations whose names carry `tag`, so that each
// tag's output differs from every other's.
const source = (tag, lines) => Array.from({ length: lines },
  (_, i) => `let ${tag}_${i}: number = ${i} + 2 * 3;\n`).join('');

// The options of a request compiling `<root>/a.kuv` into `<dir>/out`, with
// its map in `<dir>/map` when `map` is set.
function options(dir, root, extname, map = false) {
  return Buffer.from(JSON.stringify({
    input: { root, filename: path.join(root, 'a.kuv') },
    output: {
      outDir: path.join(dir, 'out'), extname, noColor: true,
      ...(map ? { sourceMap: path.join(dir, 'map') } : {}),
    },
  }));
}

// Names in `dir` other than `keep`: temporaries left behind.
const othersIn = (dir, keep) => fs.readdirSync(dir).filter((name) => name !== keep);

for (const [request, extname] of REQUESTS) {
  test(`${request}: a reader of a path that eight requests write sees one whole output each time`, async (t) => {
    const dir = freshFolder();
    const roots = [];
    for (let i = 0; i < 8; i++) {
      roots.push(path.join(dir, `src${i}`));
      fs.mkdirSync(roots[i]);
      fs.writeFileSync(path.join(roots[i], 'a.kuv'), source(`v${i}`, 3000));
    }
    // Each source's output, one after another.
    const outFile = path.join(dir, 'out', `a.${extname}`);
    const outputs = [];
    for (const root of roots) {
      await kuv[request](options(dir, root, extname));
      outputs.push(digest(fs.readFileSync(outFile)));
    }
    assert.equal(new Set(outputs).size, 8);
    fs.writeFileSync(path.join(dir, 'outputs.json'), JSON.stringify(outputs));

    const stop = path.join(dir, 'stop');
    const reader = spawn(process.execPath, ['-e', `
      const crypto = require('node:crypto');
      const fs = require('node:fs');
      const [file, outputsFile, stop] = process.argv.slice(1);
      const outputs = new Set(JSON.parse(fs.readFileSync(outputsFile, 'utf8')));
      const deadline = Date.now() + 60000;
      let reads = 0;
      const wrong = [];
      while (!fs.existsSync(stop) && Date.now() < deadline) {
        let text;
        try {
          text = fs.readFileSync(file);
        } catch (error) {
          wrong.push(error.code);
          continue;
        }
        reads++;
        if (!outputs.has(crypto.createHash('sha1').update(text).digest('hex'))) {
          wrong.push(text.length + ' bytes');
        }
      }
      process.stdout.write(JSON.stringify({ reads, wrong: wrong.length, first: wrong.slice(0, 5) }));
    `, outFile, path.join(dir, 'outputs.json'), stop], { stdio: ['ignore', 'pipe', 'inherit'] });
    let report = '';
    reader.stdout.on('data', (chunk) => { report += chunk; });
    const ended = new Promise((resolve) => reader.on('exit', resolve));

    const timer = setTimeout(() => reader.kill('SIGKILL'), 90000);
    for (let round = 0; round < 30; round++) {
      const results = await Promise.all(roots.map((root) => kuv[request](options(dir, root, extname))));
      for (const result of results) assert.equal(result, `{"filename":"a.${extname}","deps":[]}`);
    }
    fs.writeFileSync(stop, '');
    assert.equal(await ended, 0);
    clearTimeout(timer);
    const { reads, wrong, first } = JSON.parse(report);
    assert.ok(reads > 0);
    t.diagnostic(`${reads} reads`);
    assert.equal(wrong, 0, `${wrong} of ${reads} reads were no whole output: ${first}`);
    assert.deepEqual(othersIn(path.join(dir, 'out'), `a.${extname}`), []);
  });

  test(`${request}: a process killed while writing leaves the old or the new output, each with its map`, async (t) => {
    const dir = freshFolder();
    const root = path.join(dir, 'src');
    fs.mkdirSync(root);
    const code = path.join(dir, 'out', `a.${extname}`);
    const map = path.join(dir, 'map', `a.${extname}.map`);
    const outputsOf = async (text) => {
      fs.writeFileSync(path.join(root, 'a.kuv'), text);
      await kuv[request](options(dir, root, extname, true));
      return { code: fs.readFileSync(code, 'utf8'), map: fs.readFileSync(map, 'utf8') };
    };
    const old = await outputsOf(source('old', 20000));
    const fresh = await outputsOf(source('new', 20000));
    const outcomes = { old: 0, new: 0 };
    for (let attempt = 0; attempt < 20; attempt++) {
      for (const sub of ['out', 'map']) {
        for (const name of fs.readdirSync(path.join(dir, sub))) fs.rmSync(path.join(dir, sub, name));
      }
      fs.writeFileSync(code, old.code);
      fs.writeFileSync(map, old.map);
      const was = fs.statSync(code);
      const child = spawn(process.execPath, ['-e', `
        require(${JSON.stringify(addonPath)}).${request}(Buffer.from(process.argv[1]))
          .catch((error) => { console.error(error); process.exit(1); });
      `, options(dir, root, extname, true).toString()], { stdio: 'ignore' });
      const exited = new Promise((resolve) => child.on('exit', resolve));
      // The moment something is written: a new name in either folder, or
      // the code file itself changing.
      const deadline = Date.now() + 60000;
      for (;;) {
        assert.ok(Date.now() < deadline, 'nothing was written within a minute');
        if (fs.readdirSync(path.join(dir, 'out')).length > 1 ||
            fs.readdirSync(path.join(dir, 'map')).length > 1) break;
        const now = fs.statSync(code);
        if (now.ino !== was.ino || now.size !== was.size || now.mtimeMs !== was.mtimeMs) break;
      }
      child.kill('SIGKILL');
      await exited;
      const after = { code: fs.readFileSync(code, 'utf8'), map: fs.readFileSync(map, 'utf8') };
      assert.ok([old.code, fresh.code].includes(after.code),
        `attempt ${attempt}: the code is neither output (${after.code.length} bytes)`);
      assert.ok([old.map, fresh.map].includes(after.map),
        `attempt ${attempt}: the map is neither map (${after.map.length} bytes)`);
      // The map is put in place first: whoever finds the new code finds its map.
      if (after.code === fresh.code) assert.equal(after.map, fresh.map, `attempt ${attempt}`);
      outcomes[after.code === fresh.code ? 'new' : 'old']++;
    }
    assert.equal(outcomes.old + outcomes.new, 20);
    t.diagnostic(`killed with the old output ${outcomes.old} times, with the new ${outcomes.new}`);
  });

  test(`${request}: an aborted request changes its outputs whole or not at all, and leaves no temporary`, async () => {
    const dir = freshFolder();
    const root = path.join(dir, 'src');
    fs.mkdirSync(root);
    fs.writeFileSync(path.join(root, 'a.kuv'), source('big', 20000));
    const code = path.join(dir, 'out', `a.${extname}`);
    const map = path.join(dir, 'map', `a.${extname}.map`);
    const started = Date.now();
    await kuv[request](options(dir, root, extname, true));
    const took = Date.now() - started;
    const fresh = fs.readFileSync(code, 'utf8');
    const freshMap = fs.readFileSync(map, 'utf8');
    let rejected = 0;
    // Aborts spread over the time a request takes, some landing while it
    // writes its files.
    for (let round = 0; round < 12; round++) {
      fs.writeFileSync(code, 'old code');
      fs.writeFileSync(map, 'old map');
      const controller = new AbortController();
      const pending = kuv[request](options(dir, root, extname, true), controller.signal);
      setTimeout(() => controller.abort(), (took * round) / 10);
      let outcome;
      try {
        await pending;
        outcome = 'resolved';
      } catch (error) {
        assert.deepEqual([error.code, error.message], ['Cancelled', 'AbortError']);
        outcome = 'rejected';
      }
      // Work that had started goes on after the rejection, to its end: a
      // file it changed would show by then, and its temporaries go (on a
      // loaded machine perhaps later).
      await sleep(3 * took + 300);
      const temporaries = () => othersIn(path.join(dir, 'out'), `a.${extname}`).length +
        othersIn(path.join(dir, 'map'), `a.${extname}.map`).length;
      for (let i = 0; i < 100 && temporaries() > 0; i++) await sleep(100);
      const now = [fs.readFileSync(code, 'utf8'), fs.readFileSync(map, 'utf8')];
      if (outcome === 'rejected') {
        rejected++;
        // Aborted before the work began to replace its outputs, it leaves
        // them as they were; after, it goes on and the new pair stands.
        const old = now[0] === 'old code' && now[1] === 'old map';
        assert.ok(old || (now[0] === fresh && now[1] === freshMap),
          `round ${round}: rejected, and the files changed in part (${now[0].length}, ${now[1].length} bytes)`);
      } else {
        assert.ok(now[0] === fresh, `round ${round}: resolved without the new code`);
      }
      assert.deepEqual(othersIn(path.join(dir, 'out'), `a.${extname}`), [], `round ${round}`);
      assert.deepEqual(othersIn(path.join(dir, 'map'), `a.${extname}.map`), [], `round ${round}`);
    }
    assert.ok(rejected > 0);
  });
}
