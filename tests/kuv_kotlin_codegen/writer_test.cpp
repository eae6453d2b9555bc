// Tests of the Kotlin text writer: indentation, line and UTF-16 column
// counting, the recorded source positions and the operator words.
#include "kuv_kotlin_codegen/writer.hpp"

#include <gtest/gtest.h>

namespace kuv_kotlin_codegen {
namespace {

// Each test drives a KotlinWriter through a short run of calls and compares the text, the line and
// column counters or the recorded positions with exact values. The fixture owns the output string
// and the position list, and its writer fills both as the calls are made. Lines and columns count
// from zero. The order of calls matters: indentation waits for the first text of a line, and a
// position added before that text waits with it.
SourceSpan span(uint32_t lo, uint32_t hi) { return SourceSpan(BytePosition(lo), BytePosition(hi)); }

struct Fixture {
  std::string out;
  std::vector<PositionEntry> positions;
  // Must stay the last member: members are initialized in declaration order, and the writer is
  // built from the two above it.
  KotlinWriter w{out, &positions};
};

TEST(KotlinWriter, IndentsTheFirstTextOfALine) {
  Fixture f;
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.write_keyword(std::nullopt, "val"));
  ASSERT_TRUE(f.w.write_space());
  ASSERT_TRUE(f.w.write_symbol(span(5, 6), "x"));
  EXPECT_EQ(f.out, "        val x");
  // Two levels of four spaces, then "val", a space and "x": 8 + 3 + 1 + 1 = 13.
  EXPECT_EQ(f.w.column(), 13u);
  ASSERT_TRUE(f.w.write_line());
  // Lowering the level after the line break still moves the brace, because the indentation is
  // written only with the line's first text.
  ASSERT_TRUE(f.w.decrease_indent());
  ASSERT_TRUE(f.w.write_punct(std::nullopt, "}"));
  EXPECT_EQ(f.out, "        val x\n    }");
  EXPECT_EQ(f.w.line(), 1u);
  EXPECT_EQ(f.w.column(), 5u);
}

TEST(KotlinWriter, IndentationNeverGoesBelowZero) {
  Fixture f;
  // At level zero this succeeds and changes nothing; if the level dropped to -1, the increase
  // below would only bring it back to zero and "a" would get no spaces.
  ASSERT_TRUE(f.w.decrease_indent());
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.write_str("a"));
  EXPECT_EQ(f.out, "    a");
}

TEST(KotlinWriter, EmptyTextWritesNothingAndRecordsNothing) {
  Fixture f;
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(7)));
  ASSERT_TRUE(f.w.write_str_lit(span(3, 4), ""));
  ASSERT_TRUE(f.w.write_symbol(span(3, 4), ""));
  ASSERT_TRUE(f.w.write_keyword(std::nullopt, ""));
  EXPECT_EQ(f.out, "");
  EXPECT_TRUE(f.positions.empty());
  // The pending position is still pending: it lands after the indentation.
  ASSERT_TRUE(f.w.write_keyword(std::nullopt, "val"));
  EXPECT_EQ(f.positions, (std::vector<PositionEntry>{{.pos = 7, .line = 0, .column = 4}}));
}

TEST(KotlinWriter, ConsecutiveLineBreaksMakeOne) {
  Fixture f;
  // A break before any text writes nothing, so the output starts with "a".
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_str("a"));
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_str("b"));
  EXPECT_EQ(f.out, "a\nb");
  EXPECT_EQ(f.w.line(), 1u);
}

TEST(KotlinWriter, PendingPositionIsDroppedByALineBreak) {
  Fixture f;
  ASSERT_TRUE(f.w.write_str("a"));
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(9)));
  // The line is already empty, so this break adds no newline, yet it still discards position 9.
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_str("b"));
  EXPECT_TRUE(f.positions.empty());
}

TEST(KotlinWriter, PositionInsideALineIsRecordedAtOnce) {
  Fixture f;
  ASSERT_TRUE(f.w.write_str("ab"));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(9)));
  EXPECT_EQ(f.positions, (std::vector<PositionEntry>{{.pos = 9, .line = 0, .column = 2}}));
}

