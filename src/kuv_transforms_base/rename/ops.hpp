// The rename application: writes a chosen rename map into a tree. Every
// binding named in the map and every reference to it takes its new name and
// the empty hygiene context, while what the module shows to others keeps its
// text: exported and imported names, property keys and shorthand keys
// (`export { a1 as a }`, `import { a as a1 }`, `{ a: a1 }`), and nothing in
// type syntax is touched unless the configuration lets types take part.
//
// An exported function, class or variable declaration with a renamed name
// becomes the plain declaration followed by an export list naming the old
// text; the extra item is placed right after the item that produced it.
//
// (Not to be confused with the dialect pass that rewrites compound
// assignment operators: this operator only renames.)
#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_transforms_base/rename/analyzer/scope.hpp"
#include "kuv_transforms_base/type_member_keys.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_base::rename {

// Settings shared by the analysis and the application of one renaming.
struct RenameConfig {
  // Bindings made under this mark stay out of renaming where eval can reach
  // them (read by the analysis).
  kuv_common::HygieneMark top_level_mark = kuv_common::HygieneMark::root();
  // Class declarations and named class expressions keep their own text as
  // the class's name (`let C1 = class C {}`).
  bool keep_class_names = false;
  // Catch parameters are declared in the enclosing scope (read by the
  // analysis).
  bool catch_param_in_outer_scope = false;
  // Type syntax takes part: interfaces and type aliases are bindings, and
  // the names in types that refer to a renamed binding follow it. Only for
  // trees whose types the resolver has resolved: a module that joins others
  // with their own types (a bundle).
  bool types = false;
};

// A binding's key to its new name.
using RenameMap = analyzer::scope::RenameMap;

namespace ops {

class Operator : public kuv_visit::VisitMut<Operator> {
 public:
  Operator(const RenameMap& map, RenameConfig config) : map_(&map), config_(config) {}

  // Renames one identifier when the map gives it a different name; the
  // renamed identifier takes the empty context. Returns whether it changed.
  bool rename_ident(kuv_ast::Ident& id) const;
  // With `keep_class_names` on: renames the identifier, walks the class and
  // moves it into a class expression named by the identifier's old text;
  // otherwise nothing.
  std::optional<kuv_ast::ClassExpr> keep_class_name(kuv_ast::Ident& id, kuv_ast::Class& cls);

  // Items made while renaming exported declarations, waiting to follow the
  // item that made them.
  std::vector<kuv_ast::ModuleItem> extra_items;

  void visit_mut_ident(kuv_ast::Ident& id) { rename_ident(id); }
  void visit_mut_decl(kuv_ast::Decl& d);
  void visit_mut_class_expr(kuv_ast::ClassExpr& e);
  void visit_mut_module_item(kuv_ast::ModuleItem& item);
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts);
  void visit_mut_named_export(kuv_ast::NamedExport& e);
  void visit_mut_export_named_specifier(kuv_ast::ExportNamedSpecifier& s);
  void visit_mut_import_named_specifier(kuv_ast::ImportNamedSpecifier& s);
  void visit_mut_ts_import_equals_decl(kuv_ast::TsImportEqualsDecl& d) { rename_ident(d.id); }
  void visit_mut_member_expr(kuv_ast::MemberExpr& m);
  void visit_mut_super_prop_expr(kuv_ast::SuperPropExpr& s);
  void visit_mut_prop_name(kuv_ast::PropName& p);
  void visit_mut_object_pat_prop(kuv_ast::ObjectPatProp& p);
  void visit_mut_prop(kuv_ast::Prop& p);

  // Type syntax keeps its names, unless the configuration lets types take
  // part; even then, members of types written with a name keep it.
  void visit_mut_ts_type(kuv_ast::TsType& t) {
    if (config_.types) kuv_visit::visit_mut_ts_type(*this, t);
  }
  void visit_mut_ts_type_ann(kuv_ast::TsTypeAnn& t) {
    if (config_.types) kuv_visit::visit_mut_ts_type_ann(*this, t);
  }
  void visit_mut_ts_type_param_decl(kuv_ast::TsTypeParamDecl& d) {
    if (config_.types) kuv_visit::visit_mut_ts_type_param_decl(*this, d);
  }
  void visit_mut_ts_type_param_instantiation(kuv_ast::TsTypeParamInstantiation& i) {
    if (config_.types) kuv_visit::visit_mut_ts_type_param_instantiation(*this, i);
  }
  void visit_mut_ts_interface_decl(kuv_ast::TsInterfaceDecl& d) {
    if (config_.types) kuv_visit::visit_mut_ts_interface_decl(*this, d);
  }
  void visit_mut_ts_type_alias_decl(kuv_ast::TsTypeAliasDecl& d) {
    if (config_.types) kuv_visit::visit_mut_ts_type_alias_decl(*this, d);
  }
  void visit_mut_ts_index_signature(kuv_ast::TsIndexSignature& s) {
    if (config_.types) kuv_visit::visit_mut_ts_index_signature(*this, s);
  }
  void visit_mut_ts_property_signature(kuv_ast::TsPropertySignature& s) {
    visit_mut_property_signature_but_name(*this, s);
  }
  void visit_mut_ts_getter_signature(kuv_ast::TsGetterSignature& s) {
    visit_mut_getter_signature_but_name(*this, s);
  }
  void visit_mut_ts_setter_signature(kuv_ast::TsSetterSignature& s) {
    visit_mut_setter_signature_but_name(*this, s);
  }
  void visit_mut_ts_method_signature(kuv_ast::TsMethodSignature& s) {
    visit_mut_method_signature_but_name(*this, s);
  }
  void visit_mut_ts_module_ref(kuv_ast::TsModuleRef&) {}

  const RenameMap& map() const { return *map_; }
  const RenameConfig& config() const { return config_; }

 private:
  // Handles `export function`, `export class` and `export var|let|const`;
  // false for every other item.
  bool rename_exported_decl(kuv_ast::ModuleItem& item);

  const RenameMap* map_;
  RenameConfig config_;
};

// Renames the bindings of an exported variable declaration's pattern and
// records an export specifier (`a1 as a`) for each one renamed. Expressions
// inside the pattern (default values, computed keys) go to the owner.
class VarFolder : public kuv_visit::VisitMut<VarFolder> {
 public:
  VarFolder(Operator& owner, std::vector<kuv_ast::ExportSpecifier>& renamed_specifiers)
      : owner_(&owner), renamed_specifiers_(&renamed_specifiers) {}

  void visit_mut_ident(kuv_ast::Ident& id);
  void visit_mut_expr(kuv_ast::Expr& e) { kuv_visit::visit_mut_with(e, *owner_); }
  void visit_mut_prop_name(kuv_ast::PropName& p);
  void visit_mut_object_pat_prop(kuv_ast::ObjectPatProp& p);
  void visit_mut_ts_type_ann(kuv_ast::TsTypeAnn&) {}

 private:
  Operator* owner_;
  std::vector<kuv_ast::ExportSpecifier>* renamed_specifiers_;
};

}  // namespace ops

// An operator over the map with the configuration and no extra items yet.
inline ops::Operator rename_with_config(const RenameMap& map, RenameConfig config) {
  return ops::Operator(map, config);
}

}  // namespace kuv_transforms_base::rename
