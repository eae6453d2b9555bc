#include "kuv_transforms/source_words.hpp"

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

constexpr uint32_t kAll = (1u << std::size(kWords)) - 1;

// For each byte, the words that start with it (bits indexing kWords), so
// the scan compares only where a word can begin.
constexpr std::array<uint32_t, 256> kStarts = [] {
  std::array<uint32_t, 256> starts{};
  for (size_t i = 0; i < std::size(kWords); ++i) {
    starts[static_cast<unsigned char>(kWords[i].text[0])] |= 1u << i;
  }
  return starts;
}();

// An escape after a backslash that may spell a character of a name: a
// Unicode or hex escape, or an octal one.
bool escapes_a_character(char c) { return c == 'u' || c == 'x' || (c >= '0' && c <= '7'); }

// The bits of kWords held by `text`, or kAll when an escape may hide one.
uint32_t scan(std::string_view text) {
  uint32_t found = 0;
  const char* p = text.data();
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const auto byte = static_cast<unsigned char>(p[i]);
    if (byte == '\\') {
      if (i + 1 < n && escapes_a_character(p[i + 1])) return kAll;
      continue;
    }
    uint32_t candidates = kStarts[byte] & ~found;
    while (candidates != 0) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(candidates));
      candidates &= candidates - 1;
      const std::string_view word = kWords[k].text;
      if (n - i >= word.size() && std::memcmp(p + i, word.data(), word.size()) == 0) {
        found |= 1u << k;
      }
    }
    if (found == kAll) break;
  }
  return found;
}

}  // namespace

SourceWords SourceWords::of(std::string_view source,
                            const std::vector<kuv_common::InternedStr>& names) {
  uint32_t found = scan(source);
  for (const kuv_common::InternedStr& name : names) found |= scan(name.view());
  SourceWords words;
  words.known_ = true;
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if ((found & (1u << i)) != 0) words.held_ |= 1u << static_cast<unsigned>(kWords[i].word);
  }
  return words;
}

}  // namespace kuv_transforms
