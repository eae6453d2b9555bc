#include "kuv_common/json_string.hpp"

#include <cstdint>
#include <cstring>

namespace kuv_common {

namespace {

// What a byte asks of the escaper: 0 to be copied as it is, else its
// escape's second character ('u' for the \u00XX form).
constexpr auto kEscape = [] {
  struct Table {
    char code[256] = {};
  } t;
  for (int c = 0; c < 0x20; ++c) t.code[c] = 'u';
  t.code['\b'] = 'b';
  t.code['\t'] = 't';
  t.code['\n'] = 'n';
  t.code['\f'] = 'f';
  t.code['\r'] = 'r';
  t.code['"'] = '"';
  t.code['\\'] = '\\';
  return t;
}();

}  // namespace

char* write_json_string_body(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    // Runs without escapes go eight bytes a step.
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, s + i, 8);
      if (json_needs_escape(w)) break;
      std::memcpy(out, &w, 8);
      out += 8;
    }
    const size_t stop = i + 8 < n ? i + 8 : n;
    for (; i < stop; ++i) {
      const unsigned char c = s[i];
      const char code = kEscape.code[c];
      if (code == 0) {
        *out++ = static_cast<char>(c);
      } else if (code != 'u') {
        out[0] = '\\';
        out[1] = code;
        out += 2;
      } else {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        std::memcpy(out, esc, 6);
        out += 6;
      }
    }
  }
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  const size_t at = out.size();
  out.resize_and_overwrite(at + kJsonEscapeMax * text.size() + 2, [&](char* data, size_t) {
    char* p = data + at;
    *p++ = '"';
    p = write_json_string_body(p, text);
    *p++ = '"';
    return static_cast<size_t>(p - data);
  });
}

}  // namespace kuv_common
