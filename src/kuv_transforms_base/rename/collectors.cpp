#include "kuv_transforms_base/rename/collector.hpp"
#include "kuv_transforms_base/rename/eval.hpp"

namespace kuv_transforms_base::rename {

namespace {

// The walks both collectors share: only computed keys and computed member
// names hold identifiers of interest, and a named export contributes only
// its assertions (a re-export from another module not even those).
template <class V>
void visit_computed_only(V& v, const kuv_ast::PropName& n) {
  if (const auto* c = std::get_if<kuv_ast::ComputedPropName>(&n.base())) v.visit_expr(*c->expr);
}
template <class V>
void visit_member(V& v, const kuv_ast::MemberExpr& e) {
  v.visit_expr(*e.obj);
  if (const auto* c = std::get_if<kuv_ast::ComputedPropName>(&e.prop.base()))
    v.visit_expr(*c->expr);
}
template <class V>
void visit_computed_super_prop(V& v, const kuv_ast::SuperPropExpr& e) {
  if (const auto* c = std::get_if<kuv_ast::ComputedPropName>(&e.prop.base()))
    v.visit_expr(*c->expr);
}
template <class V>
void visit_export(V& v, const kuv_ast::NamedExport& e) {
  if (e.src) return;
  v.visit_opt_object_lit(e.asserts);
}

}  // namespace

namespace collector {

void IdCollector::visit_ident(const kuv_ast::Ident& id) {
  if (id.span.ctxt == kuv_common::HygieneContext::empty()) return;
  ids.insert(kuv_ast::IdentKey(id.sym, id.span.ctxt));
}
void IdCollector::visit_prop_name(const kuv_ast::PropName& n) { visit_computed_only(*this, n); }
void IdCollector::visit_member_expr(const kuv_ast::MemberExpr& e) { visit_member(*this, e); }
void IdCollector::visit_super_prop_expr(const kuv_ast::SuperPropExpr& e) {
  visit_computed_super_prop(*this, e);
}
void IdCollector::visit_named_export(const kuv_ast::NamedExport& e) { visit_export(*this, e); }

}  // namespace collector

namespace eval {

void EvalFinder::visit_callee(const kuv_ast::Callee& c) {
  const auto* e = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&c.base());
  if (e == nullptr) return;
  visit_expr(**e);
  const auto* id = std::get_if<kuv_ast::Ident>(&(*e)->base());
  if (id != nullptr && id->sym == std::string_view("eval")) found = true;
}
void EvalFinder::visit_with_stmt(const kuv_ast::WithStmt& s) {
  if (with_counts) {
    found = true;
    return;
  }
  kuv_visit::visit_with_stmt(*this, s);
}
void EvalFinder::visit_prop_name(const kuv_ast::PropName& n) { visit_computed_only(*this, n); }
void EvalFinder::visit_member_expr(const kuv_ast::MemberExpr& e) { visit_member(*this, e); }
void EvalFinder::visit_super_prop_expr(const kuv_ast::SuperPropExpr& e) {
  visit_computed_super_prop(*this, e);
}
void EvalFinder::visit_named_export(const kuv_ast::NamedExport& e) { visit_export(*this, e); }

}  // namespace eval

}  // namespace kuv_transforms_base::rename
