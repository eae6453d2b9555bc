// The reserved-word tests of the parse context over texts (the test over
// word tokens lives with the token types).
#include "kuv_parser/context.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace kuv_parser {

namespace {

// Reserved in strict code only, as identifier words.
constexpr std::array<std::string_view, 6> kStrictReserved = {
    "implements", "interface", "package", "private", "protected", "public",
};

// Reserved whatever the context (sorted for binary search).
constexpr std::array<std::string_view, 36> kAlwaysReserved = {
    "break",  "case",     "catch",  "class",  "const",  "continue",   "debugger", "default",
    "delete", "do",       "else",   "enum",   "export", "extends",    "false",    "finally",
    "for",    "function", "if",     "import", "in",     "instanceof", "new",      "null",
    "return", "super",    "switch", "this",   "throw",  "true",       "try",      "typeof",
    "var",    "void",     "while",  "with",
};

static_assert(std::is_sorted(kAlwaysReserved.begin(), kAlwaysReserved.end()));

// For each lowercase first letter, the lengths (as bits) of the words of
// either list and of `let`, `yield` and `await` that start with it: most
// identifiers are refused by one lookup, before any text is compared.
constexpr std::array<uint16_t, 26> kReservedLengths = [] {
  std::array<uint16_t, 26> lengths{};
  auto add = [&](std::string_view w) { lengths[w[0] - 'a'] |= uint16_t(1u << w.size()); };
  for (std::string_view w : kAlwaysReserved) add(w);
  for (std::string_view w : kStrictReserved) add(w);
  for (std::string_view w : {"let", "yield", "await"}) add(w);
  return lengths;
}();

bool may_be_reserved(std::string_view text) {
  if (text.size() < 2 || text.size() > 15) return false;
  const unsigned first = static_cast<unsigned char>(text[0]) - 'a';
  return first < 26 && (kReservedLengths[first] >> text.size()) & 1u;
}

bool is_always_reserved(std::string_view text) {
  size_t lo = 0, hi = kAlwaysReserved.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (kAlwaysReserved[mid] < text) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < kAlwaysReserved.size() && kAlwaysReserved[lo] == text;
}

}  // namespace

bool Context::is_strict_mode_reserved(std::string_view text) {
  for (std::string_view w : kStrictReserved) {
    if (w == text) return true;
  }
  return false;
}

bool Context::is_reserved_word(std::string_view text) const {
  if (!may_be_reserved(text)) return false;
  if (is_always_reserved(text)) return true;
  if (text == "let") return strict;
  if (text == "yield") return in_generator || strict;
  if (text == "await") return in_async || module;
  return strict && is_strict_mode_reserved(text);
}

}  // namespace kuv_parser
