/*
 * Wraps an arrow's expression body in a block with a single return; arrows that already have a
 * block pass through unchanged.
 */
#include "kuv_transforms/arrow_function.hpp"

#include <utility>
#include <vector>

namespace kuv_transforms {

void ArrowFunction::visit_mut_arrow_expr(kuv_ast::ArrowExpr& arrow) {
  if (auto* expr = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&arrow.body)) {
    std::vector<kuv_ast::Stmt> stmts;
    stmts.push_back(kuv_ast::ReturnStmt{.span = {}, .arg = std::move(*expr)});
    arrow.body = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(stmts)};
  }
  // Walking after the wrap also reaches arrows inside the new return, as in `x => y => x + y`.
  kuv_visit::visit_mut_arrow_expr(*this, arrow);
}

}  // namespace kuv_transforms
