#!/usr/bin/env bash
# The package's install step. When the add-on that the loader finds (the
# prebuilt one under prebuilds/) loads on this machine, there is nothing to
# do. Otherwise, or with `npm install --build-from-source`, the add-on alone
# is built from source in a scratch folder outside the package, and only the
# add-on (with the pool's library beside it) is kept, in build/Release/ where the loader looks first.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

log() { echo "kuv: $*" >&2; }

if [[ ${npm_config_build_from_source:-} != true ]]; then
  if error=$(env -u KUV_BINDING_PATH node -e 'require(process.argv[1])' "$root" 2>&1); then
    exit 0
  fi
  log "no add-on in the package loads here; building it from source"
  log "(the loader said: $(head -n 1 <<<"$error"))"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kuv-build-XXXXXX")
trap 'rm -rf "$work"' EXIT
KUV_BUILD_DIR=$work "$root/scripts/build.sh" --addon >&2
rm -rf build
mkdir -p build/Release
# Debug information is most of the file and no use to the loader.
strip --strip-unneeded -o build/Release/kuv_binding_node.node "$work/kuv_binding_node.node"
# The pool's library travels beside the add-on, which finds it there first.
cp "$work"/libtbb.so.* build/Release/
env -u KUV_BINDING_PATH node -e 'require(process.argv[1])' "$root"
log "built build/Release/kuv_binding_node.node"
