// The walks the identifier and eval collectors share: only computed property
// keys and computed member names hold identifiers of interest, an export
// list contributes only its assertions (a re-export from another module not
// even those), and nothing inside type syntax or export specifiers is
// looked at.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::rename {

template <class V>
class CollectorWalks : public kuv_visit::VisitSkipTypeEntries<V> {
 public:
  void visit_prop_name(const kuv_ast::PropName& n) {
    if (const auto* c = std::get_if<kuv_ast::ComputedPropName>(&n.base()))
      self().visit_expr(*c->expr);
  }
  void visit_member_expr(const kuv_ast::MemberExpr& e) {
    self().visit_expr(*e.obj);
    if (const auto* c = std::get_if<kuv_ast::ComputedPropName>(&e.prop.base())) {
      self().visit_expr(*c->expr);
    }
  }
  void visit_super_prop_expr(const kuv_ast::SuperPropExpr& e) {
    if (const auto* c = std::get_if<kuv_ast::ComputedPropName>(&e.prop.base())) {
      self().visit_expr(*c->expr);
    }
  }
  void visit_named_export(const kuv_ast::NamedExport& e) {
    if (!e.src) self().visit_opt_object_lit(e.asserts);
  }
  void visit_accessibility(const kuv_ast::Accessibility&) {}
  void visit_export_default_specifier(const kuv_ast::ExportDefaultSpecifier&) {}
  void visit_export_named_specifier(const kuv_ast::ExportNamedSpecifier&) {}
  void visit_export_namespace_specifier(const kuv_ast::ExportNamespaceSpecifier&) {}

 private:
  V& self() { return static_cast<V&>(*this); }
};

}  // namespace kuv_transforms_base::rename
