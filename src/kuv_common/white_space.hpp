// White space, as each part of the compiler defines it. The definitions
// really differ (JSON knows four ASCII characters, the lexer keeps line
// terminators apart, a string-to-number conversion trims both but not
// U+0085), so there is one table with a named set for each definition rather
// than one predicate.
#pragma once

#include <cstdint>
#include <string_view>

namespace kuv_common {

enum class WhiteSpace : uint8_t {
  // JSON's white space between tokens: space, tab, LF and CR (the options
  // reader).
  Json = 1,
  // The Unicode White_Space property: U+0009..U+000D, space, U+0085, U+00A0,
  // U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 (the
  // preprocessor's trimming of command lines).
  Unicode = 2,
  // The lexer's white space between tokens, line terminators excluded: tab,
  // VT, FF, space, U+00A0, U+FEFF and every other White_Space character above
  // U+007F (U+0085 and U+1680 among them).
  Source = 4,
  // The lexer's line terminators: LF, CR, U+2028, U+2029.
  LineTerminator = 8,
  // What ECMAScript's string-to-number conversion trims: its white space
  // (tab, VT, FF, space, U+00A0, U+FEFF and the Zs spaces U+1680,
  // U+2000..U+200A, U+202F, U+205F, U+3000) and its line terminators. Unlike
  // the lexer's set it does not hold U+0085, which is not a Zs space.
  Numeric = 16,
};

namespace white_space_detail {
constexpr uint8_t bits(WhiteSpace s) { return static_cast<uint8_t>(s); }
constexpr uint8_t kJson = bits(WhiteSpace::Json), kUnicode = bits(WhiteSpace::Unicode),
                  kSource = bits(WhiteSpace::Source), kLine = bits(WhiteSpace::LineTerminator),
                  kNumeric = bits(WhiteSpace::Numeric);

// The table: every code point that is white space in some set, with the
// sets that hold it.
constexpr uint8_t sets_of(char32_t c) {
  switch (c) {
    case 0x09:  // tab
      return kJson | kUnicode | kSource | kNumeric;
    case 0x0A:  // line feed
    case 0x0D:  // carriage return
      return kJson | kUnicode | kLine | kNumeric;
    case 0x0B:  // vertical tab
    case 0x0C:  // form feed
      return kUnicode | kSource | kNumeric;
    case 0x20:  // space
      return kJson | kUnicode | kSource | kNumeric;
    case 0x85:  // next line
      return kUnicode | kSource;
    case 0xA0:  // no-break space
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return kUnicode | kSource | kNumeric;
    case 0x2028:  // line separator
    case 0x2029:  // paragraph separator
      return kUnicode | kLine | kNumeric;
    case 0xFEFF:  // byte-order mark
      return kSource | kNumeric;
    default:
      return c >= 0x2000 && c <= 0x200A ? kUnicode | kSource | kNumeric : 0;
  }
}
}  // namespace white_space_detail

constexpr bool is_white_space(char32_t c, WhiteSpace set) {
  return (white_space_detail::sets_of(c) & static_cast<uint8_t>(set)) != 0;
}

// Whether `s` starts with the UTF-8 form of U+2028 or U+2029 (E2 80 A8 or
// E2 80 A9), the line terminators above ASCII: for byte scanners that step
// over other multi-byte characters without decoding them.
constexpr bool starts_with_unicode_line_terminator(std::string_view s) {
  return s.size() >= 3 && s[0] == '\xE2' && s[1] == '\x80' && (s[2] == '\xA8' || s[2] == '\xA9');
}

// The text without leading, trailing or both kinds of white space of `set`.
// The text is read as UTF-8; an ill-formed byte is not white space.
std::string_view trim_white_space_start(std::string_view text, WhiteSpace set);
std::string_view trim_white_space_end(std::string_view text, WhiteSpace set);
inline std::string_view trim_white_space(std::string_view text, WhiteSpace set) {
  return trim_white_space_end(trim_white_space_start(text, set), set);
}

}  // namespace kuv_common
