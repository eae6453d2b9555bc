#include <utility>

#include "kuv_kotlin_transforms/passes.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_kotlin_transforms {

namespace {

bool is_run_label(const kuv_ast::LabeledStmt& s) { return s.label.sym.view() == "run"; }

// `block` as the body of a statement labelled `run`.
kuv_ast::Stmt run_block(kuv_ast::Stmt block) {
  return kuv_utils::labelled("run", std::move(block));
}

}  // namespace

void BlockRun::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void BlockRun::visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts) {
  for (kuv_ast::Stmt& s : stmts) {
    visit_mut_stmt(s);
    if (s.kind() == kuv_ast::Stmt::Kind::Block) s = run_block(std::move(s));
  }
}

// The case's statement is its branch body; only what it holds is walked.
void BlockRun::visit_mut_switch_case(kuv_ast::SwitchCase& c) {
  visit_mut_opt_expr(c.test);
  for (kuv_ast::Stmt& s : c.cons) visit_mut_stmt(s);
}

void BlockRun::visit_mut_labeled_stmt(kuv_ast::LabeledStmt& s) {
  visit_mut_stmt(*s.body);
  if (!is_run_label(s) && s.body->kind() == kuv_ast::Stmt::Kind::Block) {
    *s.body = run_block(std::move(*s.body));
  }
}

}  // namespace kuv_kotlin_transforms
