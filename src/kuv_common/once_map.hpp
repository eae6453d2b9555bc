// OnceMap: get-or-create under one mutex held across the lookup, the
// creation and the insertion, for values that must be made exactly once per
// key however many threads ask together (a module's number and marks: a
// second creation would consume a number and make marks nobody keeps).
// Creation is serialised with every other lookup, so it suits small, quick
// makers; a value that is slow to make belongs elsewhere.
//
// There is no iteration: the map is asked by key only.
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kuv_common {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class OnceMap {
 public:
  OnceMap() = default;
  OnceMap(const OnceMap&) = delete;
  OnceMap& operator=(const OnceMap&) = delete;

  // The value under `key`, made by `make()` and stored under a copy of the
  // key on first use. `make` runs with the map's mutex held, so it must not
  // use this map; if it throws, nothing is stored.
  template <class Make>
  V get_or_create(const K& key, Make&& make) {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) it = map_.emplace(key, std::forward<Make>(make)()).first;
    return it->second;
  }

  std::optional<V> get(const K& key) const {
    std::lock_guard lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return map_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<K, V, Hash, Eq> map_;
};

}  // namespace kuv_common
