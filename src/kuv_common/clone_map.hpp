// CloneMap: the sharded concurrent map as the bundler's shared state uses
// it. Lookups hand back clones (no lock outlives a call), insertions replace
// and hand back the previous value. With a shared flag as the value it is a
// flag map: the scope's records of modules that must be wrapped or that are
// used through `require`, which pool jobs mark while others ask.
//
// Flag rules: marking is idempotent and never unmarks; an id that was never
// marked reads false; entries are never removed. Each id gets one flag
// object, created holding true, so two racing marks of one id agree on it.
//
// Like ShardedMap, for_each runs in no stable order.
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "kuv_common/sharded_map.hpp"

namespace kuv_common {

// A flag shared between whoever holds it; only ever set to true by marking.
using SharedFlag = std::shared_ptr<std::atomic<bool>>;

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class CloneMap {
 public:
  CloneMap() = default;
  explicit CloneMap(size_t shard_count) : map_(shard_count) {}

  std::optional<V> get(const K& key) const { return map_.get(key); }
  bool contains(const K& key) const { return map_.contains(key); }
  // Replaces the value under `key`; returns the previous one, if any.
  std::optional<V> insert(K key, V value) { return map_.insert(std::move(key), std::move(value)); }
  size_t size() const { return map_.size(); }
  template <class Fn>
  void for_each(Fn&& fn) const {
    map_.for_each(std::forward<Fn>(fn));
  }

  // Sets the flag of `key`: the existing flag object is set, or a new one
  // holding true is stored.
  void mark(const K& key) requires std::same_as<V, SharedFlag> {
    SharedFlag flag =
        map_.get_or_insert_with(key, [] { return std::make_shared<std::atomic<bool>>(true); });
    flag->store(true, std::memory_order_release);
  }

  // Whether `key` is marked; false for a key never marked.
  bool is_marked(const K& key) const requires std::same_as<V, SharedFlag> {
    std::optional<SharedFlag> flag = map_.get(key);
    return flag && *flag && (*flag)->load(std::memory_order_acquire);
  }

 private:
  ShardedMap<K, V, Hash, Eq> map_;
};

template <class K, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using FlagMap = CloneMap<K, SharedFlag, Hash, Eq>;

}  // namespace kuv_common
