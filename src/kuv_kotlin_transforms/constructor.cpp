#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

void Constructor::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// Only the body's own statements are looked at: a `super(...)` inside a
// nested block stays where it is. Neither parameters nor body are walked.
void Constructor::visit_mut_constructor(kuv_ast::Constructor& c) {
  if (!c.body) return;
  std::vector<kuv_ast::Stmt>& stmts = c.body->stmts;
  size_t kept = 0;
  for (size_t i = 0; i < stmts.size(); ++i) {
    auto* expr_stmt = std::get_if<kuv_ast::ExprStmt>(&stmts[i]);
    auto* call = expr_stmt != nullptr ? std::get_if<kuv_ast::CallExpr>(&*expr_stmt->expr) : nullptr;
    if (call != nullptr && std::holds_alternative<kuv_ast::Super>(call->callee)) {
      c.super_expr = std::move(*call);
      continue;
    }
    if (kept != i) stmts[kept] = std::move(stmts[i]);
    ++kept;
  }
  stmts.erase(stmts.begin() + static_cast<std::ptrdiff_t>(kept), stmts.end());
}

}  // namespace kuv_kotlin_transforms
