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

refresh=0
if [[ ${1:-} == --refresh ]]; then refresh=1; fi

cache_root=$("$(dirname "${BASH_SOURCE[0]}")/cache_dir.sh")
apt_dir=$cache_root/apt
src_root=$cache_root/jemalloc
mkdir -p "$apt_dir/etc/sources.list.d" "$apt_dir/state/lists/partial" \
  "$apt_dir/cache/archives/partial" "$src_root"

log() { echo "jemalloc: $*" >&2; }

# Private apt options: our own source list, state and cache, so the machine's
# apt configuration and package lists are never touched.
apt_opts=(
  -o "Dir::Etc::SourceList=$apt_dir/etc/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/etc/sources.list.d"
  -o "Dir::State=$apt_dir/state"
  -o "Dir::Cache=$apt_dir/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
)

# A deb-src twin of the machine's own Debian entries.
write_sources() {
  local out=$apt_dir/etc/sources.list.d/debian-src.sources
  : >"$apt_dir/etc/sources.list"
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -E 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$out"
  elif [[ -f /etc/apt/sources.list ]]; then
    rm -f "$out"
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >"$apt_dir/etc/sources.list"
  else
    log "no Debian apt source found in /etc/apt"
    exit 1
  fi
}

source_version() {
  apt-cache "${apt_opts[@]}" showsrc jemalloc 2>/dev/null |
    awk '/^Version:/ { print $2; exit }'
}

version=""
if [[ $refresh == 0 ]]; then
  version=$(source_version || true)
fi
if [[ -z $version ]]; then
  write_sources
  log "reading the Debian source index"
  apt-get "${apt_opts[@]}" -qq update >&2
  version=$(source_version)
fi
if [[ -z $version ]]; then
  log "no jemalloc source package found"
  exit 1
fi

prefix=$src_root/$version/install
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

# One build at a time: the add-on's configure step and the setup script may
# both ask for it.
exec 9>"$src_root/.lock"
flock 9
if [[ -f $prefix/.complete ]]; then
  echo "$prefix"
  exit 0
fi

work=$src_root/$version
build_log=$work/build.log
rm -rf "$work"
mkdir -p "$work/download"
log "fetching source package $version"
(cd "$work/download" && apt-get "${apt_opts[@]}" -qq source --download-only "jemalloc=$version" >&2)
dsc=$(ls "$work/download"/*.dsc)
(cd "$work" && dpkg-source --no-check -x "$dsc" src >"$build_log" 2>&1)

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
