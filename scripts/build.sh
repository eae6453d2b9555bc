#!/usr/bin/env bash
# Builds the release configuration in build/: the add-on
# (build/kuv_binding_node.node, copied to build/Release/ where the package's
# loader looks), the test suites and the benchmarks.
#
#   scripts/build.sh [cmake args...]          everything (the test command's build)
#   scripts/build.sh --addon [cmake args...]  the add-on target alone
#
# With --addon, a build folder that is not configured yet is configured
# without tests, benchmarks and the profile-guided stage, and only the
# Debian packages the add-on needs are required; a folder configured before
# keeps its settings. Without it, tests, benchmarks and the profile stage are
# switched on. Extra arguments go to CMake's configure step and win.
#
# KUV_BUILD_DIR names another build folder; KUV_JOBS sets the number of
# parallel jobs (default: the processors this process may use, at most 16).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

addon_only=0
if [[ ${1:-} == --addon ]]; then
  addon_only=1
  shift
fi
build_dir=${KUV_BUILD_DIR:-build}

jobs=${KUV_JOBS:-$(nproc)}
((jobs > 16)) && jobs=16

if ((addon_only)); then
  "$root/scripts/setup.sh" --addon
  defaults=()
  if [[ ! -f $build_dir/CMakeCache.txt ]]; then
    defaults=(-DKUV_BUILD_TESTS=OFF -DKUV_BUILD_BENCH=OFF -DKUV_PROFILE_GUIDED=OFF)
  fi
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${defaults[@]}" "$@" >/dev/null
  cmake --build "$build_dir" -j"$jobs" --target kuv_binding_node
else
  "$root/scripts/setup.sh"
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKUV_BUILD_TESTS=ON -DKUV_BUILD_BENCH=ON -DKUV_PROFILE_GUIDED=ON "$@" >/dev/null
  cmake --build "$build_dir" -j"$jobs"
fi
