// Flat tables keyed by hashing: `SlotIndex`, an open-addressing index into
// a list kept elsewhere, and `KeySet`, a set of binding keys built on it. The
// passes that fill a set of names from one walk over a module and then only
// ask it use these instead of a node-based hash set, which allocates per
// name and frees node by node.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "kuv_ast/ident_key.hpp"

namespace kuv_utils {

// The hash a binding key is placed by. Interned texts are equal exactly
// when their entries are the same, so the entry's address stands for the
// text: hashing it reads nothing from the entry, which a walk over a large
// module rarely has in cache. Indexes only find slots by it; nothing is
// ordered by this hash.
inline uint64_t name_hash(kuv_common::InternedStr name) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name.entry()));
}
inline uint64_t key_hash(const kuv_ast::IdentKey& key) {
  return name_hash(key.sym) ^ (static_cast<uint64_t>(key.ctxt.value) * 0xC2B2AE3D27D4EB4Full);
}

// An open-addressing index from hashed entries to their positions in a
// table kept elsewhere: each slot holds a position and the hash bits that
// placed it, so a probe compares entries only on a matching hash. Clearing
// keeps the slots, so an index filled again to about the same size never
// grows nor allocates.
class SlotIndex {
 public:
  // The position stored for the entry hashed `hash` for which `same(pos)`
  // holds; else `next` is stored for it and handed back with true.
  template <class Same>
  std::pair<uint32_t, bool> find_or_insert(uint64_t hash, uint32_t next, Same&& same) {
    if ((size_ + 1) * 2 > slots_.size()) grow();
    const uint32_t tag = mix(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.pos == kEmpty) {
        slot = Slot{tag, next};
        ++size_;
        return {next, true};
      }
      if (slot.tag == tag && same(slot.pos)) return {slot.pos, false};
    }
  }
  // The position stored for the entry, if any.
  template <class Same>
  std::optional<uint32_t> find(uint64_t hash, Same&& same) const {
    if (size_ == 0) return std::nullopt;
    const uint32_t tag = mix(hash);
    const size_t mask = slots_.size() - 1;
    for (size_t i = tag & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.pos == kEmpty) return std::nullopt;
      if (slot.tag == tag && same(slot.pos)) return slot.pos;
    }
  }
  void clear() {
    if (size_ == 0) return;
    std::fill(slots_.begin(), slots_.end(), Slot{});
    size_ = 0;
  }
  size_t size() const { return size_; }
  // Room for `count` entries without growing.
  void reserve(size_t count) {
    while ((count + 1) * 2 > slots_.size()) grow();
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  struct Slot {
    uint32_t tag = 0;
    uint32_t pos = kEmpty;
  };
  // The high half of a multiplicative spread: every input bit reaches the
  // bits that pick a slot.
  static uint32_t mix(uint64_t hash) {
    return static_cast<uint32_t>((hash * 0x9E3779B97F4A7C15ull) >> 32);
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max<size_t>(64, old.size() * 2), Slot{});
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.pos == kEmpty) continue;
      size_t i = slot.tag & mask;
      while (slots_[i].pos != kEmpty) i = (i + 1) & mask;
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t size_ = 0;
};

// A set of binding keys in one flat list behind an open-addressing index:
// filled once per shake from a walk over the whole module and then only
// asked, it makes no allocation per key, and goes with two frees.
class KeySet {
 public:
  void reserve(size_t count) {
    keys_.reserve(count);
    index_.reserve(count);
  }
  // Adds `key`; true when it was not there yet.
  bool insert(const kuv_ast::IdentKey& key) {
    const bool added =
        index_.find_or_insert(key_hash(key), static_cast<uint32_t>(keys_.size()),
                              [&](uint32_t at) { return keys_[at] == key; })
            .second;
    if (added) keys_.push_back(key);
    return added;
  }
  bool contains(const kuv_ast::IdentKey& key) const {
    return index_.find(key_hash(key), [&](uint32_t at) { return keys_[at] == key; }).has_value();
  }
  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // The keys in the order they were first inserted.
  auto begin() const { return keys_.begin(); }
  auto end() const { return keys_.end(); }

 private:
  std::vector<kuv_ast::IdentKey> keys_;
  SlotIndex index_;
};

}  // namespace kuv_utils
