// Insertion-ordered hash set and map: lookups by key in constant time,
// iteration in the order keys were first inserted. They are what output
// order may follow wherever a pass or the bundler collects keys as it meets
// them (node ids handed out in order of first appearance, declarations per
// name, the groups of module ordering).
//
// Order rules: a new key goes to the end; inserting a present key again (a
// map's replaced value included) keeps its place; removing a key keeps the
// order of the others, which each move down one position. Removal is linear
// in the number of keys: these containers are built for adding and looking
// up, with removal as the rare case.
//
// Not synchronized: one owner at a time.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "kuv_common/failure.hpp"

namespace kuv_common {

template <class K, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class OrderedSet {
 public:
  using const_iterator = typename std::vector<K>::const_iterator;

  // Adds `key` at the end unless it is present. Returns the key's position
  // and whether it was new.
  std::pair<size_t, bool> insert(K key) {
    if (std::optional<size_t> pos = index_of(key)) return {*pos, false};
    keys_.push_back(std::move(key));
    index_last();
    return {keys_.size() - 1, true};
  }

  bool contains(const K& key) const { return index_of(key).has_value(); }
  std::optional<size_t> index_of(const K& key) const {
    if (slots_.empty()) {
      for (size_t i = 0; i < keys_.size(); ++i) {
        if (Eq{}(keys_[i], key)) return i;
      }
      return std::nullopt;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t at = home(key);; at = (at + 1) & mask) {
      const uint32_t slot = slots_[at];
      if (slot == 0) return std::nullopt;
      if (Eq{}(keys_[slot - 1], key)) return slot - 1;
    }
  }

  // Removes `key`, keeping the order of the rest. Returns whether it was
  // present.
  bool erase(const K& key) {
    std::optional<size_t> pos = index_of(key);
    if (!pos) return false;
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(*pos));
    // Every later key has moved down one place: the index is made anew.
    std::vector<uint32_t>().swap(slots_);
    if (keys_.size() > kScanned) reindex(keys_.size());
    return true;
  }

  void clear() {
    keys_.clear();
    std::vector<uint32_t>().swap(slots_);
  }

  // Makes room for `count` keys in all, so that adding up to that many
  // grows nothing.
  void reserve(size_t count) {
    keys_.reserve(count);
    if (count > kScanned && count * 2 > slots_.size()) reindex(count);
  }

  const K& operator[](size_t pos) const { return keys_[pos]; }
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  std::span<const K> items() const { return keys_; }
  const_iterator begin() const { return keys_.begin(); }
  const_iterator end() const { return keys_.end(); }

 private:
  // Up to this many keys are found by reading the list: most sets are that
  // small (a module's own entry among a bundle's per-module maps, the names
  // one statement reads), and a hash table for each cost more memory and
  // time than the scan. Larger sets keep an index.
  static constexpr size_t kScanned = 8;

