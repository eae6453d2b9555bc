// Tests of the Swift text writer: indentation, line and UTF-16 column
// counting, and the rules by which source positions are recorded.
#include "kuv_swift_codegen/writer.hpp"

#include <gtest/gtest.h>

namespace kuv_swift_codegen {
namespace {

SourceSpan span(uint32_t lo, uint32_t hi) { return SourceSpan(BytePosition(lo), BytePosition(hi)); }

struct Fixture {
  std::string out;
  std::vector<OutputPosition> positions;
  SwiftWriter w{"\n", out, &positions};
};

using Entries = std::vector<OutputPosition>;

TEST(SwiftWriter, IndentsTheFirstTextOfALineAndRecordsAfterIt) {
  Fixture f;
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.write_keyword(span(5, 8), "var"));
  ASSERT_TRUE(f.w.write_space());
  ASSERT_TRUE(f.w.write_symbol(span(9, 10), "x"));
  EXPECT_EQ(f.out, "        var x");
  EXPECT_EQ(f.positions, (Entries{{5, 0, 8}, {8, 0, 11}, {9, 0, 12}, {10, 0, 13}}));
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.decrease_indent());
  ASSERT_TRUE(f.w.write_punct(std::nullopt, "}"));
  EXPECT_EQ(f.out, "        var x\n    }");
  EXPECT_EQ(f.w.line(), 1u);
  EXPECT_EQ(f.w.column(), 5u);
}

TEST(SwiftWriter, EmptyTextAtALineStartWritesAndRecordsNothing) {
  Fixture f;
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(7)));
  ASSERT_TRUE(f.w.write_str(""));
  ASSERT_TRUE(f.w.write_str_lit(span(3, 4), ""));
  ASSERT_TRUE(f.w.write_symbol(span(3, 4), ""));
  EXPECT_EQ(f.out, "");
  EXPECT_TRUE(f.positions.empty());
  // Still at the line start: the pending position waits for real text.
  ASSERT_TRUE(f.w.write_str("a"));
  EXPECT_EQ(f.out, "    a");
  EXPECT_EQ(f.positions, (Entries{{7, 0, 4}}));
}

TEST(SwiftWriter, ConsecutiveLineBreaksMakeOne) {
  Fixture f;
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_str("a"));
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_str("b"));
  EXPECT_EQ(f.out, "a\nb");
  EXPECT_EQ(f.w.line(), 1u);
}

TEST(SwiftWriter, PendingPositionLandsOnTheNextTextOrLineOrIsLost) {
  {
    Fixture f;  // text follows: after the indentation
    ASSERT_TRUE(f.w.increase_indent());
    ASSERT_TRUE(f.w.add_srcmap(BytePosition(9)));
    ASSERT_TRUE(f.w.add_srcmap(BytePosition(11)));  // replaces the earlier one
    ASSERT_TRUE(f.w.write_str("b"));
    EXPECT_EQ(f.positions, (Entries{{11, 0, 4}}));
  }
  {
    Fixture f;  // mid-line: recorded at once, where the text stands
    ASSERT_TRUE(f.w.write_str("a"));
    ASSERT_TRUE(f.w.add_srcmap(BytePosition(9)));
    ASSERT_TRUE(f.w.write_line());
    ASSERT_TRUE(f.w.add_srcmap(BytePosition(10)));  // pending on line 1
    ASSERT_TRUE(f.w.write_str("b"));
    EXPECT_EQ(f.positions, (Entries{{9, 0, 1}, {10, 1, 0}}));
  }
  {
    Fixture f;  // pending at a line start, then a break at the line start: lost
    ASSERT_TRUE(f.w.write_str("a"));
    ASSERT_TRUE(f.w.write_line());
    ASSERT_TRUE(f.w.add_srcmap(BytePosition(9)));
    ASSERT_TRUE(f.w.write_line());
    ASSERT_TRUE(f.w.write_str("b"));
    EXPECT_TRUE(f.positions.empty());
  }
}

TEST(SwiftWriter, LiteralStartIsRecordedBeforeTheOwedIndentation) {
  Fixture f;
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(5)));
  ASSERT_TRUE(f.w.write_str_lit(span(7, 10), "\"x\""));
  ASSERT_TRUE(f.w.write_lit(span(12, 14), "1"));
  EXPECT_EQ(f.out, "    \"x\"1");
  // The literal's start at column 0, then the pending position after the
  // indentation, then the literal's end.
  EXPECT_EQ(f.positions, (Entries{{7, 0, 0}, {5, 0, 4}, {10, 0, 7}, {12, 0, 7}, {14, 0, 8}}));
}

