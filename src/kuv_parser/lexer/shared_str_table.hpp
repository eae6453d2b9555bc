// Per-lexer tables that make each distinct text once: `SharedStrTable` for
// raw texts (one `SharedStr` per text), and `AtomCache`, which remembers the
// interned form of every identifier and string value already seen so that the
// process-wide interner (and its lock) is consulted once per distinct text.
// Both are open-addressing tables keyed by a view of the stored text, so a
// lookup of a text already present allocates nothing.
#pragma once

#include <bit>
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

inline uint64_t load8(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The first min(8, size) bytes of `text`, zero-extended.
inline uint64_t head_of(std::string_view text) {
  uint64_t head = 0;
  if (text.size() >= 8) {
    static_assert(std::endian::native == std::endian::little, "the head is read little-endian");
    return load8(text.data());
  }
  for (size_t i = 0; i < text.size(); ++i)
    head |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
  return head;
}

// The head of the `len` bytes at `at`, where `avail` bytes may be read: one
// load of the eight bytes at the text when they are there, the ones past it
// masked off.
[[gnu::always_inline]] inline uint64_t head_at(const unsigned char* at, size_t len, size_t avail) {
  static_assert(std::endian::native == std::endian::little, "the head is read little-endian");
  const char* text = reinterpret_cast<const char*>(at);
  if (avail >= 8) [[likely]] {
    uint64_t head = load8(text);
    if (len < 8) head &= (uint64_t{1} << (8 * len)) - 1;
    return head;
  }
  return head_of(std::string_view(text, len));
}

// The hash of a text keyed by its size and head (`head_of(text)`): the bytes
// after the head are mixed in eight at a time, the last eight overlapping the
// ones before, so that there are whole loads and no byte-by-byte remainder.
[[gnu::always_inline]] inline uint64_t hash_head_text(std::string_view text, uint64_t head) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const size_t size = text.size();
  uint64_t h = (head ^ size) * kMul;
  if (size > 8) {
    for (size_t i = 8; i + 8 < size; i += 8) h = (h ^ (h >> 29) ^ load8(text.data() + i)) * kMul;
    h = (h ^ (h >> 29) ^ load8(text.data() + size - 8)) * kMul;
  }
  return h ^ (h >> 32);
}

// For texts of equal size above eight bytes whose heads match: whether the
// bytes after the head match too, compared eight at a time (the last eight
// overlap the ones before), inline and without a call, so that a probe keeps
// its registers.
[[gnu::always_inline]] inline bool same_tail(const char* stored, std::string_view text) {
  const char* b = text.data();
  const size_t size = text.size();
  for (size_t i = 8; i + 8 < size; i += 8) {
    if (load8(stored + i) != load8(b + i)) return false;
  }
  return load8(stored + size - 8) == load8(b + size - 8);
}

// The second number of a text's key beside its head (`head_of`): the length
// in the top byte (a length above 255 kept as 255) and below it, for a text
// of up to `kExactKeyLen` bytes, the bytes after the head, so that head and
// rest tell every such text from every other. A longer text keeps seven
// bytes of its hash `h` there instead, which tells apart most texts that
// share their first fifteen bytes (long names often do) before their bytes
// are compared. Never zero, as a text has at least one byte.
inline constexpr size_t kExactKeyLen = 15;
[[gnu::always_inline]] inline uint64_t key_rest(std::string_view text, uint64_t h) {
  const size_t len = text.size();
  uint64_t rest = uint64_t{len < 255 ? len : 255} << 56;
  if (len > kExactKeyLen) {
    rest |= h & ((uint64_t{1} << 56) - 1);
  } else if (len > 8) {
    // The last eight bytes, shifted down past the ones the head holds.
    rest |= load8(text.data() + len - 8) >> (8 * (16 - len));
  }
  return rest;
}

