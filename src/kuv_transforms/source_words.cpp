#include "kuv_transforms/source_words.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace kuv_transforms {
namespace {

struct Entry {
  std::string_view text;
  SourceWord word;
};

constexpr Entry kWords[] = {
    {"~", SourceWord::Tilde},
    {"switch", SourceWord::Switch},
    {"catch", SourceWord::Catch},
    {"enum", SourceWord::Enum},
    {"$watch", SourceWord::Watch},
    {"KUVCo", SourceWord::ComponentBase},
    {"Date", SourceWord::Date},
    {"Boolean", SourceWord::Boolean},
    {"Number", SourceWord::Number},
    {"Error", SourceWord::Error},
    {"Set", SourceWord::Set},
};

// Every word (but a one-byte one) and every escape that may spell a
// character of a name (a backslash before `u`, `x` or an octal digit) starts
// with a pair of bytes of this set: one pass over the text tests each pair
// against it, and compares words only at the rare pairs it holds. A
// one-byte word stands for every pair it starts.
constexpr size_t kPairs = size_t{1} << 16;
constexpr unsigned pair(unsigned char first, unsigned char second) {
  return first | (unsigned{second} << 8);
}
constexpr std::array<uint64_t, kPairs / 64> kStarts = [] {
  std::array<uint64_t, kPairs / 64> bits{};
  const auto add = [&bits](unsigned p) { bits[p >> 6] |= uint64_t{1} << (p & 63); };
  for (const Entry& e : kWords) {
    const auto first = static_cast<unsigned char>(e.text[0]);
    if (e.text.size() == 1) {
      for (unsigned second = 0; second < 256; ++second) {
        add(pair(first, static_cast<unsigned char>(second)));
      }
    } else {
      add(pair(first, static_cast<unsigned char>(e.text[1])));
    }
  }
  for (const char escape : std::string_view("ux01234567")) {
    add(pair('\\', static_cast<unsigned char>(escape)));
  }
  return bits;
}();

// The bits of kWords among `wanted` held by `text`, or every wanted bit
// when an escape may hide one.
uint32_t scan(std::string_view text, uint32_t wanted) {
  const char* p = text.data();
  const size_t n = text.size();
  uint32_t found = 0;
  const auto check = [&](size_t i) {
    for (size_t k = 0; k < std::size(kWords); ++k) {
      const uint32_t bit = 1u << k;
      const std::string_view word = kWords[k].text;
      if ((wanted & ~found & bit) != 0 && p[i] == word[0] && n - i >= word.size() &&
          std::memcmp(p + i, word.data(), word.size()) == 0) {
        found |= bit;
      }
    }
  };
  for (size_t i = 0; i + 1 < n; ++i) {
    const unsigned at = pair(static_cast<unsigned char>(p[i]), static_cast<unsigned char>(p[i + 1]));
    if (((kStarts[at >> 6] >> (at & 63)) & 1) == 0) continue;
    // Of the pairs that start with a backslash, the set holds escapes only.
    if (p[i] == '\\') return wanted;
    check(i);
    if (found == wanted) return found;
  }
  // The last byte starts no pair: only a one-byte word can stand there.
  if (n > 0) check(n - 1);
  return found;
}

}  // namespace

SourceWords SourceWords::of(std::string_view source,
                            const std::vector<kuv_common::InternedStr>& names,
                            std::span<const SourceWord> wanted) {
  uint32_t want = 0;
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if (wanted.empty() || std::ranges::find(wanted, kWords[i].word) != wanted.end()) {
      want |= 1u << i;
    }
  }
  uint32_t found = scan(source, want);
  for (const kuv_common::InternedStr& name : names) found |= scan(name.view(), want);
  // A word not looked for may be there.
  found |= ~want;
  SourceWords words;
  words.known_ = true;
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if ((found & (1u << i)) != 0) words.held_ |= 1u << static_cast<unsigned>(kWords[i].word);
  }
  return words;
}

}  // namespace kuv_transforms
