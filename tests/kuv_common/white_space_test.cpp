/*
 * Pins down which code points belong to each of the five white-space sets, how the trim functions
 * use those sets, and which byte prefixes count as a line terminator above ASCII. A hand-written
 * table fixes the answer for chosen code points, and a sweep over the whole code space then checks
 * how the sets relate, which covers the values the table leaves out. The trim and prefix tests
 * work on raw UTF-8 instead, so they also cover ill-formed and cut-off sequences. The tests share
 * no state and can run in any order.
 */
#include "kuv_common/white_space.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using kuv_common::is_white_space;
using kuv_common::WhiteSpace;

// Rows sit on both sides of a set's edges, such as U+200A, the last of a run of spaces, and U+200B
// right after it. Unicode and Numeric differ in two rows only: U+0085 is just in the first, U+FEFF
// just in the second.
TEST(WhiteSpace, EachSetHoldsWhatItsDefinitionSays) {
  struct Case {
    char32_t c;
    // The order matches the checks in the loop below. All five are plain bools, so a row with two
    // values swapped still compiles.
    bool json, unicode, source, line, numeric;
  };
  const Case cases[] = {
      {0x00, false, false, false, false, false},
      {0x09, true, true, true, false, true},      // tab
      {0x0A, true, true, false, true, true},      // line feed
      {0x0B, false, true, true, false, true},     // vertical tab
      {0x0C, false, true, true, false, true},     // form feed
      {0x0D, true, true, false, true, true},      // carriage return
      {0x1C, false, false, false, false, false},  // information separators are not
      {0x1F, false, false, false, false, false},
      {0x20, true, true, true, false, true},
      {'a', false, false, false, false, false},
      {0x85, false, true, true, false, false},  // next line: not a Zs space
      {0xA0, false, true, true, false, true},
      {0x1680, false, true, true, false, true},
      {0x180E, false, false, false, false, false},  // no longer a space
      {0x2000, false, true, true, false, true},
      {0x200A, false, true, true, false, true},
      {0x200B, false, false, false, false, false},  // zero width space
      {0x2028, false, true, false, true, true},
      {0x2029, false, true, false, true, true},
      {0x202F, false, true, true, false, true},
      {0x205F, false, true, true, false, true},
      {0x3000, false, true, true, false, true},
      {0xFEFF, false, false, true, false, true},  // byte-order mark
      {0xFFFD, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // As an integer the code point prints in hex after std::hex; a char32_t has no usable stream
    // output.
    const auto cp = uint32_t(c.c);
    EXPECT_EQ(is_white_space(c.c, WhiteSpace::Json), c.json) << std::hex << cp;
    EXPECT_EQ(is_white_space(c.c, WhiteSpace::Unicode), c.unicode) << std::hex << cp;
    EXPECT_EQ(is_white_space(c.c, WhiteSpace::Source), c.source) << std::hex << cp;
    EXPECT_EQ(is_white_space(c.c, WhiteSpace::LineTerminator), c.line) << std::hex << cp;
    EXPECT_EQ(is_white_space(c.c, WhiteSpace::Numeric), c.numeric) << std::hex << cp;
  }
}

// ASSERT ends the sweep at the first bad code point; EXPECT could log a failure for each of over a
// million values.
TEST(WhiteSpace, TheSetsRelateAsTheirDefinitionsDo) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const bool source = is_white_space(c, WhiteSpace::Source);
    const bool line = is_white_space(c, WhiteSpace::LineTerminator);
    const bool unicode = is_white_space(c, WhiteSpace::Unicode);
    // The lexer's white space and its line terminators never overlap; with
    // the byte-order mark aside they are the Unicode property.
    ASSERT_FALSE(source && line) << std::hex << uint32_t(c);
    // Equality checks both directions: a Unicode space missing from both lexer sets fails, and so
    // does an extra one. At U+FEFF the right side is true whatever `unicode` is, so the table
    // above is what keeps it out of that set.
    ASSERT_EQ(source || line, unicode || c == 0xFEFF) << std::hex << uint32_t(c);
    // The number reader trims both, except U+0085.
    ASSERT_EQ(is_white_space(c, WhiteSpace::Numeric), (source || line) && c != 0x85)
        << std::hex << uint32_t(c);
    // JSON's four are white space everywhere.
    if (is_white_space(c, WhiteSpace::Json)) {
      // This holds one way only: U+000B is in Unicode and Source but not in Json.
      ASSERT_TRUE(unicode && (source || line)) << std::hex << uint32_t(c);
    }
  }
}

