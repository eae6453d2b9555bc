#!/usr/bin/env bash
# Builds the add-on's private allocator: Debian's own jemalloc source package,
# configured with a symbol prefix and without initial-exec TLS so that it can
# live inside a module that the host loads at run time. The source and the
# built archive stay in a cache folder outside the repository, keyed by the
# package version, so clean builds reuse them.
#
# Prints the install prefix (holding include/ and lib/libjemalloc_pic.a) on
# standard output; everything else goes to standard error.
#
#   scripts/jemalloc.sh            use the cached build, build it if missing
#   scripts/jemalloc.sh --refresh  re-read the package index first
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/debian_source.sh"
log() { echo "jemalloc: $*" >&2; }

debian_source_prepare jemalloc jemalloc "${1:-}"

log "building $version (log: $build_log)"
jobs=$(nproc)
(( jobs > 8 )) && jobs=8
if ! (
  cd "$work/src"
  ./configure --prefix="$prefix" --with-jemalloc-prefix=kuvje_ \
    --disable-initial-exec-tls --disable-cxx --with-pic
  make -j"$jobs" build_lib_static
  make install_include install_lib_static
) >>"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  log "build failed"
  exit 1
fi
touch "$prefix/.complete"
echo "$prefix"