// Whether `stored`, a text whose key matches that of `text`, a text longer
// than `kExactKeyLen` bytes, is that text.
[[gnu::always_inline]] inline bool same_long_text(std::string_view stored, std::string_view text) {
  return stored.size() == text.size() && same_tail(stored.data(), text);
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
// comparison. What it holds stays valid while the thread's generation of
// interned names does, so one table per thread serves every file the thread
// lexes until then; past `kMaxWords` entries it starts afresh, which bounds
// its memory.
//
// A word is keyed by its head, the first (up to) eight bytes read as one
// little-endian number, and for a longer word also by its rest: its length
// and the bytes after the head (see `LongEntry`). Word bytes are never zero,
// so the head alone tells every word of up to eight bytes from every other:
// those, most words met, live in a table of their own whose 16-byte entries
// are the head and the word packed into one number (`Word::packed`), four to
// a cache line. Longer words live in a table of 32-byte entries. A lookup
// touches one line of a table when nothing collides, and the words of a
// parse spread over half the memory they took in one table of 32-byte
// entries, which matters most when other work between parses has evicted
// the tables from the nearer caches.
//
// In front of each table, a small direct-mapped cache of recent words
// answers the names that recur within a file and across nearby files from
// a few kilobytes that stay in the nearer caches.
class WordTable {
 public:
  static constexpr size_t kMaxWords = size_t{1} << 16;

  // The calling thread's table, emptied first when the thread has moved to
  // another generation of interned names (the names it held may be gone).
  static WordTable& of_this_thread() {
    thread_local WordTable table;
    if (const uint32_t now = kuv_common::interning::thread_generation(); table.generation_ != now)
        [[unlikely]] {
      table.reset();
      table.recent_short_.assign(table.recent_short_.size(), ShortEntry{});
      table.recent_long_.assign(table.recent_long_.size(), LongEntry{});
      table.generation_ = now;
    }
    return table;
  }

  // The first min(8, size) bytes of `text`, zero-extended.
  static uint64_t head_of(std::string_view text) { return lexer::detail::head_of(text); }

  // The word spelled `text`. A text with a zero byte (no word has one) is
  // classified without the table, whose short keys could not tell it apart.
  Word lookup(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) [[unlikely]]
      return Word::classify(text);
    return lookup_head(text, head_of(text));
  }
  // `lookup` with `head_of(text)` already computed, for a text without a
  // zero byte. The probe is inlined into the word reader; only an insertion
  // is a call.
  [[gnu::always_inline]] Word lookup_head(std::string_view text, uint64_t head) {
    if (const uint64_t word = find_head(text, head)) [[likely]]
      return Word::unpack(word);
    return Word::unpack(insert(text, head));
  }
  // The slots of the word tables, recent words apart: for tests of what
  // starting afresh gives back.
  size_t slots_held() const { return short_.capacity() + long_.capacity(); }
  // The entry of the recent words that `text` takes: for tests that make
  // words meet in one entry.
  static size_t recent_index(std::string_view text) {
    const uint64_t h = hash(text, head_of(text));
    return text.size() <= kShortLen ? recent_short_index(h) : recent_long_index(h);
  }
  // The word already in the table, packed (`Word::packed`), or zero: a probe
  // that never inserts, for a reader that leaves a new word to a slower path.
  [[gnu::always_inline]] uint64_t find_head(std::string_view text, uint64_t head) {
    const uint64_t h = hash(text, head);
    if (text.size() <= kShortLen) [[likely]] {
      ShortEntry* recent = &recent_short_[recent_short_index(h)];
      if (recent->head == head) [[likely]]
        return recent->word;
      const size_t mask = short_mask_;
      const ShortEntry* slots = short_.data();
      for (size_t i = h & mask;; i = (i + 1) & mask) {
        const ShortEntry& s = slots[i];
        if (s.head == head) {
          *recent = s;
          return s.word;
        }
        if (s.head == 0) return 0;
      }
    }
    return find_long(text, head, h);
  }

 private:
  // Words of up to this many bytes are keyed by their head alone.
  static constexpr size_t kShortLen = 8;

  // A word of up to eight bytes: its head (zero in a free entry, as a word
  // has at least one byte and none is zero) and the word packed.
  struct alignas(16) ShortEntry {
    uint64_t head = 0;
    uint64_t word = 0;
  };
  static_assert(sizeof(ShortEntry) == 16);

  // A longer word with its text as two numbers: its head, and its rest
  // (`lexer::detail::key_rest`). The two tell every text of up to
  // `kExactKeyLen` bytes from every other; a longer text whose numbers match
  // is compared after them. Aligned to 32 bytes, so that no entry spans two
  // cache lines. Free entries have a `rest` of zero, which no text has. The
  // hash is not kept (a growth, which is rare, hashes the words again).
  struct alignas(32) LongEntry {
    uint64_t head = 0;
    uint64_t rest = 0;
    uint64_t word = 0;

    // For a text longer than `kExactKeyLen` whose numbers match this entry's.
    [[gnu::always_inline]] bool same_long_text(std::string_view text) const {
      return lexer::detail::same_long_text(Word::unpack(word).text(), text);
    }
  };
  static_assert(sizeof(LongEntry) == 32);

  [[gnu::always_inline]] uint64_t find_long(std::string_view text, uint64_t head, uint64_t h) {
    const uint64_t rest = lexer::detail::key_rest(text, h);
    const bool exact = text.size() <= lexer::detail::kExactKeyLen;
    LongEntry* recent = &recent_long_[recent_long_index(h)];
    if (exact && recent->head == head && recent->rest == rest) [[likely]]
      return recent->word;
    const size_t mask = long_mask_;
    const LongEntry* slots = long_.data();
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const LongEntry& s = slots[i];
      if (s.head == head && s.rest == rest && (exact || s.same_long_text(text))) {
        if (exact) *recent = s;
        return s.word;
      }
      if (s.rest == 0) return 0;
    }
  }

  // 1024 entries of short words (16 KiB) and 256 of longer ones (8 KiB).
  static constexpr unsigned kRecentShortBits = 10;
  static constexpr unsigned kRecentLongBits = 8;
  [[gnu::always_inline]] static size_t recent_short_index(uint64_t h) {
    return h >> (64 - kRecentShortBits);
  }
  [[gnu::always_inline]] static size_t recent_long_index(uint64_t h) {
    return h >> (64 - kRecentLongBits);
  }

  WordTable()
      : recent_short_(size_t{1} << kRecentShortBits), recent_long_(size_t{1} << kRecentLongBits) {
    reset();
  }
  // Starting afresh also gives back what the tables grew to: every thread
  // that lexes keeps a table, a bundle lexes on every thread of the pool, and
  // a table grown by one large file would otherwise hold its megabytes for
  // the thread's life while serving small ones.
  void reset() {
    short_ = std::vector<ShortEntry>(kInitialSlots);
    short_mask_ = kInitialSlots - 1;
    short_count_ = 0;
    long_ = std::vector<LongEntry>(kInitialSlots);
    long_mask_ = kInitialSlots - 1;
    long_count_ = 0;
  }

  // Small at first (4 and 8 KiB): a thread of a bundle's pool lexes only its
  // share of the modules, and the tables double as they fill.
  static constexpr size_t kInitialSlots = 256;
  [[gnu::always_inline]] static uint64_t hash(std::string_view text, uint64_t head) {
    return lexer::detail::hash_head_text(text, head);
  }
  // The length of the short word whose head is `head`.
  static size_t short_len(uint64_t head) {
    return static_cast<size_t>(71 - std::countl_zero(head)) / 8;
  }
  [[gnu::noinline]] uint64_t insert(std::string_view text, uint64_t head) {
    if (short_count_ + long_count_ >= kMaxWords) [[unlikely]]
      reset();
    const uint64_t h = hash(text, head);
    const uint64_t word = Word::classify(text).packed();
    if (text.size() <= kShortLen) {
      // Up to three quarters full: a probe of 16-byte entries mostly stays
      // within its line.
      if ((short_count_ + 1) * 4 > short_.size() * 3) grow_short();
      size_t i = h & short_mask_;
      while (short_[i].head != 0) i = (i + 1) & short_mask_;
      short_[i] = ShortEntry{head, word};
      ++short_count_;
      return word;
    }
    if ((long_count_ + 1) * 2 > long_.size()) grow_long();
    size_t i = h & long_mask_;
    while (long_[i].rest != 0) i = (i + 1) & long_mask_;
    long_[i] = LongEntry{head, lexer::detail::key_rest(text, h), word};
    ++long_count_;
    return word;
  }
  // Doubles `slots`, placing each entry in use again where its hash puts it.
  template <typename E, typename Used, typename HashOf>
  static void grow_slots(std::vector<E>& slots, size_t& mask, Used used, HashOf hash_of) {
    std::vector<E> old = std::move(slots);
    slots.assign(old.size() * 2, E{});
    mask = slots.size() - 1;
    for (const E& s : old) {
      if (!used(s)) continue;
      size_t i = hash_of(s) & mask;
      while (used(slots[i])) i = (i + 1) & mask;
      slots[i] = s;
    }
  }
  void grow_short() {
    grow_slots(
        short_, short_mask_, [](const ShortEntry& s) { return s.head != 0; },
        [](const ShortEntry& s) {
          // The text is the head's bytes.
          char text[8];
          std::memcpy(text, &s.head, 8);
          return hash(std::string_view(text, short_len(s.head)), s.head);
        });
  }
  void grow_long() {
    grow_slots(
        long_, long_mask_, [](const LongEntry& s) { return s.rest != 0; },
        [](const LongEntry& s) { return hash(Word::unpack(s.word).text(), s.head); });
  }

  // Recent words, each in the entry its hash picks; an entry only ever
  // holds what a table gave for its text, and a word's class never
  // changes, so entries stay right when the tables grow or start afresh.
  std::vector<ShortEntry> recent_short_;
  std::vector<LongEntry> recent_long_;
  std::vector<ShortEntry> short_;
  std::vector<LongEntry> long_;
  size_t short_mask_ = 0;
  size_t long_mask_ = 0;
  size_t short_count_ = 0;
  size_t long_count_ = 0;
  uint32_t generation_ = 0;
};

