#!/usr/bin/env bash
# The main job on an example: builds the add-on and parses a dialect file
# through the package's `parse`, printing the syntax tree as JSON.
# Usage: scripts/run-example.sh [file.kuv]   (default: examples/hello.kuv)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
file=${1:-$root/examples/hello.kuv}
"$root/scripts/build.sh" >/dev/null
node - "$root" "$file" <<'JS'
const fs = require('node:fs');
const [root, file] = process.argv.slice(2);
const kuv = require(root);
const options = Buffer.from(JSON.stringify({ filename: file }));
kuv.parse(fs.readFileSync(file, 'utf8'), options).then(
  (json) => { process.stdout.write(JSON.stringify(JSON.parse(json), null, 2) + '\n'); },
  (error) => { process.stderr.write(`${error.code}: ${error.message}\n`); process.exitCode = 1; });
JS
