// Character classes of the lexer. ASCII is decided by one table lookup;
// other characters consult the Unicode properties.
#pragma once

#include <cstdint>

#include "kuv_common/white_space.hpp"

namespace kuv_parser::lexer {

namespace detail {
enum : uint8_t {
  kIdStart = 1,
  kIdPart = 2,
  kSpace = 4,     // TAB, VT, FF, SPACE
  kLineTerm = 8,  // LF, CR
};
extern const uint8_t kAsciiClass[128];
bool unicode_id_start(char32_t c);
bool unicode_id_continue(char32_t c);
}  // namespace detail

// For an ASCII byte: `$`, `_` or a letter.
inline bool is_ascii_word_start(int b) { return detail::kAsciiClass[b] & detail::kIdStart; }
// `$`, `_`, ASCII letters, or ID_Start above U+007F.
inline bool is_ident_start(char32_t c) {
  if (c < 128) return detail::kAsciiClass[c] & detail::kIdStart;
  return detail::unicode_id_start(c);
}
// `$`, `_`, ASCII letters and digits, ZWNJ, ZWJ, or ID_Continue above U+007F.
inline bool is_ident_part(char32_t c) {
  if (c < 128) return detail::kAsciiClass[c] & detail::kIdPart;
  return c == 0x200C || c == 0x200D || detail::unicode_id_continue(c);
}
// LF, CR, U+2028, U+2029.
inline bool is_line_terminator(char32_t c) {
  return kuv_common::is_white_space(c, kuv_common::WhiteSpace::LineTerminator);
}
// White space that is not a line terminator (kuv_common::WhiteSpace::Source).
inline bool is_white_space(char32_t c) {
  if (c < 128) return detail::kAsciiClass[c] & detail::kSpace;
  return kuv_common::is_white_space(c, kuv_common::WhiteSpace::Source);
}

}  // namespace kuv_parser::lexer
