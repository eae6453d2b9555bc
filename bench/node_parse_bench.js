'use strict';
// Throughput of `parse` from Node: source text in, JSON text out, on a
// multi-megabyte dialect module generated from the example file.
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const kuv = require(root);
const example = fs.readFileSync(path.join(root, 'examples', 'hello.kuv'), 'utf8')
  .split('\n').filter((line) => !line.startsWith('import ')).join('\n');

// Copies of the example with their names made unique.
let source = '';
for (let i = 0; source.length < 4 << 20; i++) {
  source += example.replace(/\b(Level|Greeting|Callback|Greeter|makeGreeter|names|Logger)\b/g, `$1${i}`);
}
const options = Buffer.from('{}');

(async () => {
  await kuv.parse(source, options);  // warm-up
  const runs = 5;
  let best = Infinity, outBytes = 0;
  for (let i = 0; i < runs; i++) {
    const start = process.hrtime.bigint();
    const json = await kuv.parse(source, options);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    best = Math.min(best, seconds);
    outBytes = json.length;
  }
  const mb = source.length / (1 << 20);
  console.log(`parse from Node: ${mb.toFixed(2)} MB source -> ${(outBytes / (1 << 20)).toFixed(2)} MB JSON, ` +
              `best of ${runs}: ${(best * 1000).toFixed(1)} ms, ${(mb / best).toFixed(1)} MB/s, ` +
              `peak RSS ${(process.resourceUsage().maxRSS / 1024).toFixed(0)} MB`);
})().catch((error) => { console.error(error.message); process.exitCode = 1; });
