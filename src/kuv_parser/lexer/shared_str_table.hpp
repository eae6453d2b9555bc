// Per-lexer tables that make each distinct text once: `SharedStrTable` for
// raw texts (one `SharedStr` per text), and `AtomCache`, which remembers the
// interned form of every identifier and string value already seen so that the
// process-wide interner (and its lock) is consulted once per distinct text.
// Both are open-addressing tables keyed by a view of the stored text, so a
// lookup of a text already present allocates nothing.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "kuv_common/interned_str.hpp"
#include "kuv_common/shared_str.hpp"
#include "kuv_parser/token.hpp"

namespace kuv_parser {

namespace lexer::detail {

inline uint64_t hash_text(std::string_view s) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = s.size() * kMul;
  const char* p = s.data();
  size_t n = s.size();
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  if (n) {
    uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  return h ^ (h >> 32);
}

// `V` must expose `view()` returning a view of bytes that live as long as
// the value (and do not move with it).
template <typename V>
class TextTable {
 public:
  template <typename Make>
  const V& intern(std::string_view text, Make&& make) {
    return intern_hashed(text, hash_text(text), make);
  }
  // `intern` with the text's hash computed by the caller, who must hash every
  // text of this table the same way.
  template <typename Make>
  const V& intern_hashed(std::string_view text, uint64_t h, Make&& make) {
    if (slots_.empty()) grow(64);
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.used) {
        if ((count_ + 1) * 4 > slots_.size() * 3) {
          grow(slots_.size() * 2);
          return intern_hashed(text, h, make);
        }
        s.used = true;
        s.hash = h;
        s.value = make(text);
        ++count_;
        return s.value;
      }
      if (s.hash == h && s.value.view() == text) return s.value;
    }
  }
  size_t size() const { return count_; }

 private:
  struct Slot {
    uint64_t hash = 0;
    bool used = false;
    V value{};
  };
  void grow(size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    size_t mask = capacity - 1;
    for (auto& s : old) {
      if (!s.used) continue;
      size_t i = s.hash & mask;
      while (slots_[i].used) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
  }
  std::vector<Slot> slots_;
  size_t count_ = 0;
};

}  // namespace lexer::detail

class SharedStrTable {
 public:
  kuv_common::SharedStr intern(std::string_view text) {
    return table_.intern(text, [](std::string_view t) { return kuv_common::SharedStr(t); });
  }
  size_t size() const { return table_.size(); }

 private:
  lexer::detail::TextTable<kuv_common::SharedStr> table_;
};

class AtomCache {
 public:
  kuv_common::InternedStr intern(std::string_view text) {
    return table_.intern(text, [](std::string_view t) { return kuv_common::InternedStr(t); });
  }

 private:
  lexer::detail::TextTable<kuv_common::InternedStr> table_;
};

// Word texts with their classification (keyword, literal word or identifier
// with its interned name), so that a word seen before costs one hash and one
// comparison. What it holds never goes stale (interned names live as long as
// the process), so one table per thread serves every file the thread lexes;
// past `kMaxWords` entries it starts afresh, which bounds its memory.
class WordTable {
 public:
  static constexpr size_t kMaxWords = size_t{1} << 16;

  // The calling thread's table.
  static WordTable& of_this_thread() {
    thread_local WordTable table;
    return table;
  }

  // One step of the word hash, byte by byte, so that a reader can hash a
  // word while it scans it.
  static constexpr uint64_t kHashStart = 0xCBF29CE484222325ull;
  static uint64_t hash_step(uint64_t h, unsigned char b) { return (h ^ b) * 0x100000001B3ull; }
  static uint64_t hash_end(uint64_t h) { return h ^ (h >> 29); }
  static uint64_t hash(std::string_view text) {
    uint64_t h = kHashStart;
    for (char c : text) h = hash_step(h, static_cast<unsigned char>(c));
    return hash_end(h);
  }

  // The word is valid until the next lookup.
  const Word& lookup(std::string_view text) { return lookup_hashed(text, hash(text)); }
  // `lookup` with `hash(text)` already computed.
  const Word& lookup_hashed(std::string_view text, uint64_t h) {
    if (table_.size() >= kMaxWords) [[unlikely]]
      table_ = {};
    return table_
        .intern_hashed(text, h, [](std::string_view t) { return Entry{Word::classify(t)}; })
        .word;
  }

 private:
  struct Entry {
    Word word = Word::ident(kuv_common::InternedStr());
    std::string_view view() const { return word.text(); }
  };
  lexer::detail::TextTable<Entry> table_;
};

}  // namespace kuv_parser
