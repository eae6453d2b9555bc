// Which identifiers a module or function mentions: every identifier the walk
// reaches that carries a hygiene context, whatever its role. Plain property
// keys, non-computed member names, export specifiers and type syntax are not
// looked at. Renaming keeps the names of the identifiers that are used but
// not declared out of every choice of a new name.
#pragma once

#include <unordered_set>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_base::rename::collector {

class IdCollector : public kuv_visit::VisitSkipTypeEntries<IdCollector> {
 public:
  std::unordered_set<kuv_ast::IdentKey> ids;

  void visit_ident(const kuv_ast::Ident& id);
  void visit_prop_name(const kuv_ast::PropName& n);
  void visit_member_expr(const kuv_ast::MemberExpr& e);
  void visit_super_prop_expr(const kuv_ast::SuperPropExpr& e);
  void visit_named_export(const kuv_ast::NamedExport& e);
  void visit_accessibility(const kuv_ast::Accessibility&) {}
  void visit_export_default_specifier(const kuv_ast::ExportDefaultSpecifier&) {}
  void visit_export_named_specifier(const kuv_ast::ExportNamedSpecifier&) {}
  void visit_export_namespace_specifier(const kuv_ast::ExportNamespaceSpecifier&) {}
};

}  // namespace kuv_transforms_base::rename::collector
