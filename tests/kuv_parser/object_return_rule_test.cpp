// The dialect's return-annotation rule on function bodies built by hand, so
// that each case states exactly the statement list it is about.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kuv_parser/parser/pat.hpp"

namespace kuv_parser::test {
namespace {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Stmt;

// Offsets are made up, with no source text behind them; children get ranges inside their return,
// such as a number at 10..11 within a return at 5..20.
SourceSpan at(uint32_t lo, uint32_t hi) { return SourceSpan(BytePosition(lo), BytePosition(hi)); }

Box<Expr> num() {
  return Box<Expr>(
      Expr(kuv_ast::Lit(kuv_ast::Number{.span = at(10, 11), .value = 1.0, .raw = std::nullopt})));
}
Box<Expr> object() {
  return Box<Expr>(
      Expr(kuv_ast::ObjectLit{.span = at(10, 12), .props = {}, .super_class = std::nullopt}));
}
// Wraps the same number that fails when returned bare, so a pass can only come from the as
// expression around it.
Box<Expr> as_expr() {
  return Box<Expr>(Expr(
      kuv_ast::TsAsExpr{.span = at(10, 16), .expr = num(), .type_ann = Box<kuv_ast::TsType>()}));
}
// The object inside passes when returned directly; the failing row built from this shows that the
// check does not look through parentheses.
Box<Expr> paren_object() {
  return Box<Expr>(Expr(kuv_ast::ParenExpr{.span = at(10, 14), .expr = object()}));
}
Box<Expr> non_null_object() {
  return Box<Expr>(Expr(kuv_ast::TsNonNullExpr{.span = at(10, 13), .expr = object()}));
}

// Every return gets the span 5..20, so two returns in one body differ only by their place in the
// list. Passing nullopt gives the bare return.
Stmt ret(std::optional<Box<Expr>> arg) {
  return Stmt(kuv_ast::ReturnStmt{.span = at(5, 20), .arg = std::move(arg)});
}
Stmt expr_stmt() { return Stmt(kuv_ast::ExprStmt{.span = at(21, 24), .expr = num()}); }
Stmt block(std::vector<Stmt> stmts) {
  return Stmt(kuv_ast::BlockStmt{.span = at(5, 30), .stmts = std::move(stmts)});
}

// Builds the statement lists of the table below.
std::vector<Stmt> list(std::initializer_list<int> codes) {
  // 0: return 1, 1: return {}, 2: return x as T, 3: return ({}), 4: return,
  // 5: expression statement, 6: block holding return 1, 7: return {}!
  std::vector<Stmt> out;
  // Statements keep the order of the codes, which the rule depends on: {1, 5, 0} ends in return 1
  // and fails, while {0, 1} ends in return {} and passes. A code without a case adds nothing.
  for (int code : codes) {
    switch (code) {
      case 0:
        out.push_back(ret(num()));
        break;
      case 1:
        out.push_back(ret(object()));
        break;
      case 2:
        out.push_back(ret(as_expr()));
        break;
      case 3:
        out.push_back(ret(paren_object()));
        break;
      case 4:
        out.push_back(ret(std::nullopt));
        break;
      case 5:
        out.push_back(expr_stmt());
        break;
      case 6: {
        std::vector<Stmt> inner;
        inner.push_back(ret(num()));
        out.push_back(block(std::move(inner)));
        break;
      }
      case 7:
        out.push_back(ret(non_null_object()));
        break;
    }
  }
  return out;
}

struct RuleCase {
  const char* name;
  // Does not own its elements: the backing array lives as long as the table row whose braces
  // initialize it, so a copy of a row must not outlive the table.
  std::initializer_list<int> body;
  // Rows are filled by position, so a failing row has to spell out the three flags before its
  // final true.
  bool annotated = false;
  bool has_body = true;
  bool typescript = true;
  bool fails = false;
};

TEST(ReturnAnnotationRule, LastTopLevelReturnDecides) {
  const RuleCase cases[] = {
      {"a value return fails", {0}, false, true, true, true},
      {"an object literal passes", {1}},
      {"an as expression passes", {2}},
      {"a parenthesized object literal fails", {3}, false, true, true, true},
      {"a non-null object literal fails", {7}, false, true, true, true},
      {"a bare return passes", {4}},
      {"no return passes", {5, 5}},
      {"statements after the return do not hide it", {0, 5}, false, true, true, true},
      {"returns nested in blocks are not looked into", {6}},
      {"the last return counts, not the first", {1, 5, 0}, false, true, true, true},
      {"an earlier value return is not checked", {0, 1}},
      {"an annotation exempts the function", {0}, true},
      {"a function without body is exempt", {0}, false, false},
      {"outside the dialect's syntax nothing is checked", {0}, false, true, false},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    kuv_ast::Function fn;
    fn.span = at(1, 40);
    if (c.has_body) fn.body = kuv_ast::BlockStmt{.span = at(3, 40), .stmts = list(c.body)};
    // Only the presence of an annotation matters here, so a default-constructed one is enough.
    if (c.annotated) fn.return_type = Box<kuv_ast::TsTypeAnn>();
    const Syntax syntax = c.typescript ? Syntax::type_script() : Syntax::ecma_script();
    std::optional<Error> error = parser::check_return_annotation(syntax, fn);
    // A mismatch ends the whole test, leaving later rows unrun; the trace above names the row.
    ASSERT_EQ(error.has_value(), c.fails);
    if (error) {
      EXPECT_EQ(error->kind().kind(), SyntaxError::KUVReturnType);
      EXPECT_EQ(error->msg().view(), "A type annotation is required on a return.");
      // The error covers the whole function, 1..40, not the offending return at 5..20.
      EXPECT_EQ(error->span(), fn.span);
    }
  }
}

}  // namespace
}  // namespace kuv_parser::test
