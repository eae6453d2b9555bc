#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

void Conditional::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

namespace {

// Keeps the conditional's span, so positions of the output still point at
// it; the branch statements are new. Out of line, so that the walk's frame,
// one per level of an expression, stays small.
[[gnu::noinline]] void to_if_expr(kuv_ast::Expr& e, kuv_ast::CondExpr& cond) {
  kuv_ast::IfStmt if_expr{
      .span = cond.span,
      .test = std::move(cond.test),
      .cons = kuv_ast::Box<kuv_ast::Stmt>(kuv_ast::ExprStmt{.expr = std::move(cond.cons)}),
      .alt = kuv_ast::Box<kuv_ast::Stmt>(kuv_ast::ExprStmt{.expr = std::move(cond.alt)})};
  e = kuv_ast::Expr(std::move(if_expr));
}

}  // namespace

void Conditional::visit_mut_expr(kuv_ast::Expr& e) {
  if (auto* cond = std::get_if<kuv_ast::CondExpr>(&e)) to_if_expr(e, *cond);
  // Conditionals nested in the test or the branches are replaced in turn.
  kuv_visit::visit_mut_expr(*this, e);
}

}  // namespace kuv_kotlin_transforms
