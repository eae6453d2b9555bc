// UTF-8 encoding and decoding, the one implementation behind the lexer's
// cursor and string readers, identifier checks, the preprocessor, the source
// registry, number conversions, error messages and the options reader.
//
// Well-formed means what the Unicode standard says: no overlong forms, no
// surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no sequence cut short.
// Decoding comes in three forms:
//  - strict: decode_utf8 reports an ill-formed sequence (ok == false) and
//    first_invalid_utf8 gives the offset of the first one in a text;
//  - lossy by maximal subpart: decode_utf8_lossy turns a whole text into
//    well-formed UTF-8, each maximal subpart of an ill-formed sequence (the
//    longest prefix of some well-formed sequence, at least one byte) becoming
//    one U+FFFD;
//  - lossy by byte: next_code_point reads an ill-formed byte as U+FFFD one
//    byte long, so a walk over text of any origin visits every byte and
//    always advances (the lexer's cursor relies on this for its positions).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace kuv_common {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Writes `c` in UTF-8 at `out` (room for four bytes) and returns the end of
// what it wrote. Surrogate code points are encoded as they are (a lone
// surrogate escape keeps its value in string literals); callers that must
// produce well-formed text replace them first.
inline char* write_utf8(char* out, char32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Appends `c` in UTF-8 (as write_utf8 encodes it).
inline void append_utf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, static_cast<size_t>(write_utf8(bytes, c) - bytes));
}

// What the bytes at one position of a text hold.
struct Utf8Char {
  // The code point, or U+FFFD when the sequence is ill-formed.
  char32_t c;
  // The sequence's length in bytes (1 to 4); for an ill-formed sequence the
  // length of its maximal subpart (1 to 3).
  uint32_t len;
  bool ok;
};

// Decodes the sequence at `pos`, which must be below text.size().
inline Utf8Char decode_utf8(std::string_view text, size_t pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const size_t avail = text.size() - pos;
  const unsigned b0 = p[0];
  if (b0 < 0x80) return {b0, 1, true};
  uint32_t len;
  char32_t cp;
  // Bounds of the second byte: they exclude overlong forms, surrogates and
  // values above U+10FFFF, so a sequence that passes them is well formed.
  unsigned lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacementChar, 1, false};
  }
  for (uint32_t k = 1; k < len; ++k) {
    if (k >= avail) return {kReplacementChar, k, false};
    const unsigned b = p[k];
    if (b < lo || b > hi) return {kReplacementChar, k, false};
    lo = 0x80, hi = 0xBF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len, true};
}

// Decodes the code point at `pos` (below text.size()) and moves `pos` past
// it; an ill-formed sequence gives U+FFFD and advances by one byte.
inline char32_t next_code_point(std::string_view text, size_t& pos) {
  const Utf8Char d = decode_utf8(text, pos);
  pos += d.ok ? d.len : 1;
  return d.c;
}

// The offset of the first ill-formed sequence, or none when the whole text
// is well formed.
std::optional<size_t> first_invalid_utf8(std::string_view bytes);
inline bool is_valid_utf8(std::string_view bytes) { return !first_invalid_utf8(bytes); }

// The text with each maximal subpart of an ill-formed sequence replaced by
// U+FFFD: always well formed, and equal to the input when that was.
std::string decode_utf8_lossy(std::string_view bytes);

// Whether every byte is below 0x80. Eight bytes a step: result texts run to
// tens of megabytes.
inline bool is_ascii(std::string_view text) {
  const char* p = text.data();
  size_t n = text.size();
  uint64_t high = 0;
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080u) == 0;
}

}  // namespace kuv_common
