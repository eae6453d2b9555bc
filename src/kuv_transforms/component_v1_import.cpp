/*
 * Searches a module for two base class identifiers and, if either occurs, appends a fixed list of
 * default imports. The identifier visitor only sets a flag, the item visitor stops descending once
 * it is set, and the module visitor reads it after the walk. The flag is never reset, so each
 * module needs its own instance.
 */
#include "kuv_transforms/component_v1_import.hpp"

#include <utility>

namespace kuv_transforms {
namespace component {
namespace {

struct ComponentImport {
  std::string_view name;
  std::string_view source;
};

// What the Kotlin text of a component class refers to, in the order added.
constexpr ComponentImport kComponentImports[] = {
    {"JSMethod", "com.corvane.vane.annotation.JSMethod"},
    {"VNComponentProp", "com.corvane.vane.ui.component.VNComponentProp"},
    {"ZelvoSDKInstance", "io.brenlo.feature.quorva.ZelvoSDKInstance"},
    {"AbsComponentData", "io.brenlo.feature.quorva.ui.action.AbsComponentData"},
    {"AbsVContainer", "io.brenlo.feature.quorva.ui.component.AbsVContainer"},
    {"KUVComponent", "io.brenlo.kuv.component.KUVComponent"},
    {"KUVContainer", "io.brenlo.kuv.component.KUVContainer"},
    {"KUVSize", "io.brenlo.kuv.component.KUVSize"},
};

}  // namespace

kuv_ast::ModuleItem create_import_decl(std::string_view name, std::string_view source) {
  kuv_ast::ImportSpecifier specifier = kuv_ast::ImportDefaultSpecifier{
      .local = kuv_ast::Ident::new_(kuv_common::InternedStr(name), {})};
  std::vector<kuv_ast::ImportSpecifier> specifiers;
  specifiers.push_back(std::move(specifier));
  return kuv_ast::ModuleDecl(kuv_ast::ImportDecl{
      .specifiers = std::move(specifiers),
      .src = kuv_ast::Box<kuv_ast::Str>(
          kuv_ast::Str{.value = kuv_common::InternedStr(source), .raw = std::nullopt}),
      .type_only = false,
      .asserts = std::nullopt,
  });
}

}  // namespace component

void ComponentV1Import::visit_mut_module(kuv_ast::Module& module) {
  // The walk has to finish before the flag is read. The imports are appended after it, so the
  // "KUVComponent" and "KUVContainer" names they bind are not visited and cannot set the flag
  // themselves.
  kuv_visit::visit_mut_module(*this, module);
  if (!uses_component_base_) return;
  for (const component::ComponentImport& import : component::kComponentImports) {
    module.body.push_back(component::create_import_decl(import.name, import.source));
  }
}

void ComponentV1Import::visit_mut_module_item(kuv_ast::ModuleItem& item) {
  // The answer cannot change once it is yes.
  if (!uses_component_base_) kuv_visit::visit_mut_module_item(*this, item);
}

void ComponentV1Import::visit_mut_ident(kuv_ast::Ident& ident) {
  // Every identifier of the module comes here: interned names compare by
  // address, without reading either name's text.
  static const kuv_common::InternedStr component = kuv_common::InternedStr::kept("KUVComponent");
  static const kuv_common::InternedStr container = kuv_common::InternedStr::kept("KUVContainer");
  // Only the whole name counts: "MyKUVComponent" leaves the flag alone. One match of either name
  // is enough to add the entire table, both base classes included.
  if (ident.sym == component || ident.sym == container) uses_component_base_ = true;
}

}  // namespace kuv_transforms