TEST(WhiteSpace, TrimsByCodePoint) {
  struct Case {
    std::string_view text;
    WhiteSpace set;
    // What is left after trimming both ends, only the front, or only the back. For " \t a b \r\n"
    // these are "a b", "a b \r\n" and " \t a b"; the inner blank stays.
    std::string_view both, start, end;
  };
  // Some literals are split after "\xBF" because a hex escape takes in every hex digit that
  // follows, so a "1" written directly behind it would become part of the escape.
  const Case cases[] = {
      {"", WhiteSpace::Json, "", "", ""},
      {" \t\r\n", WhiteSpace::Json, "", "", ""},
      {" \t a b \r\n", WhiteSpace::Json, "a b", "a b \r\n", " \t a b"},
      {"\xC2\xA0x\xC2\xA0", WhiteSpace::Json, "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0",
       "\xC2\xA0x\xC2\xA0"},
      {"\xC2\x85x\xC2\x85", WhiteSpace::Unicode, "x", "x\xC2\x85", "\xC2\x85x"},
      {"\xC2\x85x\xC2\x85", WhiteSpace::Numeric, "\xC2\x85x\xC2\x85", "\xC2\x85x\xC2\x85",
       "\xC2\x85x\xC2\x85"},
      {"\xEF\xBB\xBF"
       "1",
       WhiteSpace::Unicode,
       "\xEF\xBB\xBF"
       "1",
       "\xEF\xBB\xBF"
       "1",
       "\xEF\xBB\xBF"
       "1"},
      {"\xEF\xBB\xBF"
       "1",
       WhiteSpace::Numeric, "1", "1",
       "\xEF\xBB\xBF"
       "1"},
      {"\xE2\x80\xA8 1 \xE3\x80\x80", WhiteSpace::Numeric, "1", "1 \xE3\x80\x80", "\xE2\x80\xA8 1"},
      // Ill-formed bytes are never white space: not an overlong space, not a
      // stray byte at either end.
      {"\xC0\xA0x", WhiteSpace::Numeric, "\xC0\xA0x", "\xC0\xA0x", "\xC0\xA0x"},
      {" x \xFF", WhiteSpace::Unicode, "x \xFF", "x \xFF", " x \xFF"},
      {"\xE2\x80 x", WhiteSpace::Unicode, "\xE2\x80 x", "\xE2\x80 x", "\xE2\x80 x"},
      // ASCII outside a set stops the trim as any other character does.
      {"\n\r x\n", WhiteSpace::LineTerminator, " x", " x\n", "\n\r x"},
      {"\t\v x \v", WhiteSpace::Json, "\v x \v", "\v x \v", "\t\v x \v"},
      {"    \t\xC2\xA0 x\xE3\x80\x80  ", WhiteSpace::Unicode, "x", "x\xE3\x80\x80  ",
       "    \t\xC2\xA0 x"},
  };
  for (const auto& c : cases) {
    const auto shown = testing::PrintToString(c.text);
    EXPECT_EQ(kuv_common::trim_white_space(c.text, c.set), c.both) << shown;
    EXPECT_EQ(kuv_common::trim_white_space_start(c.text, c.set), c.start) << shown;
    EXPECT_EQ(kuv_common::trim_white_space_end(c.text, c.set), c.end) << shown;
  }
}

// U+2028 and U+2029 are E2 80 A8 and E2 80 A9, so the rows try the last byte one below and one
// above, a wrong middle byte, and input too short to hold all three. A terminator after "x"
// doesn't count, since only the start is examined.
TEST(WhiteSpace, ByteScannersFindTheLineTerminatorsAboveAscii) {
  struct Case {
    std::string_view bytes;
    bool found;
  };
  const Case cases[] = {
      {"\xE2\x80\xA8", true},
      {"\xE2\x80\xA9x", true},
      {"\xE2\x80\xAA", false},  // U+202A
      {"\xE2\x80\xA7", false},
      {"\xE2\x80", false},
      {"\xE2\x81\xA8", false},
      {"x\xE2\x80\xA8", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kuv_common::starts_with_unicode_line_terminator(c.bytes), c.found)
        << testing::PrintToString(c.bytes);
  }
}

}  // namespace