  // The index's first slot to probe for `key`: the hash's high bits after
  // a multiplication, since hashes of numbers and of pointers differ mostly
  // in their low bits.
  size_t home(const K& key) const {
    const uint64_t mixed = static_cast<uint64_t>(Hash{}(key)) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> (64 - std::countr_zero(slots_.size())));
  }

  // Enters the last key into the index, made once the set outgrows a scan,
  // or grown when it would be more than half full.
  void index_last() {
    const size_t count = keys_.size();
    if (slots_.empty() ? count > kScanned : count * 2 > slots_.size()) {
      reindex(count);
    } else if (!slots_.empty()) {
      place(count - 1);
    }
  }

  // Makes the index for the keys there are, at room for twice `count`.
  void reindex(size_t count) {
    KUV_ASSERT(keys_.size() < UINT32_MAX);
    slots_.assign(std::bit_ceil(std::max<size_t>(count * 2, 4 * kScanned)), 0);
    for (size_t pos = 0; pos < keys_.size(); ++pos) place(pos);
  }

  void place(size_t pos) {
    const size_t mask = slots_.size() - 1;
    size_t at = home(keys_[pos]);
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = static_cast<uint32_t>(pos + 1);
  }

  std::vector<K> keys_;
  // Open addressing, probed linearly: each slot holds a key's position + 1,
  // or 0 when free. Empty while the set has at most `kScanned` keys.
  std::vector<uint32_t> slots_;
};

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class OrderedMap {
  // Iteration yields (key, value) pairs of references: the key read-only,
  // the value writable through a non-const map.
  template <bool Const>
  class Iter {
    using Map = std::conditional_t<Const, const OrderedMap, OrderedMap>;
    using Value = std::conditional_t<Const, const V, V>;

   public:
    using value_type = std::pair<const K&, Value&>;
    using reference = value_type;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iter() = default;
    Iter(Map* map, size_t pos) : map_(map), pos_(pos) {}
    reference operator*() const { return {map_->keys_[pos_], map_->values_[pos_]}; }
    Iter& operator++() {
      ++pos_;
      return *this;
    }
    Iter operator++(int) {
      Iter before = *this;
      ++pos_;
      return before;
    }
    bool operator==(const Iter&) const = default;

   private:
    Map* map_ = nullptr;
    size_t pos_ = 0;
  };

 public:
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  // The map that inserting each of `keys`, in order, with the value at the
  // same place in `values` gives. When the keys are distinct the values'
  // own storage is taken over: a map of large values is not built beside
  // the list that made them.
  static OrderedMap zip(std::span<const K> keys, std::vector<V> values) {
    KUV_ASSERT(keys.size() == values.size());
    OrderedMap map;
    for (const K& key : keys) map.keys_.insert(key);
    if (map.keys_.size() == values.size()) {
      map.values_ = std::move(values);
      return map;
    }
    map.keys_.clear();
    for (size_t i = 0; i < keys.size(); ++i) map.insert(keys[i], std::move(values[i]));
    return map;
  }

  // Stores `value` under `key`. A new key goes to the end; a present one
  // keeps its place and its value is replaced. Returns the replaced value.
  std::optional<V> insert(K key, V value) {
    auto [pos, inserted] = keys_.insert(std::move(key));
    if (inserted) {
      values_.push_back(std::move(value));
      return std::nullopt;
    }
    return std::exchange(values_[pos], std::move(value));
  }

  // The value under `key`, storing `make()` at the end first when absent.
  template <class Make>
  V& get_or_insert_with(const K& key, Make&& make) {
    auto [pos, inserted] = keys_.insert(key);
    if (inserted) values_.push_back(std::forward<Make>(make)());
    return values_[pos];
  }
  // The value under `key`, a default-made one appended first when absent.
  V& entry(const K& key) {
    return get_or_insert_with(key, [] { return V{}; });
  }

  V* find(const K& key) {
    std::optional<size_t> pos = keys_.index_of(key);
    return pos ? &values_[*pos] : nullptr;
  }
  const V* find(const K& key) const {
    std::optional<size_t> pos = keys_.index_of(key);
    return pos ? &values_[*pos] : nullptr;
  }
  bool contains(const K& key) const { return keys_.contains(key); }
  std::optional<size_t> index_of(const K& key) const { return keys_.index_of(key); }

  // Removes `key` and returns its value, keeping the order of the rest.
  std::optional<V> erase(const K& key) {
    std::optional<size_t> pos = keys_.index_of(key);
    if (!pos) return std::nullopt;
    keys_.erase(key);
    auto at = values_.begin() + static_cast<std::ptrdiff_t>(*pos);
    V value = std::move(*at);
    values_.erase(at);
    return value;
  }

  void clear() {
    keys_.clear();
    values_.clear();
  }

  void reserve(size_t count) {
    keys_.reserve(count);
    values_.reserve(count);
  }

  const K& key_at(size_t pos) const { return keys_[pos]; }
  V& value_at(size_t pos) { return values_[pos]; }
  const V& value_at(size_t pos) const { return values_[pos]; }
  const OrderedSet<K, Hash, Eq>& keys() const { return keys_; }
  std::span<V> values() { return values_; }
  std::span<const V> values() const { return values_; }
  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, values_.size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, values_.size()}; }

 private:
  OrderedSet<K, Hash, Eq> keys_;
  std::vector<V> values_;
};

}  // namespace kuv_common
