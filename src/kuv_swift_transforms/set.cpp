/*
 * Renames `Set` and drops its type arguments in one walk. The overrides for type references, calls
 * and constructions test for the old name first and only then walk into the children, where the
 * identifier is renamed. Walking first would leave `KUVSet` in place and the test would no longer
 * match.
 */
#include "kuv_swift_transforms/names.hpp"
#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace {

bool is_set(const kuv_ast::Expr& callee) { return names::ident_named(callee, "Set") != nullptr; }

}  // namespace

void Set::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void Set::visit_mut_ident(kuv_ast::Ident& i) { names::rename(i, "Set", "KUVSet"); }

// A qualified name (`ns.Set<T>`) is some other type and keeps its arguments.
void Set::visit_mut_ts_type_ref(kuv_ast::TsTypeRef& r) {
  const auto* name = std::get_if<kuv_ast::Ident>(&r.type_name);
  if (name != nullptr && name->sym.view() == "Set") r.type_params.reset();
  kuv_visit::visit_mut_ts_type_ref(*this, r);
}

void Set::visit_mut_call_expr(kuv_ast::CallExpr& e) {
  if (e.type_args) {
    const auto* callee = std::get_if<kuv_ast::Box<kuv_ast::Expr>>(&e.callee);
    // Only a callee that is the bare identifier counts; for other callees the type arguments stay.
    if (callee != nullptr && is_set(**callee)) e.type_args.reset();
  }
  kuv_visit::visit_mut_call_expr(*this, e);
}

void Set::visit_mut_new_expr(kuv_ast::NewExpr& e) {
  if (e.type_args && is_set(*e.callee)) e.type_args.reset();
  kuv_visit::visit_mut_new_expr(*this, e);
}

}  // namespace kuv_swift_transforms
