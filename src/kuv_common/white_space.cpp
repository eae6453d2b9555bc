#include "kuv_common/white_space.hpp"

#include "kuv_common/utf8.hpp"

namespace kuv_common {

// An ASCII byte is its own code point: indentation, most of what is
// trimmed, is looked up without decoding.
std::string_view trim_white_space_start(std::string_view text, WhiteSpace set) {
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (!is_white_space(byte, set)) break;
      ++i;
      continue;
    }
    size_t next = i;
    if (!is_white_space(next_code_point(text, next), set)) break;
    i = next;
  }
  return text.substr(i);
}

std::string_view trim_white_space_end(std::string_view text, WhiteSpace set) {
  // Walk forward, remembering where the last other character ended: UTF-8
  // read backwards cannot tell an ill-formed tail from a character.
  size_t i = 0, end = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      ++i;
      if (!is_white_space(byte, set)) end = i;
      continue;
    }
    char32_t c = next_code_point(text, i);
    if (!is_white_space(c, set)) end = i;
  }
  return text.substr(0, end);
}

}  // namespace kuv_common
