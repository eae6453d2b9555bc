#!/usr/bin/env bash
# The project's test command: the release build with its C++ suites and the
# node suites against the built add-on, then the C++ suites again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the suites that run
# parallel work under ThreadSanitizer.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

jobs=${KUV_JOBS:-$(nproc)}
((jobs > 16)) && jobs=16

step() { printf '\n== %s\n' "$*"; }

# The test sources are most of the sanitizer build's compile time, and nearly
# all of it goes to optimizing and instrumenting them: there they compile at
# -O0 (still fully instrumented) while the components keep the build's flags.
# The release build compiles everything with its own flags, so that its suites
# run the inline code of the components as the shipped add-on has it.
step "release build"
"$root/scripts/build.sh" -DKUV_WERROR=ON

step "release C++ tests"
ctest --test-dir build --output-on-failure -j"$jobs"

step "node tests"
node --test tests/node/

# Generated programs run under Node against their Kotlin bundle on the JVM
# (tests/differential/README.md). A fixed set of seeds, without shrinking, so
# that the step stays short (1477 and 5342 read an `export default` binding
# passed on under another name, at load); its tools install into
# tests/differential/.
step "differential check"
node tests/differential/run.js --seeds 0..29,1477,5342 --jobs 2 --shrink 0

step "sanitizer build"
# Light optimization and line tables only: enough for readable sanitizer
# reports, and a third less build time than -O2 with full debug information.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DKUV_SANITIZE=ON -DKUV_WERROR=ON -DKUV_TEST_COMPILE_OPTIONS=-O0 >/dev/null
cmake --build build-asan -j"$jobs"

step "sanitizer C++ tests"
# Sanitized frames are several times larger, and some suites parse input
# nested to the parser's limit on the main thread: give it room (requests
# themselves run on their own large stacks).
ulimit -s 1048576 2>/dev/null || ulimit -s unlimited
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"

# --- ThreadSanitizer: the pool and the bundler's jobs --------------------
# Only the suites that run parallel work: the pool's (kuv_common), the
# bundler's and the bundle requests' (kuv_node_bundler). They link a oneTBB built with the same sanitizer (the packaged
# one hides the hand-offs between jobs inside itself, which the sanitizer
# would report as races), cached by version like the allocator. Same flags
# as the sanitizer build above; the pool runs eight threads whatever the
# machine has, so the jobs really overlap.
step "thread sanitizer build"
tbb_tsan=$("$root/scripts/onetbb_tsan.sh")
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DKUV_SANITIZE_THREAD=ON -DKUV_WERROR=ON -DKUV_TEST_COMPILE_OPTIONS=-O0 \
  -DTBB_DIR="$tbb_tsan/lib/cmake/TBB" >/dev/null
cmake --build build-tsan -j"$jobs" --target kuv_common_tests kuv_bundler_tests \
  kuv_node_bundler_tests

step "thread sanitizer C++ tests"
KUV_THREADS=8 TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1} \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L 'kuv_common|kuv_bundler|kuv_node_bundler'
# --- end of the ThreadSanitizer step -------------------------------------

# ---- package check: kept last and on its own. The package as a user gets
# it: packed with the prebuilt add-on, installed from the tarball, loaded.
step "package: pack, install the tarball in a fresh project, load it"
"$root/scripts/check-package.sh"
