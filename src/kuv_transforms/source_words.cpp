#include "kuv_transforms/source_words.hpp"

#include <string.h>

#include <algorithm>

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

// An escape after a backslash that may spell a character of a name: a
// Unicode or hex escape, or an octal one.
bool escapes_a_character(char c) { return c == 'u' || c == 'x' || (c >= '0' && c <= '7'); }

bool has_character_escape(std::string_view text) {
  for (size_t i = text.find('\\'); i != std::string_view::npos; i = text.find('\\', i + 1)) {
    if (i + 1 < text.size() && escapes_a_character(text[i + 1])) return true;
  }
  return false;
}

// The bits of kWords among `wanted` held by `text`, or every wanted bit
// when an escape may hide one. Each word is searched for on its own: the
// library's search skips ahead by most of a word's length at each step,
// where one pass comparing at every byte that could start a word stops at
// every common letter.
uint32_t scan(std::string_view text, uint32_t wanted) {
  if (has_character_escape(text)) return wanted;
  uint32_t found = 0;
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if ((wanted & (1u << i)) == 0) continue;
    const std::string_view word = kWords[i].text;
    if (::memmem(text.data(), text.size(), word.data(), word.size()) != nullptr) found |= 1u << i;
  }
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
