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

// Writes the escape of `c`, a byte that needs one, at `out`; returns the end.
inline char* put_escape(char* out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char code = kEscape.code[c];
  if (code != 'u') {
    out[0] = '\\';
    out[1] = code;
    return out + 2;
  }
  const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
  std::memcpy(out, esc, 6);
  return out + 6;
}

}  // namespace

char* write_json_string_body(char* out, std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes a step. Each block is stored whole; where it holds a byte
  // to escape, the output keeps the bytes before that one, the escape is
  // written over the rest and the scan goes on right after the byte. The
  // room asked for (six bytes a byte) always covers the whole block.
  while (n - i >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const unsigned mask = json_escape_mask(v);
    if (mask == 0) {
      i += 16;
      out += 16;
      continue;
    }
    const auto k = static_cast<size_t>(__builtin_ctz(mask));
    out = put_escape(out + k, s[i + k]);
    i += k + 1;
  }
  // The last bytes of a longer text are checked as the block that ends the
  // text, which overlaps bytes already done; without an escape among them
  // they are copied in at most two overlapping moves.
  if (n >= 16 && i < n) {
    const size_t rest = n - i;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
    if ((json_escape_mask(v) >> (16 - rest)) == 0) {
      if (rest >= 8) {
        std::memcpy(out, s + i, 8);
        std::memcpy(out + rest - 8, s + n - 8, 8);
      } else if (rest >= 4) {
        std::memcpy(out, s + i, 4);
        std::memcpy(out + rest - 4, s + n - 4, 4);
      } else {
        out[0] = static_cast<char>(s[i]);
        out[rest >> 1] = static_cast<char>(s[i + (rest >> 1)]);
        out[rest - 1] = static_cast<char>(s[n - 1]);
      }
      return out + rest;
    }
  }
#endif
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
      if (kEscape.code[c] == 0) {
        *out++ = static_cast<char>(c);
      } else {
        out = put_escape(out, c);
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
