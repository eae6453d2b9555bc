// A concurrent hash map split into shards, each behind its own reader-writer
// lock, for state that many pool jobs read and some write at once (the
// bundler's module store, the merge context's context map, the resolver's
// package caches). An operation locks the one shard its key hashes to:
// lookups share it, insertions take it exclusively. Lookups hand back a copy
// of the value, so no lock is held once a call returns and a value that a
// later insertion replaces stays valid in the caller's hands; values meant to
// be passed around this way should be cheap to copy (reference-counted parts).
//
// Iteration (for_each) visits entries in no stable order: it follows shard
// and bucket layout, which depends on hashing and on the history of the map.
// Nothing that shapes output may depend on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace kuv_common {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class ShardedMap {
 public:
  // Enough shards that eight threads rarely meet on one; more only costs
  // memory and a longer for_each.
  static constexpr size_t kDefaultShards = 64;

  ShardedMap() : ShardedMap(kDefaultShards) {}
  // `shard_count` is rounded up to a power of two (at least one).
  explicit ShardedMap(size_t shard_count) {
    size_t count = 1;
    while (count < shard_count) count <<= 1;
    shards_ = std::make_unique<Shard[]>(count);
    mask_ = count - 1;
  }
  ShardedMap(const ShardedMap&) = delete;
  ShardedMap& operator=(const ShardedMap&) = delete;

  // A copy of the value stored under `key`, taken under the shard's shared
  // lock; absent when none is stored.
  std::optional<V> get(const K& key) const {
    const Shard& shard = shard_for(key);
    std::shared_lock lock(shard.mutex);
    auto it = shard.map.find(key);
    if (it == shard.map.end()) return std::nullopt;
    return it->second;
  }

  bool contains(const K& key) const {
    const Shard& shard = shard_for(key);
    std::shared_lock lock(shard.mutex);
    return shard.map.contains(key);
  }

  // Stores `value` under `key`, replacing a value already stored there, and
  // returns the replaced value (absent when the key was new). The replaced
  // value is released by the caller, outside the lock.
  std::optional<V> insert(K key, V value) {
    Shard& shard = shard_for(key);
    std::unique_lock lock(shard.mutex);
    // try_emplace leaves `value` untouched when the key is present.
    auto [it, inserted] = shard.map.try_emplace(std::move(key), std::move(value));
    if (inserted) return std::nullopt;
    return std::exchange(it->second, std::move(value));
  }

  // A copy of the value under `key`, storing `make()` first when there is
  // none. Two racing calls for one new key store one value, and both get it.
  // `make` runs under the shard's exclusive lock: it must be quick and must
  // not use this map.
  template <class Make>
  V get_or_insert_with(const K& key, Make&& make) {
    if (std::optional<V> found = get(key)) return *std::move(found);
    Shard& shard = shard_for(key);
    std::unique_lock lock(shard.mutex);
    auto it = shard.map.find(key);
    if (it == shard.map.end()) it = shard.map.emplace(key, std::forward<Make>(make)()).first;
    return it->second;
  }

  // The number of entries. Shards are counted one after the other, so under
  // concurrent insertion the figure is only a bound between two moments.
  size_t size() const {
    size_t total = 0;
    for (size_t i = 0; i <= mask_; ++i) {
      std::shared_lock lock(shards_[i].mutex);
      total += shards_[i].map.size();
    }
    return total;
  }

  // Calls fn(key, value) for every entry, in no stable order (see the top of
  // this file), holding one shard's shared lock at a time: `fn` must not
  // write to this map.
  template <class Fn>
  void for_each(Fn&& fn) const {
    for (size_t i = 0; i <= mask_; ++i) {
      std::shared_lock lock(shards_[i].mutex);
      for (const auto& [key, value] : shards_[i].map) fn(key, value);
    }
  }

 private:
  // One cache line at least per shard, so that locking one shard does not
  // disturb the cores working on its neighbours.
  struct alignas(64) Shard {
    mutable std::shared_mutex mutex;
    std::unordered_map<K, V, Hash, Eq> map;
  };

  Shard& shard_for(const K& key) const {
    // Many hashes (integers, ids) are the identity; mixing spreads
    // consecutive keys over the shards, and taking high bits keeps the shard
    // choice apart from the bucket choice of the shard's own map.
    uint64_t h = static_cast<uint64_t>(Hash{}(key));
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ull;
    return shards_[(h >> 32) & mask_];
  }

  std::unique_ptr<Shard[]> shards_;
  size_t mask_ = 0;
};

}  // namespace kuv_common
