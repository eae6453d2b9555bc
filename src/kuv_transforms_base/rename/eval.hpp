// Whether a module or function contains a direct `eval` call or a `with`
// statement: either lets code look names up by their text at run time, so
// renaming must leave the declarations it would reach alone. A call counts
// when its callee is exactly an identifier named `eval`, whatever binding it
// refers to; `(eval)(x)`, `o.eval(x)`, `eval?.(x)` and `new eval(x)` do not.
// Type syntax and re-exports are not looked at.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::rename::eval {

class EvalFinder : public kuv_visit::VisitSkipTypeEntries<EvalFinder> {
 public:
  bool found = false;
  // Whether a `with` statement counts; every caller turns it on.
  bool with_counts = true;

  void visit_callee(const kuv_ast::Callee& c);
  void visit_with_stmt(const kuv_ast::WithStmt& s);
  void visit_prop_name(const kuv_ast::PropName& n);
  void visit_member_expr(const kuv_ast::MemberExpr& e);
  void visit_super_prop_expr(const kuv_ast::SuperPropExpr& e);
  void visit_named_export(const kuv_ast::NamedExport& e);
  void visit_accessibility(const kuv_ast::Accessibility&) {}
  void visit_export_default_specifier(const kuv_ast::ExportDefaultSpecifier&) {}
  void visit_export_named_specifier(const kuv_ast::ExportNamedSpecifier&) {}
  void visit_export_namespace_specifier(const kuv_ast::ExportNamespaceSpecifier&) {}
};

}  // namespace kuv_transforms_base::rename::eval
