#!/usr/bin/env bash
# Installs what the build needs from Debian's packages and prepares the
# add-on's allocator. Safe to run again: when everything is present it only
# checks, and takes well under a second.
#
#   scripts/setup.sh          everything: the add-on, the test suites, benchmarks
#   scripts/setup.sh --addon  only what building the add-on needs
set -euo pipefail

addon_only=0
if [[ ${1:-} == --addon ]]; then addon_only=1; fi

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  cmake ninja-build g++ make python3
  libboost-dev libboost-context-dev libicu-dev
  # The process-wide work-stealing pool.
  libtbb-dev
  # Fetching and unpacking the allocator's source package.
  dpkg-dev bzip2 xz-utils
)
if ((!addon_only)); then packages+=(libgtest-dev libgmock-dev libbenchmark-dev); fi

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  if [[ $status != "install ok installed" ]]; then missing+=("$pkg"); fi
done
# Node itself: any installed node will do (the machine may bring a newer one
# than Debian's), so only a missing one is installed.
if ! command -v node >/dev/null; then missing+=(nodejs); fi
if ! command -v npm >/dev/null; then missing+=(npm); fi

if ((${#missing[@]})); then
  if [[ $(id -u) != 0 ]]; then
    echo "setup: missing Debian packages: ${missing[*]}" >&2
    echo "setup: install them as root, then run this again:" >&2
    echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# Node-API headers: the host's own (/usr/include/node) when it ships them,
# otherwise the headers-only npm package, kept in the cache folder.
cache_root=$("$root/scripts/cache_dir.sh")
if [[ ! -f /usr/include/node/node_api.h ]]; then
  headers=$cache_root/node-api-headers
  if [[ ! -f $headers/node_modules/node-api-headers/include/node_api.h ]]; then
    echo "setup: fetching Node-API headers" >&2
    mkdir -p "$headers"
    npm install --prefix "$headers" --no-save --no-audit --no-fund node-api-headers >&2
  fi
fi

"$root/scripts/jemalloc.sh" >/dev/null

# The loader and the node suites' development dependencies (pinned by
# package-lock.json). The package's own install script is not run: it builds
# the add-on, which runs this script. A copy installed as another package's
# dependency gets the loader from its installer and needs none of the rest.
if [[ $root != */node_modules/* && ( ! -f $root/node_modules/source-map/package.json ||
      ! -f $root/node_modules/node-gyp-build/package.json ) ]]; then
  echo "setup: installing the package's npm dependencies" >&2
  (cd "$root" && npm ci --ignore-scripts --no-audit --no-fund >&2)
fi
