#!/usr/bin/env bash
# Builds oneTBB's task library with ThreadSanitizer from Debian's own source
# package, for the sanitizer step of the test command. The packaged library
# is not instrumented: the hand-off of a job and its result between threads
# happens inside it, out of the sanitizer's sight, and every job would look
# like a race with its caller. The source and the built library stay in the
# cache folder, keyed by the package version.
#
# Prints the install prefix (holding include/ and lib/ with libtbb and its
# CMake package files) on standard output; everything else goes to standard
# error.
#
#   scripts/onetbb_tsan.sh            use the cached build, build it if missing
#   scripts/onetbb_tsan.sh --refresh  re-read the package index first
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/debian_source.sh"
debian_source_prepare onetbb onetbb-tsan "${1:-}"

echo "onetbb: building $version with ThreadSanitizer (log: $build_log)" >&2
jobs=${KUV_BUILD_JOBS:-$(nproc)}
(( jobs > 8 )) && jobs=8
# Only the task library: the pool uses neither the allocator nor the
# topology binding, and the library's own tests are not needed.
if ! (
  cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DTBB_SANITIZE=thread -DTBB_TEST=OFF -DTBB_STRICT=OFF \
    -DTBB_EXAMPLES=OFF -DTBBMALLOC_BUILD=OFF -DTBB_DISABLE_HWLOC_AUTOMATIC_SEARCH=ON
  cmake --build "$work/build" -j"$jobs" --target tbb
  cmake --install "$work/build" --component runtime
  cmake --install "$work/build" --component devel
) >>"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  echo "onetbb: build failed" >&2
  exit 1
fi
touch "$prefix/.complete"
echo "$prefix"
