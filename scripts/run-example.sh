#!/usr/bin/env bash
# The main job on an example: builds the add-on alone (scripts/build.sh
# --addon: no tests or benchmarks, so a fresh checkout gets there soonest),
# compiles a dialect file to Kotlin and to Swift through the package's
# `toKotlin` and `toSwift`, bundles an entry through `bundleKotlin` and
# `bundleSwift`, and prints the four files.
# Usage: scripts/run-example.sh [file.kuv [entry.kuv]]
#   (default: examples/hello.kuv and examples/bundle/main.kuv)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
file=${1:-$root/examples/hello.kuv}
entry=${2:-$root/examples/bundle/main.kuv}
"$root/scripts/build.sh" --addon >/dev/null
node - "$root" "$file" "$entry" <<'JS'
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const [root, file, entry] = process.argv.slice(2);
const kuv = require(root);
// The files go to a scratch folder, are printed, and the folder goes.
const outDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kuv-example-'));
const options = (source, extname) => Buffer.from(JSON.stringify({
  input: { root: path.dirname(source), filename: source },
  output: { outDir, extname, package: 'io.kuv.example' },
}));
(async () => {
  for (const [request, source, extname] of [['toKotlin', file, 'kt'], ['toSwift', file, 'swift'],
                                             ['bundleKotlin', entry, 'kt'],
                                             ['bundleSwift', entry, 'swift']]) {
    const { filename } = JSON.parse(await kuv[request](options(path.resolve(source), extname)));
    process.stdout.write(`// ---- ${request}: ${filename}\n`);
    process.stdout.write(fs.readFileSync(path.join(outDir, filename), 'utf8'));
  }
})().catch((error) => {
  process.stderr.write(`${error.code}: ${error.message}\n`);
  process.exitCode = 1;
}).finally(() => fs.rmSync(outDir, { recursive: true, force: true }));
JS
