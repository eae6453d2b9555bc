#include "kuv_common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using kuv_common::decode_utf8;
using kuv_common::kReplacementChar;

std::string shown(std::string_view bytes) { return testing::PrintToString(std::string(bytes)); }

TEST(Utf8, DecodesEveryScalarValueItEncodes) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    std::string bytes;
    kuv_common::append_utf8(bytes, c);
    const auto d = decode_utf8(bytes, 0);
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (surrogate) {
      // Encoded as they are for string values, but never well formed.
      ASSERT_FALSE(d.ok) << std::hex << uint32_t(c);
      ASSERT_EQ(d.len, 1u) << std::hex << uint32_t(c);
      continue;
    }
    ASSERT_TRUE(d.ok) << std::hex << uint32_t(c);
    ASSERT_EQ(d.c, c);
    ASSERT_EQ(d.len, bytes.size()) << std::hex << uint32_t(c);
  }
}

TEST(Utf8, IllFormedSequencesAndTheirMaximalSubparts) {
  struct Case {
    std::string_view bytes;
    char32_t c;
    uint32_t len;  // the sequence, or the maximal subpart when ill formed
    bool ok;
  };
  const Case cases[] = {
      {std::string_view("\0", 1), 0, 1, true},
      {"\x7F", 0x7F, 1, true},
      {"\xC2\x80", 0x80, 2, true},
      {"\xDF\xBF", 0x7FF, 2, true},
      {"\xE0\xA0\x80", 0x800, 3, true},
      {"\xED\x9F\xBF", 0xD7FF, 3, true},
      {"\xEE\x80\x80", 0xE000, 3, true},
      {"\xEF\xBF\xBF", 0xFFFF, 3, true},
      {"\xF0\x90\x80\x80", 0x10000, 4, true},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
      {"\x80", kReplacementChar, 1, false},              // lone continuation
      {"\xBF\x80", kReplacementChar, 1, false},          // lone continuation
      {"\xC0\x80", kReplacementChar, 1, false},          // overlong NUL
      {"\xC1\xBF", kReplacementChar, 1, false},          // overlong
      {"\xE0\x80\x80", kReplacementChar, 1, false},      // overlong
      {"\xE0\x9F\xBF", kReplacementChar, 1, false},      // overlong
      {"\xF0\x8F\xBF\xBF", kReplacementChar, 1, false},  // overlong
      {"\xED\xA0\x80", kReplacementChar, 1, false},      // high surrogate
      {"\xED\xBF\xBF", kReplacementChar, 1, false},      // low surrogate
      {"\xF4\x90\x80\x80", kReplacementChar, 1, false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", kReplacementChar, 1, false},  // invalid lead
      {"\xFF", kReplacementChar, 1, false},
      {"\xC3", kReplacementChar, 1, false},              // truncated
      {"\xE2\x82", kReplacementChar, 2, false},          // truncated
      {"\xF0\x9F\x98", kReplacementChar, 3, false},      // truncated
      {"\xE2\x82\x41", kReplacementChar, 2, false},      // bad continuation
      {"\xF0\x9F\x98\x41", kReplacementChar, 3, false},  // bad continuation
      {"\xC3\xC3\xA9", kReplacementChar, 1, false},      // a lead where a continuation belongs
  };
  for (const auto& c : cases) {
    const auto d = decode_utf8(c.bytes, 0);
    EXPECT_EQ(d.ok, c.ok) << shown(c.bytes);
    EXPECT_EQ(uint32_t(d.c), uint32_t(c.c)) << shown(c.bytes);
    EXPECT_EQ(d.len, c.len) << shown(c.bytes);
  }
}

TEST(Utf8, StrictCheckReportsTheFirstBadOffset) {
  struct Case {
    std::string_view bytes;
    std::optional<size_t> offset;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"plain", std::nullopt},
      {"\xC3\xA9\xF0\x9F\x98\x80\xE2\x80\xA8", std::nullopt},
      {"ab\xFF", 2},
      {"\xC3\xA9\xE2\x82", 2},          // truncated at the end
      {"x\xED\xA0\x80y", 1},            // an encoded surrogate
      {"\xF0\x9F\x98\x80\xC0\xAF", 4},  // overlong after a good sequence
      {"ok\xE2\x82\x41 then \xFF", 2},  // the first of two
      // Longer texts, where runs of ASCII are skipped a word at a time: the
      // bad byte at each place around a word's edge, a sequence across one.
      {"seven c\xFF", 7},
      {"eight ch\xFF", 8},
      {"nine char\xFF", 9},
      {"fifteen charact\xFF" "er", 15},
      {"sixteen characte\x80", 16},
      {"a long line of plain ASCII text, forty-odd bytes", std::nullopt},
      {"sevenab\xC3\xA9 and then a lot more ASCII", std::nullopt},
      {"sevenab\xC3\xA9 and then a lot more ASCII\xC3", 35},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 sixteen bytes\xED\xBF\xBF", 22},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kuv_common::first_invalid_utf8(c.bytes), c.offset) << shown(c.bytes);
    EXPECT_EQ(kuv_common::is_valid_utf8(c.bytes), !c.offset) << shown(c.bytes);
  }
}

TEST(Utf8, LossyTextReplacesEachMaximalSubpart) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"\xE2\x82x", "\xEF\xBF\xBDx"},  // one replacement for the two-byte prefix
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // no prefix: one per byte
      // The standard's own example: a, F1 80 80, E1 80, C2, b, 80, c, 80, BF, d.
      {"a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c\xEF\xBF\xBD\xEF\xBF\xBD"
       "d"},
      {"end\xF0\x9F\x98", "end\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const std::string out = kuv_common::decode_utf8_lossy(c.in);
    EXPECT_EQ(out, c.out) << shown(c.in);
    EXPECT_TRUE(kuv_common::is_valid_utf8(out)) << shown(c.in);
  }
}

TEST(Utf8, ByteWiseWalkVisitsEveryByteOfIllFormedText) {
  // The lexer's cursor and identifier checks step like this: an ill-formed
  // byte is one U+FFFD, even inside what would be a maximal subpart.
  const std::string_view text = "a\xE2\x82\x41\xC3\xA9\xF0\x9F\x98";
  const char32_t expected[] = {'a',  kReplacementChar, kReplacementChar, 'A',
                               0xE9, kReplacementChar, kReplacementChar, kReplacementChar};
  const size_t ends[] = {1, 2, 3, 4, 6, 7, 8, 9};
  size_t pos = 0, i = 0;
  while (pos < text.size()) {
    ASSERT_LT(i, std::size(expected));
    EXPECT_EQ(uint32_t(kuv_common::next_code_point(text, pos)), uint32_t(expected[i])) << i;
    EXPECT_EQ(pos, ends[i]) << i;
    ++i;
  }
  EXPECT_EQ(i, std::size(expected));
}

}  // namespace
