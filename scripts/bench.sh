#!/usr/bin/env bash
# Builds the release benchmarks and runs each one (kuv_bench_*). Arguments go
# to every benchmark, e.g. --benchmark_filter=Repeated.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/build.sh" -DKUV_BUILD_BENCH=ON

shopt -s nullglob
benches=("$root"/build/bench/kuv_bench_*)
if ((${#benches[@]} == 0)); then
  echo "bench: no benchmarks built" >&2
  exit 1
fi
for bench in "${benches[@]}"; do
  [[ -x $bench ]] || continue
  printf '\n== %s\n' "$(basename "$bench")"
  "$bench" "$@"
done

printf '\n== parse from Node\n'
node "$root/bench/corpus.js"
node "$root/bench/node_parse_bench.js"

printf '\n== requests from Node\n'
node "$root/bench/node_request_bench.js"
node "$root/bench/node_bundle_bench.js"
# Last: it exits with 1 when a shape of program grows in cost faster than
# its size.
node "$root/bench/node_scale_bench.js"
