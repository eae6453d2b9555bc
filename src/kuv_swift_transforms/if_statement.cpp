/*
 * Puts each unbraced branch of an `if` in a block, since Swift requires the braces; `else if`
 * becomes `else { if ... }`.
 */
#include <utility>
#include <vector>

#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace {

void wrap_in_block(kuv_ast::Box<kuv_ast::Stmt>& branch) {
  if (std::holds_alternative<kuv_ast::BlockStmt>(*branch)) return;
  std::vector<kuv_ast::Stmt> stmts;
  stmts.push_back(branch.take());
  *branch = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(stmts)};
}

}  // namespace

void IfStatement::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void IfStatement::visit_mut_if_stmt(kuv_ast::IfStmt& s) {
  wrap_in_block(s.cons);
  if (s.alt) wrap_in_block(*s.alt);
  // Walks after the wrapping, so an `if` nested in a branch is reached through its new block.
  kuv_visit::visit_mut_if_stmt(*this, s);
}

}  // namespace kuv_swift_transforms