TEST(SwiftWriter, CountsLinesAndUtf16Columns) {
  Fixture f;
  ASSERT_TRUE(f.w.write_str("a\r\nb"));
  EXPECT_EQ(f.w.line(), 1u);
  EXPECT_EQ(f.w.column(), 1u);
  ASSERT_TRUE(f.w.write_str("\xC3\xA9"));  // é: one unit
  EXPECT_EQ(f.w.column(), 2u);
  ASSERT_TRUE(f.w.write_str("\xF0\x9F\x98\x80"));  // above U+FFFF: two units
  EXPECT_EQ(f.w.column(), 4u);
  ASSERT_TRUE(f.w.write_str("x\ry"));  // a lone CR is a break too
  EXPECT_EQ(f.w.line(), 2u);
  EXPECT_EQ(f.w.column(), 1u);
  // A break inside the text does not owe indentation to the next write.
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.write_str("\n"));
  ASSERT_TRUE(f.w.write_str("z"));
  EXPECT_EQ(f.out.substr(f.out.size() - 2), "\nz");
}

TEST(SwiftWriter, EachTripleIsRecordedOnce) {
  Fixture f;
  ASSERT_TRUE(f.w.write_str("a"));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(3)));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(3)));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(4)));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(3)));
  ASSERT_TRUE(f.w.write_str("b"));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(3)));
  EXPECT_EQ(f.positions, (Entries{{3, 0, 1}, {4, 0, 1}, {3, 0, 2}}));
}

TEST(SwiftWriter, PositionZeroIsNeverRecordedButTheLargestIs) {
  Fixture f;
  ASSERT_TRUE(f.w.write_symbol(span(0, 6), "x"));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(0)));
  ASSERT_TRUE(f.w.add_srcmap(BytePosition(0xFFFFFFFF)));
  EXPECT_EQ(f.positions, (Entries{{6, 0, 1}, {0xFFFFFFFF, 0, 1}}));
}

TEST(SwiftWriter, OperatorsPassUnchanged) {
  Fixture f;
  for (const char* op : {">>>", "&", "|", "^", "<<", ">>", "?\?="}) {
    ASSERT_TRUE(f.w.write_operator(std::nullopt, op));
  }
  EXPECT_EQ(f.out, ">>>&|^<<>>?\?=");
}

TEST(SwiftWriter, WithoutAPositionsListNothingIsCounted) {
  std::string out;
  SwiftWriter w("\n", out, nullptr);
  EXPECT_FALSE(w.care_about_srcmap());
  ASSERT_TRUE(w.write_symbol(span(1, 2), "ab"));
  ASSERT_TRUE(w.write_line());
  ASSERT_TRUE(w.add_srcmap(BytePosition(3)));
  ASSERT_TRUE(w.write_str("c"));
  EXPECT_EQ(out, "ab\nc");
  EXPECT_EQ(w.line(), 0u);
  EXPECT_EQ(w.column(), 0u);
}

TEST(SwiftWriter, IndentationCanBeSavedAndRestored) {
  Fixture f;
  ASSERT_TRUE(f.w.increase_indent());
  ASSERT_TRUE(f.w.increase_indent());
  const size_t saved = f.w.get_indent();
  EXPECT_EQ(saved, 2u);
  f.w.set_indent(0);
  ASSERT_TRUE(f.w.write_str("\"\"\""));
  f.w.set_indent(saved);
  ASSERT_TRUE(f.w.write_line());
  ASSERT_TRUE(f.w.write_str("x"));
  EXPECT_EQ(f.out, "\"\"\"\n        x");
}

TEST(SwiftWriter, UsesTheGivenLineBreak) {
  std::string out;
  std::vector<OutputPosition> positions;
  SwiftWriter w("\r\n", out, &positions);
  ASSERT_TRUE(w.write_str("a"));
  ASSERT_TRUE(w.write_line());
  ASSERT_TRUE(w.write_str("b"));
  EXPECT_EQ(out, "a\r\nb");
  EXPECT_EQ(w.line(), 1u);
  EXPECT_EQ(w.column(), 1u);
}

TEST(SwiftWriter, ALineBreakPastItsBoundFailsWithWherePrintingWas) {
  std::string out;
  SwiftWriter w("\n", out, nullptr, 24);
  ASSERT_TRUE(w.increase_indent());
  ASSERT_TRUE(w.add_srcmap(BytePosition(40)));
  ASSERT_TRUE(w.write_keyword(span(41, 43), "if"));
  ASSERT_TRUE(w.write_str(" (a) {} else {"));
  ASSERT_TRUE(w.write_line());
  EXPECT_EQ(out, "    if (a) {} else {\n");
  // A line may run past the bound; the break after it fails, and so does
  // every break after that.
  ASSERT_TRUE(w.write_symbol(span(50, 51), "b"));
  ASSERT_TRUE(w.write_str(";"));
  EXPECT_FALSE(w.too_long());
  auto past = w.write_line();
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "the printed text is longer than 24 bytes");
  EXPECT_TRUE(w.too_long());
  EXPECT_FALSE(w.write_line());
  // Where printing was: the last position given alone or with a literal.
  EXPECT_EQ(w.last_source_pos(), BytePosition(40));
  ASSERT_TRUE(w.write_lit(span(52, 53), "1"));
  EXPECT_EQ(w.last_source_pos(), BytePosition(52));
  ASSERT_TRUE(w.add_srcmap(BytePosition(60)));
  EXPECT_EQ(w.last_source_pos(), BytePosition(60));
}

}  // namespace
}  // namespace kuv_swift_codegen
