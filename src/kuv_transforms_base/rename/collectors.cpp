/*
 * Two walks over the syntax tree: one gathers identifier keys and notes `eval` and `with` on the
 * way, the other only answers whether either occurs. Both ask `is_direct_eval` about the callees
 * they visit. The flags are raised here and not lowered, so a walker used twice keeps its earlier
 * answer.
 */
#include "kuv_transforms_base/rename/collector.hpp"
#include "kuv_transforms_base/rename/eval.hpp"

namespace kuv_transforms_base::rename {

namespace collector {

void IdCollector::visit_ident(const kuv_ast::Ident& id) {
  if (id.span.ctxt == kuv_common::HygieneContext::empty()) return;
  kuv_ast::IdentKey key(id.sym, id.span.ctxt);
  if (declared != nullptr && declared->contains(key)) return;
  ids.insert(key);
}

void IdCollector::visit_callee(const kuv_ast::Callee& c) {
  kuv_visit::visit_callee(*this, c);
  if (eval::is_direct_eval(c)) found_eval = true;
}

void IdCollector::visit_with_stmt(const kuv_ast::WithStmt& s) {
  found_eval = true;
  // Unlike the eval finder, the walk goes on: the identifiers inside count.
  kuv_visit::visit_with_stmt(*this, s);
}

}  // namespace collector

namespace eval {

bool is_direct_eval(const kuv_ast::Callee& c) {
  const auto* e = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&c.base());
  if (e == nullptr) return false;
  const auto* id = std::get_if<kuv_ast::Ident>(&(*e)->base());
  return id != nullptr && id->sym == std::string_view("eval");
}

void EvalFinder::visit_callee(const kuv_ast::Callee& c) {
  const auto* e = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&c.base());
  if (e == nullptr) return;
  visit_expr(**e);
  if (is_direct_eval(c)) found = true;
}

void EvalFinder::visit_with_stmt(const kuv_ast::WithStmt& s) {
  if (with_counts) {
    // One `with` settles the answer, so neither its object nor its body is walked.
    found = true;
    return;
  }
  kuv_visit::visit_with_stmt(*this, s);
}

}  // namespace eval

}  // namespace kuv_transforms_base::rename
