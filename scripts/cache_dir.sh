#!/usr/bin/env bash
# Prints the cache folder that holds what the build fetches and builds outside
# the repository: $KUV_CACHE_DIR, else $XDG_CACHE_HOME/kuv, else ~/.cache/kuv
# (with the home folder from the user database when HOME is not set).
set -euo pipefail
if [[ -n ${KUV_CACHE_DIR:-} ]]; then
  echo "$KUV_CACHE_DIR"
elif [[ -n ${XDG_CACHE_HOME:-} ]]; then
  echo "$XDG_CACHE_HOME/kuv"
else
  home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
  echo "${home:-/tmp}/.cache/kuv"
fi
