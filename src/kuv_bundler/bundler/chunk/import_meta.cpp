// Each module's `import.meta` replaced by a constant of its own before the
// module is merged with others.
#include <algorithm>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"

namespace kuv_bundler {

namespace {

// Whether the item belongs to the module's directive prologue: an expression
// statement of a string literal alone.
bool is_directive(const kuv_ast::ModuleItem& item) {
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
  const auto* expr = stmt ? kuv_ast::get_node_if<kuv_ast::ExprStmt>(&stmt->base()) : nullptr;
  const auto* lit = expr ? kuv_ast::get_node_if<kuv_ast::Lit>(&expr->expr->base()) : nullptr;
  return lit != nullptr && kuv_ast::get_node_if<kuv_ast::Str>(&lit->base()) != nullptr;
}

}  // namespace

void ImportMetaHandler::visit_mut_expr(kuv_ast::Expr& expr) {
  // Children first: in `import.meta.url` only the member's object changes.
  kuv_visit::visit_mut_expr(*this, expr);
  const auto* meta = kuv_ast::get_node_if<kuv_ast::MetaPropExpr>(&expr.base());
  if (meta == nullptr || meta->kind != kuv_ast::MetaPropKind::ImportMeta) return;
  expr = kuv_ast::Expr(replacement_ident_);
  replaced_any_ = true;
}

void ImportMetaHandler::visit_mut_module(kuv_ast::Module& module) {
  kuv_visit::visit_mut_module_items(*this, module.body);
  if (!replaced_any_) return;

  auto props = hook_.get_import_meta_props(
      module.span, ModuleRecord{.file_name = file_name_, .is_entry = is_entry_});
  if (!props) {
    hook_error_ = std::move(props).error();
    return;
  }
  std::vector<kuv_ast::PropOrSpread> members;
  members.reserve(props->size());
  for (kuv_ast::KeyValueProp& prop : *props) {
    members.emplace_back(kuv_ast::build::boxed(kuv_ast::Prop(std::move(prop))));
  }
  std::vector<kuv_ast::VarDeclarator> decls;
  decls.push_back(kuv_ast::VarDeclarator{
      .span = module.span,
      .name =
          kuv_ast::Pat(kuv_ast::BindingIdent{.id = replacement_ident_, .type_ann = std::nullopt}),
      .init = kuv_ast::build::boxed(
          kuv_ast::Expr(kuv_ast::ObjectLit{.span = module.span, .props = std::move(members)})),
      .definite = false,
  });
  kuv_ast::ModuleItem declaration(
      kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::build::boxed(kuv_ast::VarDecl{
          .span = module.span,
          .kind = kuv_ast::VarDeclKind::Const,
          .declare = false,
          .decls = std::move(decls),
      }))));
  // Inserted after the walk, so the hook's values are never rewritten.
  auto after_directives = std::ranges::find_if_not(module.body, is_directive);
  module.body.insert(after_directives, std::move(declaration));
}

}  // namespace kuv_bundler
