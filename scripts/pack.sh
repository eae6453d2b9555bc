#!/usr/bin/env bash
# Runs before `npm pack` (and `npm publish`): builds the release add-on and
# puts a copy without debug information under prebuilds/<platform>-<arch>/,
# where the package's loader finds it on a user's machine. The build
# folder's settings are kept when it exists (the test command's full build
# serves as it is); a fresh one builds the add-on alone, profile stage
# included.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
build_dir=${KUV_BUILD_DIR:-build}

"$root/scripts/build.sh" --addon -DKUV_PROFILE_GUIDED=ON >&2

tuple=$(node -p 'process.platform + "-" + process.arch')
rm -rf prebuilds
mkdir -p "prebuilds/$tuple"
# Node-API and glibc: one file for every Node.js from 20 on, on glibc systems.
strip --strip-unneeded -o "prebuilds/$tuple/node.napi.glibc.node" "$build_dir/kuv_binding_node.node"
# The pool's library (oneTBB), which Debian ships only shared: the add-on
# finds this copy beside itself first, so it loads where oneTBB is not
# installed.
cp "$build_dir"/libtbb.so.* "prebuilds/$tuple/"
echo "pack: prebuilds/$tuple/node.napi.glibc.node" >&2
