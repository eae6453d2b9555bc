#!/usr/bin/env bash
# The package as a user gets it: packs it (the prepack step builds and adds
# the prebuilt add-on), installs the tarball into a fresh project in a
# scratch folder, loads it there, compiles the example with `toKotlin` and
# `toSwift`, and prints the tarball's size, the installed size and the
# install time. Offline: the only registry dependency, the loader, is packed
# from this checkout's node_modules/ and installed beside the tarball.
#
#   scripts/check-package.sh                   with the prebuilt add-on
#   KUV_CHECK_FROM_SOURCE=1 scripts/check-package.sh
#                                              the prebuilt one removed from
#                                              the tarball: built at install
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

work=$(mktemp -d "${TMPDIR:-/tmp}/kuv-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
say() { echo "package: $*"; }
fail() { echo "package: FAILED: $*" >&2; exit 1; }

npm pack --pack-destination "$work" --json >"$work/pack.json" 2>"$work/pack.log" ||
  { cat "$work/pack.log" >&2; fail "npm pack"; }
read -r tarball size files < <(node -e '
  const [entry] = JSON.parse(require("node:fs").readFileSync(process.argv[1], "utf8"));
  console.log(entry.filename, entry.size, entry.entryCount);' "$work/pack.json")
tarball=$work/$tarball
say "tarball $(basename "$tarball"): $size bytes, $files files"

# What a user needs to load the add-on or to build it, and nothing of the
# suites, benchmarks or their data.
listing=$(tar -tzf "$tarball")
grep -qx 'package/prebuilds/linux-x64/node.napi.glibc.node' <<<"$listing" ||
  fail "no prebuilt add-on in the tarball"
if grep -E '^package/(tests|bench|build[^/]*|node_modules)/' <<<"$listing"; then
  fail "the tarball holds test, benchmark or build files (above)"
fi

if [[ ${KUV_CHECK_FROM_SOURCE:-} == 1 ]]; then
  mkdir "$work/unpacked"
  tar -xzf "$tarball" -C "$work/unpacked"
  rm -rf "$work/unpacked/package/prebuilds"
  tar -czf "$tarball" -C "$work/unpacked" package
  rm -rf "$work/unpacked"
  say "prebuilt add-on removed: the install builds from source"
fi

loader=$(npm pack "$root/node_modules/node-gyp-build" --pack-destination "$work" 2>/dev/null | tail -n 1)
project=$work/project
mkdir "$project"
echo '{ "name": "kuv-package-check", "version": "1.0.0", "private": true }' >"$project/package.json"
start=$(date +%s.%N)
(cd "$project" && npm install --offline --no-audit --no-fund --foreground-scripts \
  "$work/$loader" "$tarball") >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "npm install"; }
seconds=$(echo "$(date +%s.%N) - $start" | bc)

installed=$project/node_modules/kuv
say "install time: ${seconds} s"
say "installed size: $(du -sb "$installed" | cut -f1) bytes in node_modules/kuv," \
  "$(du -sb "$project/node_modules" | cut -f1) bytes in node_modules"
if [[ ${KUV_CHECK_FROM_SOURCE:-} != 1 && -e $installed/build ]]; then
  fail "the install built from source although the prebuilt add-on is there"
fi
# Anything left of a build beside the add-on itself would be intermediates.
leftover=$(find "$installed/build" -type f ! -path '*/build/Release/kuv_binding_node.node' 2>/dev/null || true)
[[ -z $leftover ]] || fail "build files left in the package: $leftover"

cp "$root/examples/hello.kuv" "$project/"
(cd "$project" && env -u KUV_BINDING_PATH node - <<'JS'
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const loaded = require('node-gyp-build').resolve(path.dirname(require.resolve('kuv')));
console.log(`package: loaded ${path.relative(process.cwd(), loaded)}`);
const kuv = require('kuv');
const source = path.resolve('hello.kuv');
(async () => {
  for (const [request, extname, marker] of [['toKotlin', 'kt', /\bclass Greeter\b/],
    ['toSwift', 'swift', /\bclass Greeter\b/]]) {
    const options = Buffer.from(JSON.stringify({
      input: { root: process.cwd(), filename: source },
      output: { outDir: path.resolve('out'), extname },
    }));
    const { filename } = JSON.parse(await kuv[request](options));
    const text = fs.readFileSync(path.resolve('out', filename), 'utf8');
    assert.match(text, marker, `${request} wrote\n${text}`);
    console.log(`package: ${request} wrote ${filename} (${text.length} bytes)`);
  }
})().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
JS
) || fail "loading the installed package and compiling the example"
say "passed"
