// Character classes of identifiers, over Unicode code points, and the UTF-8
// reader identifiers are walked with, which never fails: malformed input
// decodes to U+FFFD one byte at a time, so a walk over arbitrary bytes always
// advances and stays in bounds.
#pragma once

#include <cstddef>
#include <string_view>

#include "kuv_common/utf8.hpp"

namespace kuv_ast {

// Start of an identifier: "$", "_", an ASCII letter, or a non-ASCII code
// point with the ID_Start property.
bool is_ident_start(char32_t c);
// Rest of an identifier: "$", "_", an ASCII letter or digit, U+200C, U+200D,
// or a non-ASCII code point with the ID_Continue property.
bool is_ident_part(char32_t c);

// The Unicode properties alone (no ASCII or joiner additions).
bool has_id_start_property(char32_t c);
bool has_id_continue_property(char32_t c);

using kuv_common::kReplacementChar;

// Decodes the code point at `pos` and moves `pos` past it. Requires
// pos < text.size(). Overlong forms, surrogates, values above U+10FFFF and
// truncated sequences give U+FFFD and advance by one byte.
inline char32_t decode_utf8(std::string_view text, size_t& pos) {
  return kuv_common::next_code_point(text, pos);
}

}  // namespace kuv_ast
