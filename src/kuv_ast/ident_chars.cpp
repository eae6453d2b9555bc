#include "kuv_ast/ident_chars.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace kuv_ast {

namespace {

struct CodePointRange {
  char32_t lo;
  char32_t hi;
};

#include "kuv_ast/unicode_id_tables.inc"

template <size_t N>
bool in_ranges(const CodePointRange (&ranges)[N], char32_t c) {
  // First range whose upper end is not below c.
  auto it = std::lower_bound(std::begin(ranges), std::end(ranges), c,
                             [](const CodePointRange& r, char32_t v) { return r.hi < v; });
  return it != std::end(ranges) && it->lo <= c;
}

constexpr bool is_ascii_letter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool has_id_start_property(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c);
  return in_ranges(kIdStartRanges, c);
}

bool has_id_continue_property(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '_';
  return in_ranges(kIdContinueRanges, c);
}

bool is_ident_start(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || c == '$' || c == '_';
  return in_ranges(kIdStartRanges, c);
}

bool is_ident_part(char32_t c) {
  if (c < 0x80) return is_ascii_letter(c) || (c >= '0' && c <= '9') || c == '$' || c == '_';
  if (c == 0x200C || c == 0x200D) return true;
  return in_ranges(kIdContinueRanges, c);
}

char32_t decode_utf8(std::string_view text, size_t& pos) {
  const size_t n = text.size();
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  size_t len;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return kReplacementChar;
  }
  if (n - pos < len) {
    ++pos;
    return kReplacementChar;
  }
  for (size_t i = 1; i < len; ++i) {
    const uint8_t b = byte(pos + i);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return kReplacementChar;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return kReplacementChar;
  }
  pos += len;
  return cp;
}

}  // namespace kuv_ast
