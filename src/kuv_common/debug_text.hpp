// The debug form of a string, as debug texts of errors and failures show
// it: in double quotes, with backslash escapes for the quote, the backslash,
// line feed, carriage return, tab and NUL, and `\u{hex}` for the other
// control characters and DEL. Other bytes are copied as they are.
#pragma once

#include <string>
#include <string_view>

namespace kuv_common {

inline void append_debug_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out += kHex[c >> 4];
          out += kHex[c & 0xF];
          out += '}';
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

inline std::string debug_string(std::string_view text) {
  std::string out;
  append_debug_string(out, text);
  return out;
}

}  // namespace kuv_common
