// Kotlin pass checks on trees the parser does not produce (operands without
// their parentheses, negative number literals) and on what the printed text
// cannot show (spans).
#include <gtest/gtest.h>

#include "kuv_visit/visit.hpp"
#include "pass_util.hpp"

namespace kuv_kotlin_transforms::test {
namespace {

// Drops every parenthesized expression, as a pass that rebuilt the
// expressions might leave them.
struct DropParens : kuv_visit::VisitMut<DropParens> {
  void visit_mut_expr(kuv_ast::Expr& e) {
    while (auto* paren = std::get_if<kuv_ast::ParenExpr>(&e)) {
      kuv_ast::Box<kuv_ast::Expr> inner = std::move(paren->expr);
      e = inner.take();
    }
    kuv_visit::visit_mut_expr(*this, e);
  }
};

// Makes every number literal negative (-1 for 1, -0 for 0).
struct NegateNumbers : kuv_visit::VisitMut<NegateNumbers> {
  void visit_mut_number(kuv_ast::Number& n) {
    n.value = -n.value;
    n.raw.reset();
  }
};

template <class Edit>
Rewrite edit_then_tilde() {
  return [](kuv_ast::Module& m) {
    Edit edit;
    kuv_visit::visit_mut_with(m, edit);
    Tilde tilde;
    tilde.visit_mut_module(m);
    return std::string();
  };
}

TEST(Tilde, ParenthesizesOperatorOperandsWithoutParentheses) {
  const Printed p = rewrite_and_print(
      "~(a + b);\n~(a = b);\n~(-a);\n~(a++);\n~(a ? b : c);\n~(a, b);\n~(a as T);\n~~(a * b);\n",
      edit_then_tilde<DropParens>());
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.kt,
            "(a + b).inv();\n(a = b).inv();\n(-a).inv();\n(a++).inv();\n"
            "(a ? b : c).inv();\n(a, b).inv();\n(a as T).inv();\n(a * b).inv().inv();\n");
}

TEST(Tilde, ParenthesizesNegativeNumberLiterals) {
  const Printed p = rewrite_and_print("~1;\n~0;\n~~2;\n", edit_then_tilde<NegateNumbers>());
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.kt, "(-1).inv();\n(-0).inv();\n(-2).inv().inv();\n");
}

TEST(Conditional, IfExpressionKeepsTheConditionalsSpan) {
  Parsed parsed = parse_source("f(a ? b : c);");
  ASSERT_TRUE(parsed.module);
  auto& stmt = std::get<kuv_ast::ExprStmt>(std::get<kuv_ast::Stmt>(parsed.module->body[0]));
  auto& call = std::get<kuv_ast::CallExpr>(*stmt.expr);
  const kuv_common::SourceSpan span = call.args[0].expr->span();
  ASSERT_NE(span.lo.value, 0u);
  Conditional pass;
  pass.visit_mut_module(*parsed.module);
  const auto* if_expr = std::get_if<kuv_ast::IfStmt>(&*call.args[0].expr);
  ASSERT_NE(if_expr, nullptr);
  EXPECT_EQ(if_expr->span, span);
  // The branch statements are new: no position of their own.
  EXPECT_EQ(if_expr->cons->span().lo.value, 0u);
}

TEST(RunPass, NamespaceBodiesAreGroupedToo) {
  // The parser refuses namespaces in the dialect; build one around the
  // parsed statements.
  Parsed parsed = parse_source("a();\nconst x = 1;\nb();\nc();\n");
  ASSERT_TRUE(parsed.module);
  std::vector<kuv_ast::ModuleItem> inner = std::move(parsed.module->body);
  kuv_ast::TsModuleDecl ns{
      .id = kuv_ast::Ident{.sym = kuv_common::InternedStr("N")},
      .body = kuv_ast::TsNamespaceBody(kuv_ast::TsModuleBlock{.body = std::move(inner)})};
  parsed.module->body.clear();
  parsed.module->body.push_back(kuv_ast::ModuleItem(
      kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::Box<kuv_ast::TsModuleDecl>(std::move(ns))))));
  kuv_kotlin_transforms::Run pass;
  pass.visit_mut_module(*parsed.module);
  ASSERT_EQ(parsed.module->body.size(), 1u);
  const auto& decl = std::get<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(parsed.module->body[0]));
  const auto& block =
      std::get<kuv_ast::TsModuleBlock>(*std::get<kuv_ast::Box<kuv_ast::TsModuleDecl>>(decl)->body);
  ASSERT_EQ(block.body.size(), 3u);
  const auto& first = std::get<kuv_ast::Stmt>(block.body[0]);
  const auto& last = std::get<kuv_ast::Stmt>(block.body[2]);
  ASSERT_TRUE(std::holds_alternative<kuv_ast::BlockStmt>(first));
  EXPECT_EQ(std::get<kuv_ast::BlockStmt>(first).stmts.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(block.body[1])));
  ASSERT_TRUE(std::holds_alternative<kuv_ast::BlockStmt>(last));
  EXPECT_EQ(std::get<kuv_ast::BlockStmt>(last).stmts.size(), 2u);
}

}  // namespace
}  // namespace kuv_kotlin_transforms::test
