// Recorded source positions: 0-based lines and UTF-16 columns of the output,
// on a line that holds non-ASCII text and a character above U+FFFF.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

PositionEntry entry(const Printed& p, size_t source_offset, uint32_t line, uint32_t column) {
  return {.pos = p.file_start.value + static_cast<uint32_t>(source_offset),
          .line = line,
          .column = column};
}

bool has(const Printed& p, const PositionEntry& e) {
  return std::find(p.positions.begin(), p.positions.end(), e) != p.positions.end();
}

TEST(Positions, LineAndUtf16ColumnAfterNonAsciiText) {
  const std::string source = "{\n  /* \u00e9\U0001F600 */ debugger;\n}\n";
  PrintOptions options;
  options.positions = true;
  const Printed p = print_source(source, options);
  ASSERT_EQ(p.err, "");
  ASSERT_EQ(p.kt, "{\n    /* \u00e9\U0001F600 */ debugger;\n}\n");
  const size_t keyword = source.find("debugger");
  // "    /* " is 7 units, the accented letter 1, the emoji 2, " */ " 4.
  EXPECT_TRUE(has(p, entry(p, keyword, 1, 14)));
  // The keyword carries the statement's span, which ends after the ";".
  EXPECT_TRUE(has(p, entry(p, keyword + 9, 1, 22)));
  // The comment's start waits for the line's indentation.
  EXPECT_TRUE(has(p, entry(p, source.find("/*"), 1, 4)));
  // The closing brace is recorded at its own place.
  EXPECT_TRUE(has(p, entry(p, source.rfind('}'), 2, 0)));
  // The block's start, on the first line.
  EXPECT_TRUE(has(p, entry(p, 0, 0, 0)));
}

TEST(Positions, NoEntryTwiceAndNoneWithoutASourceMap) {
  const std::string source = "{ debugger; }\nwhile (a) { debugger; }\n";
  PrintOptions options;
  options.positions = true;
  const Printed with = print_source(source, options);
  const Printed without = print_source(source);
  EXPECT_EQ(with.kt, without.kt);
  EXPECT_TRUE(without.positions.empty());
  for (size_t i = 0; i < with.positions.size(); ++i) {
    for (size_t j = i + 1; j < with.positions.size(); ++j) {
      EXPECT_FALSE(with.positions[i] == with.positions[j]) << i << " " << j;
    }
  }
}

TEST(Positions, StringLiteralOnANonAsciiLine) {
  const std::string source = "const s = \"\u00e9\U0001F600\" + x; const t = 1;\n";
  PrintOptions options;
  options.positions = true;
  const Printed p = print_source(source, options);
  ASSERT_EQ(p.kt, "val s = \"\u00e9\U0001F600\" + x;\nval t = 1;\n");
  const size_t str = source.find('"');
  EXPECT_TRUE(has(p, entry(p, str, 0, 8)));
  // A string literal records no end position; the identifier after it sits
  // at 8 + quote + 1 (e-acute) + 2 (a surrogate pair) + quote + " + ".
  EXPECT_TRUE(has(p, entry(p, source.find("x;"), 0, 16)));
  EXPECT_TRUE(has(p, entry(p, source.find("t ="), 1, 4)));
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
