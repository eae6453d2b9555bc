// Tests of the text tests both printers share: where a blank is needed
// between two pieces of printed text, the operator and decorator tests, the
// comment test of empty blocks, identifier repair and line counting.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_codegen/codegen.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv_codegen {
namespace {

// Only a NUL directly after a backslash goes; a NUL anywhere else stays. One backslash drops at
// most one NUL, so the bytes x, backslash, NUL, NUL come back as x, backslash, NUL.
TEST(HandleInvalidUnicodes, DropsTheNulAfterABackslash) {
  struct Case {
    std::string_view text;
    std::string_view repaired;
  };
  // Texts holding a NUL carry an explicit length, because a string_view built from a plain literal
  // ends at the first NUL and would hide the very bytes under test.
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {std::string_view("a\\\0b", 4), "a\\b"},
      {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
      {"a\\b", "a\\b"},
      {std::string_view("\\\0\\\0", 4), "\\\\"},
      {std::string_view("x\\\0\0", 4), std::string_view("x\\\0", 3)},
      {"end\\", "end\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(handle_invalid_unicodes(c.text), c.repaired);
    // The view form agrees, and points into the text itself when nothing
    // changes.
    std::string storage;
    // A repaired text such as the one from "a\\\0b" is no contiguous piece of its input, so its
    // view needs other memory; storage must outlive viewed.
    const std::string_view viewed = handle_invalid_unicodes(c.text, storage);
    EXPECT_EQ(viewed, c.repaired);
    if (c.text == c.repaired) {
      // Comparing addresses, not contents, is what catches a needless copy of an unchanged text.
      EXPECT_EQ(viewed.data(), c.text.data());
    }
  }
}

// The pair holds the number of line breaks and the byte offset just past the last one. CR LF is
// one break: "a\r\nb" gives 1 and 3. A break at the very end still opens a line, so "a\rb\n" gives
// 2 and 4, the offset equal to the text's size.
TEST(ComputeLineStarts, CountsEachTerminatorKindOnce) {
  struct Row {
    std::string_view text;
    // Counts breaks, not lines: a text without a break gives 0.
    size_t lines;
    size_t last_start;
  };
  for (const Row& row :
       {Row{"", 0, 0}, Row{"abc", 0, 0}, Row{"a\nb", 1, 2}, Row{"a\r\nb", 1, 3},
        Row{"a\rb\n", 2, 4}, Row{"a\rb\nc", 2, 4}, Row{"\r", 1, 1}, Row{"\n\n", 2, 2}}) {
    EXPECT_EQ(compute_line_starts(row.text), (std::pair<size_t, size_t>{row.lines, row.last_start}))
        << row.text;
  }
}

TEST(TextSink, LinesAndUtf16ColumnsOfWrittenPieces) {
  // Pieces of one line of ASCII move the column by their length; a break
  // (LF, CR, CR LF) anywhere in a piece, or a wide character, is counted
  // as such, also past the eighth byte and in pieces longer than a word.
  const std::string face = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string e = "\xC3\xA9";             // one unit
  struct Row {
    std::vector<std::string> pieces;
    size_t line, column;
  };
  const Row rows[] = {
      {{"val", " ", "x", " = ", "1"}, 0, 9},
      {{"abcdefgh", "ijklmnopqrstuvw"}, 0, 23},
      {{"abcdefgh\nij"}, 1, 2},
      {{"abcdefghijklmnop\r\nq", "rs"}, 1, 3},
      {{"abc", "defghijk\rlm"}, 1, 2},
      {{"ab\rcdefghijk"}, 1, 9},
      {{"ab\ncdefghijk", "l"}, 1, 10},
      {{"0123456789abcdef" + e}, 0, 17},
      {{"0123456" + face + "789"}, 0, 12},
      {{"a" + face, e + "bcdefghijklmnop"}, 0, 19},
      {{"\"line one\\nstill one\"", "\n", "  next"}, 1, 6},
      {{std::string(40, 'x') + "\n" + std::string(30, 'y') + e + "\r"}, 2, 0},
  };
  for (const Row& row : rows) {
    std::string out;
    std::vector<PositionEntry> positions;
    TextSink sink(out, &positions, "\n");
    std::string all;
    for (const std::string& piece : row.pieces) {
      sink.write(std::nullopt, piece);
      all += piece;
    }
    // The bytes go out as given: a CR or CR LF inside a piece is counted as a break but not
    // rewritten to the sink's own "\n".
    EXPECT_EQ(out, all);
    EXPECT_EQ(sink.line(), row.line) << all;
    EXPECT_EQ(sink.column(), row.column) << all;
  }
}

// The two predicates do not overlap: the plain form of an operator is refused by the assignment
// test and the assigning form by the binary one. The logical && and &&= belong to neither.
TEST(BitOperatorTests, RecogniseExactlyTheBitOperators) {
  EXPECT_TRUE(is_bin_bit_op(">>>"));
  EXPECT_TRUE(is_bin_bit_op("^"));
  EXPECT_FALSE(is_bin_bit_op("&&"));
  EXPECT_FALSE(is_bin_bit_op(">>>="));
  EXPECT_TRUE(is_assign_bit_op(">>>="));
  EXPECT_TRUE(is_assign_bit_op("|="));
  EXPECT_FALSE(is_assign_bit_op("&&="));
  EXPECT_FALSE(is_assign_bit_op("&"));
}

// One expression parsed from dialect source.
kuv_ast::Box<kuv_ast::Expr> parse_expr(std::string_view text) {
  const kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                         kuv_common::BytePosition(1));
  // The parser can return an expression and still report errors it recovered from, so success
  // needs both a value and an empty list.
  std::vector<kuv_parser::Error> recovered;
  auto expr = kuv_parser::parse_file_as_expr(file, kuv_parser::Syntax::type_script(),
                                             kuv_ast::EsVersion::latest(), nullptr, recovered);
  // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
  // function that returns one.
  EXPECT_TRUE(expr.has_value() && recovered.empty()) << text;
  return expr ? std::move(*expr) : kuv_ast::Box<kuv_ast::Expr>();
}

// Shared by the four spacing tests below; what expected means depends on the predicate each of
// them calls.
struct SpacingRow {
  std::string_view source;
  bool expected;
};

// The answer comes from what would be printed first, so it passes down through left operands: "a +
// b" is true but "[a] + b" is false. A prefix operator decides by itself: "typeof a" starts with a
// word, "-a" with a sign. Quotes, slashes and brackets are false.
TEST(StartsWithAlphaNum, FollowsTheLeftmostPart) {
  const std::vector<SpacingRow> rows = {
      {"[a]", false},
      {"({})", false},
      {"`t`", false},
      {"(a)", false},
      {"typeof a", true},
      {"-a", false},
      {"!a", false},
      {"++a", false},
      {"a++", true},
      {"a + b", true},
      {"[a] + b", false},
      {"a ? b : c", true},
      {"a = b", true},
      {"[a] = b", false},
      {"a.b", true},
      {"a!", true},
      {"a as T", true},
      {"f()", true},
      {"(f)()", false},
      {"a, b", true},
      {"1", true},
      {"'s'", false},
      {"/r/", false},
      {"true", true},
      {"async () => 1", true},
      {"x => x", true},
      {"() => 1", false},
      {"({a}) => 1", false},
      {"this", true},
      {"new A()", true},
      {"a?.b", true},
      {"`t`.length", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(starts_with_alpha_num(*parse_expr(row.source)), row.expected) << row.source;
  }
}

// This looks at the kind of the last part, not strictly at the last printed character: "a[0]" is
// false, yet "f()" is true although it ends in a parenthesis.
TEST(EndsWithAlphaNum, LooksAtTheLastPart) {
  const std::vector<SpacingRow> rows = {
      {"[a]", false}, {"(a)", false}, {"a[0]", false}, {"'s'", false},
      {"a.b", true},  {"1", true},    {"f()", true},   {"({})", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ends_with_alpha_num(*parse_expr(row.source)), row.expected) << row.source;
  }
}

// A blank is needed where two signs would fuse, as "- -a" would turn into "--a", or where a word
// operator meets a name. "-+a" and "typeof (a)" read correctly without one.
TEST(ShouldEmitWhitespaceBeforeOperand, KeepsSignsApart) {
  const std::vector<SpacingRow> rows = {
      {"- -a", true},   {"-+a", false},     {"- --a", true},       {"+ ++a", true},
      {"-a", false},    {"typeof a", true}, {"typeof (a)", false}, {"!a", false},
      {"void 0", true}, {"+ +a", true},     {"+ --a", false},
  };
  for (const auto& row : rows) {
    const auto expr = parse_expr(row.source);
    // std::get throws if the variant holds another kind, so each source here must parse to a unary
    // expression at the top.
    EXPECT_EQ(should_emit_whitespace_before_operand(std::get<kuv_ast::UnaryExpr>(*expr)),
              row.expected)
        << row.source;
  }
  // A negative number (made by a pass) after a minus.
  const kuv_ast::UnaryExpr neg{
      .op = kuv_ast::UnaryOp::Minus,
      .arg = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Lit(kuv_ast::Number{.value = -1.0}))};
  // Source text gives a minus applied to 1, not a negative literal, so the node is built by hand.
  // Printed without a blank it would read "--1".
  EXPECT_TRUE(should_emit_whitespace_before_operand(neg));
}

// Besides doubled signs, "<" before "!--b" needs a blank, since "<!--" opens an HTML-like comment
// in JavaScript; "<<" ends in the same character and needs it too.
TEST(RequireSpaceBeforeRhs, KeepsOperatorsApart) {
  const std::vector<SpacingRow> rows = {
      {"a - -b", true},        {"a + -b", false},   {"a - --b", true},  {"a + ++b", true},
      {"a < !--b", true},      {"a << !--b", true}, {"a < !b", false},  {"a - (b)", false},
      {"a - (-b * c)", false}, {"a + +b", true},    {"a - ++b", false},
  };
  for (const auto& row : rows) {
    const auto expr = parse_expr(row.source);
    const auto& bin = std::get<kuv_ast::BinExpr>(*expr);
    EXPECT_EQ(require_space_before_rhs(*bin.right, bin.op), row.expected) << row.source;
  }
  // The rule descends through the left operands of a binary right side.
  const auto rhs = parse_expr("-b * c");
  // Without parentheses the right side prints its leading "-b" straight after the operator, so Sub
  // would give "--b". In the row "a - (-b * c)" the parenthesis stands between the signs and no
  // blank is needed.
  EXPECT_TRUE(require_space_before_rhs(*rhs, kuv_ast::BinaryOp::Sub));
  EXPECT_FALSE(require_space_before_rhs(*rhs, kuv_ast::BinaryOp::Add));
}

TEST(IsIgnoreDecorator, OnlyTheBareThrowsIdentifier) {
  const kuv_ast::Decorator bare{.expr = parse_expr("throws")};
  // The same name with arguments parses as a call, not an identifier, so it is not ignored.
  const kuv_ast::Decorator call{.expr = parse_expr("throws(E)")};
  const kuv_ast::Decorator other{.expr = parse_expr("other")};
  EXPECT_TRUE(is_ignore_decorator(bare));
  EXPECT_FALSE(is_ignore_decorator(call));
  EXPECT_FALSE(is_ignore_decorator(other));
}

// Both targets nest block comments: the text between "/*" and "*/" may hold
// neither marker, nor start or end with a "/" the markers would glue onto.
TEST(UnnestedCommentText, BreaksEveryMarkerAndASlashAtEitherEnd) {
  struct Case {
    std::string_view text;
    std::string_view printed;
  };
  const Case cases[] = {
      {" plain ", " plain "},
      {"", ""},
      {"* doc\n * @param a\n ", "* doc\n * @param a\n "},
      {" a/b *c ", " a/b *c "},
      {" /* ", " / * "},
      {" a /", " a / "},
      {"/", " / "},
      {"/ a", " / a"},
      {"/* /*/ */", " / * / * / * / "},
      {"/*/*", " / * / *"},
      {"**//**", "** // **"},
      {" x // y ", " x // y "},
  };
  for (const Case& c : cases) {
    std::string scratch;
    const std::string_view printed = unnested_comment_text(c.text, scratch);
    EXPECT_EQ(printed, c.printed) << c.text;
    const std::string whole = "/*" + std::string(printed) + "*/";
    // The search starts at 1 to skip the comment's own opener. A trailing slash in the text would
    // be found here, joined to the closing star.
    EXPECT_EQ(whole.find("/*", 1), std::string::npos) << whole;
    EXPECT_EQ(whole.find("*/"), whole.size() - 2) << whole;
  }
}

TEST(IsEmptyComments, AsksForCommentsBeforeTheClosingBrace) {
  kuv_common::CommentStore store;
  const kuv_common::SourceSpan block(kuv_common::BytePosition(10), kuv_common::BytePosition(20));
  EXPECT_TRUE(is_empty_comments(block, nullptr));
  EXPECT_TRUE(is_empty_comments(block, &store));
  // The span ends before 20, so 19 is the closing brace itself, and comments leading that position
  // are the ones looked up. This must follow the two checks above, which need the store empty.
  store.add_leading(
      kuv_common::BytePosition(19),
      kuv_common::SourceComment{
          .kind = kuv_common::CommentKind::Line, .span = {}, .text = kuv_common::SharedStr("c")});
  EXPECT_FALSE(is_empty_comments(block, &store));
  // The store now holds a comment, yet a default span and one far beyond it still count as empty.
  EXPECT_TRUE(is_empty_comments(kuv_common::SourceSpan(), &store));
  EXPECT_TRUE(is_empty_comments(kuv_common::SourceSpan(kuv_common::BytePosition(0xFFFF0000u),
                                                       kuv_common::BytePosition(0xFFFF0010u)),
                                &store));
}

}  // namespace
}  // namespace kuv_codegen
