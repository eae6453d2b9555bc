/*
 * Edits the item list in two steps: `export * from` items are first replaced in place by imports
 * without specifiers, then the remaining exports are erased. The order matters, since `is_export`
 * also matches ExportAll and would drop those items.
 */
#include "kuv_transforms/exports.hpp"

#include <string>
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

void Exports::visit_mut_module(kuv_ast::Module& module) {
  for (kuv_ast::ModuleItem& item : module.body) {
    auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    auto* all = decl ? kuv_ast::get_node_if<kuv_ast::ExportAll>(&decl->base()) : nullptr;
    if (all == nullptr) continue;
    const std::string text = all->src->value.str() + (wildcard_imports_ ? ".*" : "");
    // The new item is complete before the assignment destroys the node that `all` points to, so
    // `all` must not be used afterwards. With wildcards the source "a.b" becomes "a.b.*".
    item = kuv_ast::ModuleDecl(kuv_ast::ImportDecl{
        .span = all->span,
        .specifiers = {},
        .src = kuv_ast::Box<kuv_ast::Str>(kuv_ast::Str{
            .span = all->src->span, .value = kuv_common::InternedStr(text), .raw = std::nullopt}),
        .type_only = false,
        .asserts = std::nullopt,
    });
  }
  std::erase_if(module.body, is_export);
}

}  // namespace kuv_transforms
