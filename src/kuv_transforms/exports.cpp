#include "kuv_transforms/exports.hpp"

#include <variant>

namespace kuv_transforms {
namespace {

bool is_export(const kuv_ast::ModuleItem& item) {
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  if (decl == nullptr) return false;
  using Kind = kuv_ast::ModuleDecl::Kind;
  switch (decl->kind()) {
    case Kind::ExportDecl:
    case Kind::ExportNamed:
    case Kind::ExportDefaultDecl:
    case Kind::ExportDefaultExpr:
    case Kind::ExportAll:
      return true;
    default:
      // Imports and the TypeScript-only forms (`import x = ...`,
      // `export = x`, `export as namespace N`) stay.
      return false;
  }
}

}  // namespace

void Exports::visit_mut_module(kuv_ast::Module& module) { std::erase_if(module.body, is_export); }

}  // namespace kuv_transforms
