// The identifier words the grammar singles out: the contextual keywords it
// tests for (`type`, `as`, `readonly`, ...) and the words reserved in some
// contexts. Each is interned once when the library is loaded. Interned texts
// are unique, so testing a word against one of them compares two handles, and
// the reserved-word tests find a word's class from its handle through a small
// table instead of comparing its text with lists of words.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "kuv_common/interned_str.hpp"
#include "kuv_parser/token.hpp"

namespace kuv_parser {

namespace known_words_detail {

// Every word a `KnownWord` may name. Order does not matter.
inline constexpr std::string_view kTexts[] = {
    // Reserved in every context.
    "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete", "do",
    "else", "enum", "export", "extends", "false", "finally", "for", "function", "if", "import",
    "in", "instanceof", "new", "null", "return", "super", "switch", "this", "throw", "true", "try",
    "typeof", "var", "void", "while", "with",
    // Reserved in strict code.
    "implements", "interface", "package", "private", "protected", "public",
    // Reserved depending on the context.
    "let", "yield", "await",
    // Contextual keywords and names with a meaning somewhere.
    "abstract", "accessor", "arguments", "as", "assert", "asserts", "async", "constructor",
    "declare", "eval", "from", "get", "global", "infer", "is", "keyof", "meta", "module",
    "namespace", "of", "out", "override", "readonly", "require", "satisfies", "set", "static",
    "target", "type", "unique",
    // The keyword types.
    "any", "bigint", "boolean", "intrinsic", "never", "number", "object", "string", "symbol",
    "undefined", "unknown"};

inline constexpr size_t kCount = std::size(kTexts);
static_assert(kCount <= 256, "known words are numbered by one byte");

// Ranges of `kTexts` by reserved-word class.
inline constexpr size_t kAlwaysEnd = 36;
inline constexpr size_t kStrictEnd = 42;
static_assert(kTexts[kAlwaysEnd - 1] == "with" && kTexts[kStrictEnd - 1] == "public");
// The keyword types close the list.
inline constexpr size_t kTypesBegin = kCount - 11;
static_assert(kTexts[kTypesBegin] == "any" && kTexts[kCount - 1] == "unknown");

// The interned texts, by index into `kTexts`. Filled when the library is
// loaded (before any parse can run).
extern const std::array<InternedStr, kCount> kSyms;

// Handle -> reserved-word class, by open addressing on the handle itself;
// only reserved words are entered. Slots come from the entry's address, not
// from the hash stored in the entry: the lexer hands out names without
// reading their entries, so reading one here would be a cache miss for
// nearly every name the grammar checks.
struct ReservedSlot {
  const InternedStr::Entry* entry;
  uint8_t word_class;
};
inline constexpr size_t kReservedSlots = 256;
extern const std::array<ReservedSlot, kReservedSlots> kReserved;

// A multiplicative mix of an entry's address: its top 8 bits pick the first
// slot to probe, the 9 bits below them a bit of `kReservedFilter`.
inline uint64_t reserved_mix(const InternedStr::Entry* entry) {
  return reinterpret_cast<uintptr_t>(entry) * 0x9E3779B97F4A7C15ull;
}
inline size_t reserved_slot_of(uint64_t mix) {
  static_assert(kReservedSlots == 256);
  return static_cast<size_t>(mix >> 56);
}
inline size_t reserved_filter_bit_of(uint64_t mix) { return static_cast<size_t>(mix >> 47) & 511; }

// One bit per filter position that some reserved word's mix selects: a clear
// bit answers "not reserved" for most names from one cache line that stays
// hot, where probing the slot table would touch a line of its four kilobytes
// per name.
struct alignas(64) ReservedFilter {
  std::array<uint64_t, 8> bits;
};
extern const ReservedFilter kReservedFilter;

// Handle -> keyword type, by a table of its own in which each of the eleven
// words has a slot to itself: the multiplier that spreads their handles is
// chosen when the library is loaded, so a lookup reads one slot and compares
// once. Should no multiplier part them (`exact` is false), a lookup that
// misses its slot scans the words instead. A slot holds the word's index into
// `kTexts`; an empty slot has no entry.
inline constexpr size_t kTypeSlotBits = 6;
inline constexpr size_t kTypeSlots = size_t{1} << kTypeSlotBits;
struct TypeSlots {
  uint64_t multiplier;
  bool exact;
  std::array<const InternedStr::Entry*, kTypeSlots> entries;
  std::array<uint8_t, kTypeSlots> index;

  size_t slot_of(const InternedStr::Entry* entry) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(entry) * multiplier) >>
                               (64 - kTypeSlotBits));
  }
};
extern const TypeSlots kTypeWords;
int scan_type_words(const InternedStr::Entry* entry);

}  // namespace known_words_detail

// One of the known words, chosen by its text where the grammar names it:
// `KnownWord("type")` is checked and numbered at compile time, so a literal
// that is not a known word does not compile.
class KnownWord {
 public:
  template <size_t N>
  consteval KnownWord(const char (&text)[N]) : index_(index_of(std::string_view(text, N - 1))) {}

  std::string_view text() const { return known_words_detail::kTexts[index_]; }
  const InternedStr& sym() const { return known_words_detail::kSyms[index_]; }
  constexpr size_t index() const { return index_; }
  // Whether `sym` is this word's text.
  bool is(const InternedStr& sym) const { return sym == this->sym(); }
  // Whether `word` is an identifier word (not a keyword) with this text.
  bool is_ident(const Word& word) const { return word.is_ident() && is(word.cow()); }
  bool operator==(const KnownWord&) const = default;

 private:
  static consteval uint8_t index_of(std::string_view text) {
    for (size_t i = 0; i < known_words_detail::kCount; ++i) {
      if (known_words_detail::kTexts[i] == text) return static_cast<uint8_t>(i);
    }
    throw "not a known word";  // not a constant expression: the literal does not compile
  }
  uint8_t index_;
};

// The reserved-word class of a text: which contexts reserve it.
enum class ReservedClass : uint8_t { None, Always, Strict, Let, Yield, Await };

inline ReservedClass reserved_class(const InternedStr& sym) {
  using namespace known_words_detail;
  const InternedStr::Entry* entry = sym.entry();
  const uint64_t mix = reserved_mix(entry);
  const size_t bit = reserved_filter_bit_of(mix);
  if (((kReservedFilter.bits[bit / 64] >> (bit % 64)) & 1) == 0) return ReservedClass::None;
  for (size_t i = reserved_slot_of(mix);; i = (i + 1) % kReserved.size()) {
    const known_words_detail::ReservedSlot& slot = kReserved[i];
    if (slot.entry == entry) return static_cast<ReservedClass>(slot.word_class);
    if (slot.entry == nullptr) return ReservedClass::None;
  }
}

// The keyword type `sym` names (`any`, `string`, ...), by its index into the
// known words, or -1 if it names none.
inline int keyword_type_index(const InternedStr& sym) {
  using namespace known_words_detail;
  const InternedStr::Entry* entry = sym.entry();
  const size_t slot = kTypeWords.slot_of(entry);
  if (kTypeWords.entries[slot] == entry) return kTypeWords.index[slot];
  if (kTypeWords.exact) [[likely]]
    return -1;
  return scan_type_words(entry);
}

}  // namespace kuv_parser
