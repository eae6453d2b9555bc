// Lookups in the sharded concurrent map, the module store's shape: module
// ids as keys, lookups that copy the value out. Run at 1 and 8 threads; the
// one-shard variant puts every lookup behind a single reader-writer lock and
// shows what the sharding saves when threads read together.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "kuv_common/sharded_map.hpp"

namespace {

using kuv_common::ShardedMap;

constexpr uint32_t kModules = 4096;
constexpr uint32_t kLookups = 1024;

// A value as cheap to copy as a module record is meant to be: a few words
// and one reference count.
struct Record {
  uint32_t id = 0;
  uint64_t flags = 0;
  std::shared_ptr<const int> shared;
};

Record make_value(uint32_t id, Record*) {
  return Record{id, id, std::make_shared<const int>(int(id))};
}
uint64_t make_value(uint32_t id, uint64_t*) { return id; }

// The two maps of one value type, filled once for all runs.
template <class V>
ShardedMap<uint32_t, V>& filled_map(size_t shards) {
  static ShardedMap<uint32_t, V> one(1);
  static ShardedMap<uint32_t, V> many(ShardedMap<uint32_t, V>::kDefaultShards);
  static bool filled = [] {
    for (uint32_t id = 0; id < kModules; ++id) {
      one.insert(id, make_value(id, static_cast<V*>(nullptr)));
      many.insert(id, make_value(id, static_cast<V*>(nullptr)));
    }
    return true;
  }();
  benchmark::DoNotOptimize(filled);
  return shards == 1 ? one : many;
}

template <class V>
void BM_ShardedMapGet(benchmark::State& state) {
  ShardedMap<uint32_t, V>& map = filled_map<V>(static_cast<size_t>(state.range(0)));
  // Each thread walks the ids with its own stride and start.
  uint32_t id = static_cast<uint32_t>(state.thread_index()) * 977u;
  const uint32_t stride = 2u * static_cast<uint32_t>(state.thread_index()) + 7u;
  for (auto _ : state) {
    for (uint32_t i = 0; i < kLookups; ++i) {
      id = (id + stride) % kModules;
      benchmark::DoNotOptimize(map.get(id));
    }
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
// Records copied out, as the module store hands out modules; and plain
// numbers, which leave only the lock's own cost.
BENCHMARK(BM_ShardedMapGet<Record>)
    ->ArgName("shards")
    ->Arg(ShardedMap<uint32_t, Record>::kDefaultShards)
    ->Arg(1)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();
BENCHMARK(BM_ShardedMapGet<uint64_t>)
    ->ArgName("shards")
    ->Arg(ShardedMap<uint32_t, uint64_t>::kDefaultShards)
    ->Arg(1)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

}  // namespace
