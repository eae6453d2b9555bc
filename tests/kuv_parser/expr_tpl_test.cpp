// Template literals and tagged templates: quasis and expressions in order,
// tails, cooked and raw texts, the refusal of tagged templates under
// TypeScript, and the errors of unfinished templates.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_util.hpp"

namespace kuv_parser::test {
namespace expr_tpl {
namespace {

// An owned copy of the parts of a template chunk that the tests compare. The span is left out, so
// table rows need not state it; QuasiSpansCoverTheirChunks checks spans separately.
struct Quasi {
  std::string raw;
  // No value differs from an empty string: an empty chunk cooks to "", while a chunk with a bad
  // escape, allowed only after a tag, has no cooked text.
  std::optional<std::string> cooked;
  bool tail;
};

// Copies the chunks in source order. Chunks of a template nested in an expression are not visited.
std::vector<Quasi> quasis_of(const kuv_ast::Tpl& tpl) {
  std::vector<Quasi> out;
  for (const auto& q : tpl.quasis) {
    out.push_back({std::string(q.raw.view()),
                   q.cooked ? std::optional<std::string>(q.cooked->str()) : std::nullopt, q.tail});
  }
  return out;
}

// Needed by EXPECT_EQ on the vectors, which compares them element by element.
bool operator==(const Quasi& a, const Quasi& b) {
  return a.raw == b.raw && a.cooked == b.cooked && a.tail == b.tail;
}
void PrintTo(const Quasi& q, std::ostream* os) {
  *os << "{raw=" << q.raw << " cooked=" << (q.cooked ? *q.cooked : "<none>") << " tail=" << q.tail
      << "}";
}

// One row of the table. The text must be a single untagged template from its first byte to its
// last, because the test also checks that the root's span covers the whole text.
struct TplCase {
  const char* text;
  const char* shape;
  std::vector<Quasi> quasis;
};

class Templates : public ::testing::TestWithParam<TplCase> {};

// Checks each row in two ways: `shape` covers the grouping and the expressions, and the chunk list
// adds the cooked texts and tail flags.
TEST_P(Templates, AlternateQuasisAndExpressions) {
  const TplCase& c = GetParam();
  ExprRun run = run_expr(c.text);
  ASSERT_TRUE(run.ok) << c.text << ": " << run.fatal;
  EXPECT_EQ(shape(*run.expr), c.shape);
  const auto& tpl = std::get<kuv_ast::Tpl>(run.expr->base());
  // Chunks surround the expressions, so empty ones are kept: `${a}${b}` has two expressions and
  // three chunks, and only the last is a tail.
  EXPECT_EQ(tpl.quasis.size(), tpl.exprs.size() + 1);
  EXPECT_EQ(quasis_of(tpl), c.quasis);
  EXPECT_EQ(rel_span(tpl.span), "@0.." + std::to_string(std::string_view(c.text).size()));
}

INSTANTIATE_TEST_SUITE_P(
    Untagged, Templates,
    ::testing::Values(
        TplCase{"``", "(tpl \"\")", {{"", "", true}}},
        TplCase{"`a${b}c`", "(tpl \"a\" b \"c\")", {{"a", "a", false}, {"c", "c", true}}},
        TplCase{"`${a}${b}`",
                "(tpl \"\" a \"\" b \"\")",
                {{"", "", false}, {"", "", false}, {"", "", true}}},
        TplCase{"`\\x41${1 + 2}`",
                "(tpl \"\\x41\" (+ 1 2) \"\")",
                {{"\\x41", "A", false}, {"", "", true}}},
        // `in` inside `${}` is an operator even where the
        // surrounding context excludes it.
        TplCase{"`${a in b}`", "(tpl \"\" (in a b) \"\")", {{"", "", false}, {"", "", true}}},
        TplCase{"`a${`b${c}`}`",
                "(tpl \"a\" (tpl \"b\" c \"\") \"\")",
                {{"a", "a", false}, {"", "", true}}}));

// Chunk spans leave out the backquotes, `${` and `}`. Here `ab` takes bytes 1 to 3, `${x}` bytes 3
// to 7, and `cd` bytes 7 to 9.
TEST(Templates, QuasiSpansCoverTheirChunks) {
  ExprRun run = run_expr("`ab${x}cd`");
  ASSERT_TRUE(run.ok) << run.fatal;
  const auto& tpl = std::get<kuv_ast::Tpl>(run.expr->base());
  ASSERT_EQ(tpl.quasis.size(), 2u);
  EXPECT_EQ(rel_span(tpl.quasis[0].span), "@1..3");
  EXPECT_EQ(rel_span(tpl.quasis[1].span), "@7..9");
}

struct ErrorCase {
  const char* text;
  const char* fatal;
};

class TemplateErrors : public ::testing::TestWithParam<ErrorCase> {};

// Compares the fatal error only; errors recorded along the way are not looked at.
TEST_P(TemplateErrors, FailWithTheExpectedMessage) {
  const ErrorCase& c = GetParam();
  ExprRun run = run_expr(c.text);
  ASSERT_FALSE(run.ok) << c.text;
  EXPECT_EQ(run.fatal, c.fatal) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    TypeScript, TemplateErrors,
    ::testing::Values(
        // Tagged templates are refused on the backquote after the tag,
        // whatever the template holds.
        ErrorCase{"tag`x`", "Tagged Templates is not supported. @3..4"},
        ErrorCase{"a.b`x${1}y`", "Tagged Templates is not supported. @3..4"},
        ErrorCase{"f()`\\unicode`", "Tagged Templates is not supported. @3..4"},
        ErrorCase{"f<T>`x`", "Tagged Templates is not supported. @4..5"},
        ErrorCase{"`${a;`", "Expected '}', got ';' @4..5"},
        ErrorCase{"`\\u{zz}`",
                  "Bad character escape sequence, expected 1-6 hex characters @1..4"}));

// The syntax is passed explicitly because the default, TypeScript, refuses tags. The outer span
// starts at the tag, the inner one at the backquote after its three bytes.
TEST(TaggedTemplates, AreBuiltUnderEcmaScript) {
  ExprRun run = run_expr("tag`a${b}c`", Syntax::ecma_script());
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(shape(*run.expr), "(tagged tag (tpl \"a\" b \"c\"))");
  const auto& tagged = kuv_ast::get_node<kuv_ast::TaggedTpl>(run.expr->base());
  EXPECT_EQ(rel_span(tagged.span), "@0..11");
  EXPECT_EQ(rel_span(tagged.tpl.span), "@3..11");
  EXPECT_FALSE(tagged.type_params.has_value());
}

TEST(TaggedTemplates, KeepAChunkThatDoesNotCookWithoutACookedText) {
  ExprRun tagged = run_expr("t`\\u{zz}`", Syntax::ecma_script());
  ASSERT_TRUE(tagged.ok) << tagged.fatal;
  const auto& tpl = kuv_ast::get_node<kuv_ast::TaggedTpl>(tagged.expr->base()).tpl;
  ASSERT_EQ(tpl.quasis.size(), 1u);
  EXPECT_FALSE(tpl.quasis[0].cooked.has_value());
  EXPECT_EQ(tpl.quasis[0].raw.view(), "\\u{zz}");
  // The same template without a tag fails on the escape.
  ExprRun untagged = run_expr("`\\u{zz}`", Syntax::ecma_script());
  // Only the failure matters here; the TypeScript table above states the message for this same
  // text.
  EXPECT_FALSE(untagged.ok);
}

// A tagged template can itself be the tag of the next one, and a member access can follow, so the
// tree nests to the left.
TEST(TaggedTemplates, ChainAfterATagIsRead) {
  ExprRun run = run_expr("a.b`x``y`.c", Syntax::ecma_script());
  ASSERT_TRUE(run.ok) << run.fatal;
  EXPECT_EQ(shape(*run.expr), "(. (tagged (tagged (. a b) (tpl \"x\")) (tpl \"y\")) c)");
}

}  // namespace
}  // namespace expr_tpl
}  // namespace kuv_parser::test
