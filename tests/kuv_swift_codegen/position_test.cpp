// Recorded source positions of printed modules: which nodes record their
// start and end, at which output line and UTF-16 column.
#include "print_util.hpp"

namespace kuv_swift_codegen::test {
namespace {

Printed print_with_positions(std::string_view source) {
  PrintOptions options;
  options.positions = true;
  return print_source(source, options);
}

TEST(Positions, OnlyTheDefaultImportBindsItsModuleName) {
  const Printed p =
      print_with_positions("import UIKit from \"UIKit\";\nimport { a } from \"Foundation\";\n");
  ASSERT_EQ(p.swift, "import UIKit;\nimport Foundation;\n");
  // Default import: its start, the name's start and end, its end. Named
  // import: its start only (its end waits at a line start that no text
  // follows).
  EXPECT_EQ(entries(p), "0@0:0 18@0:7 25@0:12 26@0:13 27@1:0 ");
}

TEST(Positions, UnicodeTextCountsUtf16UnitsAndTheClosingBraceItsOwnPlace) {
  const Printed p = print_with_positions("if (a) {\n  b = \"\u00e9\U0001F600\" + c;\n}\n");
  ASSERT_EQ(p.swift, "if (a) {\n    b = \"\u00e9\U0001F600\" + c;\n}\n");
  // if, a, the block's "{", b after the indentation, the string, c after a
  // string of five units and " + ", then "}" one before the block's end.
  EXPECT_EQ(entries(p), "0@0:0 4@0:4 7@0:7 11@1:4 15@1:8 26@1:16 29@2:0 ");
}

TEST(Positions, TemplatePiecesStandAtColumnZero) {
  const Printed p = print_with_positions("{\n  x = `a${b}c`;\n}\n");
  ASSERT_EQ(p.swift, "{\n    x = \"\"\"\na\\(b)c\n\"\"\";\n}\n");
  // The template's start and end, each piece's start and end, the start of b
  // (an identifier records no end).
  EXPECT_EQ(entries(p), "0@0:0 4@1:4 8@1:8 9@2:0 10@2:1 12@2:3 14@2:5 15@2:6 16@3:3 18@4:0 ");
}

TEST(Positions, NoEntryTwiceAndNoneWithoutASourceMap) {
  const std::string source = "{ a(); }\nwhile (a) { b(c, d); }\nclass A { m(): void {} }\n";
  const Printed with = print_with_positions(source);
  const Printed without = print_source(source);
  EXPECT_EQ(with.swift, without.swift);
  EXPECT_TRUE(without.positions.empty());
  EXPECT_FALSE(with.positions.empty());
  for (size_t i = 0; i < with.positions.size(); ++i) {
    for (size_t j = i + 1; j < with.positions.size(); ++j) {
      EXPECT_FALSE(with.positions[i] == with.positions[j]) << i << " " << j;
    }
  }
}

TEST(Positions, CommentsRecordTheirDelimiters) {
  // A block comment: its start and two before its end; a line comment: its
  // start and its end.
  const Printed p = print_with_positions("/* c */ a;\n// d\nb;\n");
  ASSERT_EQ(p.swift, "/* c */ a;\n// d\nb;\n");
  EXPECT_EQ(entries(p), "0@0:0 5@0:5 8@0:8 11@1:0 15@1:4 16@2:0 ");
}

TEST(Positions, ParenRecordsOneBeforeItsEnd) {
  const Printed p = print_with_positions("(a);\n");
  ASSERT_EQ(p.swift, "(a);\n");
  EXPECT_EQ(entries(p), "0@0:0 1@0:1 2@0:2 ");
}

}  // namespace
}  // namespace kuv_swift_codegen::test
