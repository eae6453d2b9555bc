// A keyword directly inside call or grouping parentheses becomes a name only
// when an assignment `=` follows it (`f(default = 1)`); an `==`, `===` or
// `=>` after it leaves the keyword what it is, so `(this === y)` compares the
// receiver instead of naming a variable called "this". Checked here on the
// trees the parser builds from the lexer's words.
#include <gtest/gtest.h>

#include <string>

#include "expr_test_util.hpp"

namespace kuv_parser::test {
namespace keyword_as_name {
namespace {

struct Case {
  const char* src;
  std::string shape;  // the tree's shape
  int receivers;      // `this` expressions in the tree
};

size_t count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

TEST(KeywordAsName, ComparisonsAndArrowsKeepTheKeyword) {
  const Case cases[] = {
      {"(this === y)", "(paren (=== this y))", 1},
      {"(this == x)", "(paren (== this x))", 1},
      {"f(this == x)", "(call f (== this x))", 1},
      {"f(this !== x, this)", "(call f (!== this x) this)", 2},
      {"f(this\n  ===\n  x)", "(call f (=== this x))", 1},
      {"f(this /* c */ == x)", "(call f (== this x))", 1},
      {"f(this.a = 1)", "(call f (= (. this a) 1))", 1},
  };
  for (const Case& c : cases) {
    ExprRun r = run_expr(c.src);
    ASSERT_TRUE(r.ok) << c.src << ": " << r.fatal;
    EXPECT_EQ(shape(*r.expr), c.shape) << c.src;
    // The shape prints a name "this" and the receiver alike; the tree's JSON
    // tells them apart.
    std::string json;
    kuv_ast::serialize(*r.expr, json);
    EXPECT_EQ(count(json, "\"ThisExpression\""), size_t(c.receivers)) << c.src << "\n" << json;
    EXPECT_EQ(count(json, "\"value\":\"this\""), 0u) << c.src << "\n" << json;
  }
}

// The identifier the keyword becomes carries the keyword's text; where it
// is a plain assignment target the tree shows that name.
TEST(KeywordAsName, AnAssignmentMakesTheKeywordAName) {
  ExprRun r = run_expr("f(this = 1)");
  ASSERT_TRUE(r.ok) << r.fatal;
  EXPECT_EQ(shape(*r.expr), "(call f (= this 1))");
  const auto& call = std::get<kuv_ast::CallExpr>(r.expr->base());
  ASSERT_EQ(call.args.size(), 1u);
  const auto& assign = std::get<kuv_ast::AssignExpr>(call.args[0].expr->base());
  // Not the receiver: a binding named "this".
  const auto* target = std::get_if<kuv_ast::Box<kuv_ast::Pat>>(&assign.left);
  ASSERT_NE(target, nullptr);
  const auto* id = std::get_if<kuv_ast::BindingIdent>(&**target);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->id.sym.view(), "this");
}

}  // namespace
}  // namespace keyword_as_name
}  // namespace kuv_parser::test
