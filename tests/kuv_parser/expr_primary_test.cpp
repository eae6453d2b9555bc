// Primary expressions: array literals with holes and trailing commas, regular
// expressions and their flag checks, identifiers and the arrows that start
// with one, private names, and inputs where no expression starts.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_util.hpp"

namespace kuv_parser::test {
namespace {

// Parses primary expressions and compares the printed tree and both error strings, with one table
// per group of inputs. Tests outside the tables cover what those leave out: the comma positions
// kept in the parser state, the effect of the context on names and loop heads, and the fields of
// an arrow node. Where the parser must be questioned after the parse, the test builds it from a
// Source and keeps both alive.
struct Case {
  const char* text;
  const char* shape;  // "" when the parse fails
  const char* fatal;
  const char* recorded;
};

class Primary : public ::testing::TestWithParam<Case> {};

TEST_P(Primary, ParsesAndReports) {
  const Case& c = GetParam();
  ExprRun run = run_expr(c.text);
  EXPECT_EQ(run.fatal, c.fatal) << c.text;
  EXPECT_EQ(run.recorded, c.recorded) << c.text;
  if (run.ok) {
    EXPECT_EQ(shape(*run.expr), c.shape) << c.text;
  }
}

// A comma with no element before it makes a hole, printed `_`, but one after an element just ends
// that element: `[,]` has one hole, `[, ,]` two, `[1,]` none. The missing comma in `[1 2]` is
// reported at the second number, 3..4; behind the four characters `x = ` that becomes 7..8.
INSTANTIATE_TEST_SUITE_P(
    Arrays, Primary,
    ::testing::Values(Case{"[]", "[]", "", ""}, Case{"[1, , 2]", "[1 _ 2]", "", ""},
                      Case{"[,]", "[_]", "", ""}, Case{"[, ,]", "[_ _]", "", ""},
                      Case{"[1,]", "[1]", "", ""}, Case{"[...a, b]", "[...a b]", "", ""},
                      Case{"[a in b]", "[(in a b)]", "", ""},
                      Case{"[1 2]", "", "Expected ',', got 'numeric literal (2, 2)' @3..4", ""},
                      Case{"x = [1 2]", "", "Expected ',', got 'numeric literal (2, 2)' @7..8", ""},
                      Case{"[1", "", "Expected ']', got '<eof>' @1..2", ""},
                      Case{"[...]", "", "Expression expected @4..5", ""}));

constexpr const char* kDupG = "Duplicated regular expression flag 'g'.";

// Flag errors are recorded and the literal stays in the tree. They span the whole literal and come
// once per kind: `/x/qq` has one unknown-flag error at 0..5, and `/x/gqg` has the unknown-flag
// error before the duplicate one.
INSTANTIATE_TEST_SUITE_P(
    RegularExpressions, Primary,
    ::testing::Values(Case{"/ab+c/gi", "/ab+c/gi", "", ""}, Case{"/[/]/", "/[/]/", "", ""},
                      Case{"/=x/", "/=x/", "", ""}, Case{"/x/dgimsuy", "/x/dgimsuy", "", ""},
                      Case{"/x/gg", "/x/gg", "", "Duplicated regular expression flag 'g'. @0..5\n"},
                      Case{"/x/gimg", "/x/gimg", "",
                           "Duplicated regular expression flag 'g'. @0..7\n"},
                      Case{"/x/q", "/x/q", "", "Unknown regular expression flags. @0..4\n"},
                      Case{"/x/qq", "/x/qq", "", "Unknown regular expression flags. @0..5\n"},
                      Case{"/x/gqg", "/x/gqg", "",
                           "Unknown regular expression flags. @0..6\nDuplicated regular expression "
                           "flag 'g'. @0..6\n"},
                      // After an operand `/` divides.
                      Case{"a / b / c", "(/ (/ a b) c)", "", ""},
                      Case{"[/a/, /b/]", "[/a/ /b/]", "", ""},
                      Case{"/x", "", "Unterminated regexp literal @0..2", ""}));

// A line break decides some of these rows: with one before `=>`, or between `async` and
// `function`, the result is the first name alone. `async x` on one line has no such way out and
// fails for want of `=>`.
INSTANTIATE_TEST_SUITE_P(
    IdentifiersAndArrows, Primary,
    ::testing::Values(Case{"this", "this", "", ""}, Case{"#x", "#x", "", ""},
                      Case{"let", "let", "", ""}, Case{"async", "async", "", ""},
                      Case{"async\nfunction", "async", "", ""}, Case{"x => x", "(=> x x)", "", ""},
                      Case{"x\n=> x", "x", "", ""}, Case{"async x => x", "(async=> x x)", "", ""},
                      Case{"async as => 1", "(async=> as 1)", "", ""},
                      Case{"a => b => c", "(=> a (=> b c))", "", ""},
                      Case{"async x", "", "Expected '=>', got '<eof>' @6..7", ""},
                      Case{"enum", "", "Expression expected @0..4", ""},
                      Case{"# x", "#x", "", ""}));

// The span covers the word as written: six characters of escape plus the four of `sync` give
// 0..10, not the five letters of `async`.
constexpr const char* kEscapedAsync = "Unexpected escape sequence in reserved word: async @0..10\n";

// An escaped `async` is a name: as a callee or an operand it parses as one;
// where only the keyword fits (an arrow after it) the arrow is kept and the
// word refused.
INSTANTIATE_TEST_SUITE_P(
    EscapedWords, Primary,
    ::testing::Values(Case{"\\u0061sync", "async", "", ""},
                      Case{"\\u0061sync(x)", "(call async x)", "", ""},
                      Case{"\\u0061sync(x) => x", "(async=> x x)", "", kEscapedAsync},
                      Case{"\\u0061sync x => x", "(async=> x x)", "", kEscapedAsync},
                      Case{"x.\\u0074arget", "(. x target)", "", ""}));

TEST(ArrayTrailingComma, IsRecordedAtTheArrayStart) {
  Source src("[[1,], 2]");
  Parser parser = src.parser();
  auto result = parser.parse_expr();
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(shape(**result), "[[1] 2]");
  // The inner array (at offset 1) had a trailing comma, the outer one not.
  auto comma = parser.state().trailing_commas.get(src.pos(1));
  // The map is keyed by where the array starts, and the value is the span of the comma itself,
  // here right after the `1` at offset 2.
  ASSERT_TRUE(comma.has_value());
  EXPECT_EQ(rel_span(*comma), "@3..4");
  EXPECT_FALSE(parser.state().trailing_commas.contains(src.pos(0)));
}

TEST(StrictNames, ReservedReferenceNamesAreModuleModeErrors) {
  ExprRun module = run_expr_in("static", module_ctx());
  ASSERT_TRUE(module.ok) << module.fatal;
  EXPECT_EQ(module.recorded, "`static` cannot be used as an identifier in strict mode @0..6\n");
  ExprRun script = run_expr_in("static", Context{});
  ASSERT_TRUE(script.ok) << script.fatal;
  EXPECT_EQ(script.recorded, "");
}

TEST(ForHeads, AsyncOfIsTheLeftSideNotAnArrow) {
  Context head;
  head.in_for_loop_head = true;
  // Only an assignment expression that begins at `async` may be an arrow.
  Source src("async of xs");
  Parser parser = src.parser(Syntax::type_script(), head);
  auto result = parser.parse_assignment_expr();
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(shape(**result), "async");
  // The refused left side is a recorded error, not a fatal one: the parse succeeds with `async` as
  // its whole tree and leaves `of xs` unread.
  EXPECT_EQ(message_lines(parser.input().iter().take_errors()),
            "The left-hand side of a `for...of` statement may not be `async` @0..5\n");

  // The other head flag stays set, so the two runs differ in this flag alone. A new parser is
  // needed because the first has already read its text and given up its errors.
  head.in_for_await_head = true;
  Source src2("async of xs");
  Parser parser2 = src2.parser(Syntax::type_script(), head);
  auto result2 = parser2.parse_assignment_expr();
  ASSERT_TRUE(result2);
  EXPECT_EQ(message_lines(parser2.input().iter().take_errors()), "");
}

TEST(Arrows, SingleParameterArrowsSpanFromTheParameter) {
  ExprRun run = run_expr("async x => x");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& arrow = kuv_ast::get_node<kuv_ast::ArrowExpr>(run.expr->base());
  EXPECT_TRUE(arrow.is_async);
  EXPECT_FALSE(arrow.is_generator);
  // With `async` in front the span starts at that word, offset 0, not at the parameter at 6.
  EXPECT_EQ(rel_span(arrow.span), "@0..12");
  ASSERT_EQ(arrow.params.size(), 1u);
}

// The forbidden name is recorded at 0..4 and the arrow is still built, so the parse succeeds.
TEST(Arrows, EvalAsArrowParameterInStrictCode) {
  ExprRun run = run_expr_in("eval => 1", module_ctx());
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(run.recorded,
            "'eval' and 'arguments' cannot be used as a binding identifier in strict mode @0..4\n");
}

}  // namespace
}  // namespace kuv_parser::test
