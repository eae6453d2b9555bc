// LruMap: a capacity-bounded cache that drops its least recently used entry
// to make room, behind one mutex, for answers that are costly to compute and
// often asked again from nearby (the resolver's cache of recent resolutions).
// The mutex is held only for one lookup or one put, never while a value is
// computed, so other threads use the cache meanwhile; two threads that miss
// on one key both compute it, and the later put wins.
//
// Recency: a hit makes the entry most recently used, and so does a put,
// whether it adds the key or replaces its value. A put of a new key into a
// full cache first removes the least recently used entry. A cache of
// capacity 0 stores nothing.
//
// for_each visits entries in no stable order as far as callers are
// concerned (recency order shifts with every hit): nothing that shapes
// output may depend on it.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "kuv_common/adaptive_mutex.hpp"

namespace kuv_common {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class LruMap {
 public:
  explicit LruMap(size_t capacity) : capacity_(capacity) {}
  LruMap(const LruMap&) = delete;
  LruMap& operator=(const LruMap&) = delete;

  // A copy of the value under `key`, which becomes most recently used.
  std::optional<V> get(const K& key) {
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it == index_.end()) return std::nullopt;
    order_.splice(order_.begin(), order_, it->second);
    return it->second->second;
  }

  // Stores `value` under `key` as the most recently used entry, replacing a
  // value already there or else evicting the least recently used entry when
  // the cache is full.
  void put(K key, V value) {
    if (capacity_ == 0) return;
    std::lock_guard lock(mutex_);
    auto it = index_.find(key);
    if (it != index_.end()) {
      it->second->second = std::move(value);
      order_.splice(order_.begin(), order_, it->second);
      return;
    }
    if (order_.size() == capacity_) {
      index_.erase(order_.back().first);
      order_.pop_back();
    }
    order_.emplace_front(std::move(key), std::move(value));
    index_.emplace(order_.front().first, order_.begin());
  }

  // The cached value under `key`, or `compute()` (a std::expected of V) run
  // without the lock; a success is put, a failure is returned unchanged and
  // never cached.
  template <class Compute>
  auto get_or_compute(const K& key, Compute&& compute)
      -> std::expected<V, typename std::invoke_result_t<Compute&>::error_type> {
    if (std::optional<V> hit = get(key)) return *std::move(hit);
    auto computed = std::forward<Compute>(compute)();
    if (computed) put(key, *computed);
    return computed;
  }

  // Whether `key` is cached, without touching its recency.
  bool contains(const K& key) const {
    std::lock_guard lock(mutex_);
    return index_.contains(key);
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return order_.size();
  }
  size_t capacity() const { return capacity_; }

  // Calls fn(key, value) for every entry under the lock, in no stable order
  // (see the top of this file); `fn` must not use this map.
  template <class Fn>
  void for_each(Fn&& fn) const {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : order_) fn(key, value);
  }

 private:
  using Entry = std::pair<K, V>;

  const size_t capacity_;
  // Held for one look-up or one put, by every thread that resolves.
  mutable AdaptiveMutex mutex_;
  // Most recently used first; list nodes stay put, so the index holds
  // iterators into it.
  std::list<Entry> order_;
  std::unordered_map<K, typename std::list<Entry>::iterator, Hash, Eq> index_;
};

}  // namespace kuv_common