// String literals written without escapes, by their source text (quotes
// included): the interned value, so that a literal seen before on this
// thread does not intern again (a token takes its raw text from its own
// source). Entries stay valid while the thread's generation of interned
// names does; past `kMaxEntries` the table starts afresh, which bounds its
// memory.
//
// A literal is keyed like a word, by its head and rest
// (`lexer::detail::key_rest`): a probe compares numbers held in the slot, and
// only a literal of more than `kExactKeyLen` bytes whose key matches reads
// the stored text. No copy of the source text is kept: the head holds the
// opening quote, which the closing one repeats, and the value is the text
// between them.
class StrLitTable {
 public:
  static constexpr size_t kMaxEntries = size_t{1} << 14;

  // The calling thread's table, emptied first when the thread has moved to
  // another generation of interned names.
  static StrLitTable& of_this_thread() {
    thread_local StrLitTable table;
    if (const uint32_t now = kuv_common::interning::thread_generation(); table.generation_ != now)
        [[unlikely]] {
      table.reset(kInitialSlots);
      table.count_ = 0;
      table.generation_ = now;
    }
    return table;
  }

  // The table's slots: for tests of what starting afresh gives back.
  size_t slots_held() const { return slots_.capacity(); }

  // The value of the literal `raw` (at least its two quotes), which is `raw`
  // without its quotes; `head` is `lexer::detail::head_of(raw)`.
  [[gnu::always_inline]] const kuv_common::InternedStr& lookup(std::string_view raw,
                                                               uint64_t head) {
    const uint64_t h = lexer::detail::hash_head_text(raw, head);
    const uint64_t rest = lexer::detail::key_rest(raw, h);
    const bool exact = raw.size() <= lexer::detail::kExactKeyLen;
    const Slot* slots = slots_.data();
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots[i];
      if (s.head == head && s.rest == rest && (exact || s.value.view() == inner(raw)))
        return s.value;
      if (s.rest == 0) return insert(raw, head, h);
    }
  }

 private:
  // Aligned to its size, like the word table's slots.
  struct alignas(32) Slot {
    uint64_t head = 0;
    uint64_t rest = 0;  // 0: free
    kuv_common::InternedStr value;
    uint64_t hash = 0;  // for a growth
  };
  static_assert(sizeof(Slot) == 32);
  static constexpr size_t kInitialSlots = 256;

  static std::string_view inner(std::string_view raw) { return raw.substr(1, raw.size() - 2); }

  StrLitTable() { reset(kInitialSlots); }
  // A fresh vector, not a refill: starting afresh gives back what the table
  // grew to (as the word table does).
  void reset(size_t capacity) {
    slots_ = std::vector<Slot>(capacity);
    mask_ = capacity - 1;
  }
  [[gnu::noinline]] const kuv_common::InternedStr& insert(std::string_view raw, uint64_t head,
                                                          uint64_t h) {
    if (count_ >= kMaxEntries) [[unlikely]] {
      reset(kInitialSlots);
      count_ = 0;
    } else if ((count_ + 1) * 4 > slots_.size() * 3) {
      grow();
    }
    size_t i = h & mask_;
    while (slots_[i].rest != 0) i = (i + 1) & mask_;
    Slot& s = slots_[i];
    s.head = head;
    s.rest = lexer::detail::key_rest(raw, h);
    s.value = kuv_common::InternedStr(inner(raw));
    s.hash = h;
    ++count_;
    return s.value;
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    reset(old.size() * 2);
    for (const Slot& s : old) {
      if (s.rest == 0) continue;
      size_t i = s.hash & mask_;
      while (slots_[i].rest != 0) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace kuv_parser
