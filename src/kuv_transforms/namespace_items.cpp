/*
 * Tells whether a module item declares a namespace: the declaration is taken from a plain
 * statement or an export, and an item that yields none answers false.
 */
#include "kuv_transforms/namespace_items.hpp"

#include <variant>

namespace kuv_transforms {

bool is_namespace_item(const kuv_ast::ModuleItem& item) {
  const kuv_ast::Decl* decl = nullptr;
  if (const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base())) {
    decl = std::get_if<kuv_ast::Decl>(&stmt->base());
  } else if (const auto* module_decl = std::get_if<kuv_ast::ModuleDecl>(&item.base())) {
    if (const auto* exported = std::get_if<kuv_ast::ExportDecl>(&module_decl->base())) {
      decl = &exported->decl;
    }
  }
  return decl != nullptr && decl->kind() == kuv_ast::Decl::Kind::TsModule;
}

}  // namespace kuv_transforms
