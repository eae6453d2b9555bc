#!/usr/bin/env bash
# Shared by the scripts that build a library from Debian's own source
# package (sourced, not run). Apt runs with a private source list (a deb-src
# twin of the machine's Debian entries), state and cache under the cache
# folder, so the machine's apt configuration and package lists are never
# touched.
#
#   debian_source_prepare <package> <cache subfolder> [--refresh]
#
# sets `version`, `prefix` (where the build installs, under the subfolder and
# the version) and `work` (the unpacked source in $work/src, the log in
# $build_log); when the build at `prefix` is complete it prints `prefix` and
# ends the script instead.

debian_cache_root=$("$(dirname "${BASH_SOURCE[0]}")/cache_dir.sh")
debian_apt_dir=$debian_cache_root/apt
mkdir -p "$debian_apt_dir/etc/sources.list.d" "$debian_apt_dir/state/lists/partial" \
  "$debian_apt_dir/cache/archives/partial"

debian_apt_opts=(
  -o "Dir::Etc::SourceList=$debian_apt_dir/etc/sources.list"
  -o "Dir::Etc::SourceParts=$debian_apt_dir/etc/sources.list.d"
  -o "Dir::State=$debian_apt_dir/state"
  -o "Dir::Cache=$debian_apt_dir/cache"
  -o "APT::Sandbox::User=root"
  -o "Debug::NoLocking=1"
)

_debian_write_sources() {
  local out=$debian_apt_dir/etc/sources.list.d/debian-src.sources
  : >"$debian_apt_dir/etc/sources.list"
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed -E 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$out"
  elif [[ -f /etc/apt/sources.list ]]; then
    rm -f "$out"
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >"$debian_apt_dir/etc/sources.list"
  else
    echo "$1: no Debian apt source found in /etc/apt" >&2
    return 1
  fi
}

_debian_showsrc_version() {
  apt-cache "${debian_apt_opts[@]}" showsrc "$1" 2>/dev/null |
    awk '/^Version:/ { print $2; exit }'
}

debian_source_version() {
  local package=$1 version=""
  if [[ ${2:-} != --refresh ]]; then
    version=$(_debian_showsrc_version "$package" || true)
  fi
  if [[ -z $version ]]; then
    _debian_write_sources "$package" || return 1
    echo "$package: reading the Debian source index" >&2
    apt-get "${debian_apt_opts[@]}" -qq update >&2
    version=$(_debian_showsrc_version "$package")
  fi
  if [[ -z $version ]]; then
    echo "$package: no source package found" >&2
    return 1
  fi
  echo "$version"
}

# Prints <prefix> and ends the script when the build installed there is
# complete; otherwise takes the build lock of <src_root> (one build at a time:
# the build's configure step and the setup script may both ask for it), held
# until the script ends, and returns.
debian_reuse_or_lock() {
  local src_root=$1 prefix=$2
  if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
  fi
  exec 9>"$src_root/.lock"
  flock 9
  if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
  fi
}

debian_source_unpack() {
  local package=$1 version=$2 work=$3
  mkdir -p "$work/download"
  echo "$package: fetching source package $version" >&2
  (cd "$work/download" && apt-get "${debian_apt_opts[@]}" -qq source --download-only "$package=$version" >&2)
  local dsc
  dsc=$(ls "$work/download"/*.dsc)
  (cd "$work" && dpkg-source --no-check -x "$dsc" src >"$work/build.log" 2>&1)
}

debian_source_prepare() {
  local package=$1 src_root=$debian_cache_root/$2
  mkdir -p "$src_root"
  version=$(debian_source_version "$package" "${3:-}")
  prefix=$src_root/$version/install
  debian_reuse_or_lock "$src_root" "$prefix"
  work=$src_root/$version
  build_log=$work/build.log
  rm -rf "$work"
  debian_source_unpack "$package" "$version" "$work"
}
