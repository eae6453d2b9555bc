'use strict';
// Memory of a long-lived host that compiles ever-new content: 200,000 calls,
// each with identifiers and string values no earlier call used (four of
// five `parse`, one of five `toKotlin` or `toSwift`, four calls in flight).
// Prints the resident set after the first 20,000 calls and at the end, and
// their ratio: names made for requests are released once no request holds
// them, so the host settles at a plateau instead of growing with every call.
//
//   node bench/node_fresh_names_bench.js [addon.node] [calls]
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const root = path.resolve(__dirname, '..');
const kuv = process.argv[2] ? require(path.resolve(process.argv[2])) : require(root);
const total = Number(process.argv[3] || 200000);
const first = Math.floor(total / 10);

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-fresh-names-'));
const options = Buffer.from('{}');

// A source of ordinary shape whose every name and string holds `n`.
function source(n) {
  const id = n.toString(36);
  return `import { helper_${id} } from './dep_${id}';
export interface Shape_${id} { width_${id}: number; label_${id}: string }
export class Box_${id} {
  private count_${id}: number = 0;
  grow_${id}(step_${id}: number): number {
    const next_${id} = this.count_${id} + step_${id};
    this.count_${id} = next_${id};
    return helper_${id}(next_${id}, "value_${id}");
  }
}
export function make_${id}(shape_${id}: Shape_${id}): string {
  return shape_${id}.label_${id} + "_suffix_${id}" + \`\${shape_${id}.width_${id}}\`;
}
`;
}

async function call(n) {
  if (n % 5 !== 4) return kuv.parse(source(n), options);
  const lane = n % 4;
  const file = path.join(dir, `in${lane}.kuv`);
  fs.writeFileSync(file, source(n));
  const request = Buffer.from(
    JSON.stringify({ input: { filename: file, root: dir }, output: { outDir: path.join(dir, `out${lane}`) } }),
  );
  return (n % 10 === 4 ? kuv.toKotlin : kuv.toSwift)(request);
}

function rssMB() {
  return process.memoryUsage().rss / 1e6;
}

async function main() {
  let next = 0;
  let firstRss = 0;
  const started = process.hrtime.bigint();
  const lane = async () => {
    while (next < total) {
      const n = next++;
      await call(n);
      if (n + 1 === first) firstRss = rssMB();
    }
  };
  await Promise.all([lane(), lane(), lane(), lane()]);
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  const endRss = rssMB();
  fs.rmSync(dir, { recursive: true, force: true });
  console.log(`fresh names: ${total} calls in ${seconds.toFixed(1)} s`);
  console.log(`  RSS after ${first}: ${firstRss.toFixed(1)} MB`);
  console.log(`  RSS at the end: ${endRss.toFixed(1)} MB (${(endRss / firstRss).toFixed(2)}x)`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