TEST(KotlinWriter, SpansRecordStartAndEnd) {
  Fixture f;
  ASSERT_TRUE(f.w.increase_indent());
  // A literal's start is recorded before the line's indentation is written.
  ASSERT_TRUE(f.w.write_lit(span(10, 12), "42"));
  ASSERT_TRUE(f.w.write_punct(span(20, 21), "("));
  EXPECT_EQ(f.out, "    42(");
  // The literal ends at column 4 + 2 = 6, where the parenthesis starts, so positions 12 and 20
  // share a column and both are kept.
  EXPECT_EQ(f.positions, (std::vector<PositionEntry>{{.pos = 10, .line = 0, .column = 0},
                                                     {.pos = 12, .line = 0, .column = 6},
                                                     {.pos = 20, .line = 0, .column = 6},
                                                     {.pos = 21, .line = 0, .column = 7}}));
}

TEST(KotlinWriter, CountsLinesAndUtf16Columns) {
  Fixture f;
  // "\r\n" counts as one break, while the lone "\r" and "\n" in the next text count as one each,
  // taking the line from 1 to 3.
  ASSERT_TRUE(f.w.write_str("a\r\nb"));
  EXPECT_EQ(f.w.line(), 1u);
  EXPECT_EQ(f.w.column(), 1u);
  ASSERT_TRUE(f.w.write_str("x\ry\nz"));
  EXPECT_EQ(f.w.line(), 3u);
  EXPECT_EQ(f.w.column(), 1u);
  ASSERT_TRUE(f.w.write_line());
  // An accented letter counts one unit, a character above U+FFFF two.
  ASSERT_TRUE(f.w.write_str("\u00e9\U0001F600"));
  EXPECT_EQ(f.w.column(), 3u);
  ASSERT_TRUE(f.w.write_symbol(span(30, 31), "q"));
  EXPECT_EQ(f.positions.front(), (PositionEntry{.pos = 30, .line = 4, .column = 3}));
}

TEST(KotlinWriter, ListsEachPositionOncePerPlace) {
  Fixture f;
  ASSERT_TRUE(f.w.write_str("a"));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(5)));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(5)));
  ASSERT_TRUE(f.w.write_str("b"));
  // The text "b" has moved the column from 1 to 2, so the same position is listed again.
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(5)));
  EXPECT_EQ(f.positions, (std::vector<PositionEntry>{{.pos = 5, .line = 0, .column = 1},
                                                     {.pos = 5, .line = 0, .column = 2}}));
}

TEST(KotlinWriter, NeverRecordsTheDummyPosition) {
  Fixture f;
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(0)));
  // Only the end of this span is recorded, as position 3 at column 3; the start is the dummy.
  ASSERT_TRUE(f.w.write_symbol(span(0, 3), "abc"));
  ASSERT_TRUE(f.w.write_lit(span(0, 0), "1"));
  EXPECT_EQ(f.positions, (std::vector<PositionEntry>{{.pos = 3, .line = 0, .column = 3}}));
}

TEST(KotlinWriter, WritesBitOperatorsAsWords) {
  Fixture f;
  // The compound ">>>=" and the logical "&&" keep their spelling, so the operator is matched whole
  // and not by its first characters.
  for (const std::string_view op : {"<<", ">>", ">>>", "&", "|", "^", ">>>=", "&&", "+"}) {
    ASSERT_TRUE(f.w.write_operator(std::nullopt, op));
    ASSERT_TRUE(f.w.write_space());
  }
  EXPECT_EQ(f.out, "shl shr ushr and or xor >>>= && + ");
}

TEST(KotlinWriter, WithoutSourceMapWritesTheSameTextAndCountsNothing) {
  Fixture with;
  std::string out;
  KotlinWriter without(out, nullptr);
  EXPECT_TRUE(with.w.care_about_srcmap());
  EXPECT_FALSE(without.care_about_srcmap());
  for (KotlinWriter* w : {&with.w, &without}) {
    ASSERT_TRUE(w->increase_indent());
    ASSERT_TRUE(w->add_srcmap(BytePosition(4)));
    ASSERT_TRUE(w->write_keyword(span(4, 7), "val"));
    ASSERT_TRUE(w->write_semi(std::nullopt));
    ASSERT_TRUE(w->write_line());
    ASSERT_TRUE(w->write_comment("// \u00e9"));
  }
  EXPECT_EQ(out, with.out);
  // The counters stay at zero although a line break was written: without a position list they say
  // nothing about the text.
  EXPECT_EQ(without.line(), 0u);
  EXPECT_EQ(without.column(), 0u);
}

}  // namespace
}  // namespace kuv_kotlin_codegen
