#include <optional>
#include <utility>
#include <vector>

#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace {

// The function an arrow with a block body stands for: its parameters without
// decorators, no type parameters.
kuv_ast::Function arrow_function(kuv_ast::ArrowExpr& arrow) {
  std::vector<kuv_ast::Param> params;
  params.reserve(arrow.params.size());
  for (kuv_ast::Pat& pat : arrow.params) {
    params.push_back(kuv_ast::Param{.span = {}, .decorators = {}, .pat = std::move(pat)});
  }
  return kuv_ast::Function{
      .params = std::move(params),
      .decorators = {},
      .span = arrow.span,
      .body = std::move(std::get<kuv_ast::BlockStmt>(arrow.body)),
      .is_generator = arrow.is_generator,
      .is_async = arrow.is_async,
      .type_params = std::nullopt,
      .return_type = std::move(arrow.return_type),
  };
}

// The declaration `s` stands for, when it binds one plain name to a function
// expression or a block-bodied arrow.
std::optional<kuv_ast::FnDecl> as_fn_decl(kuv_ast::Stmt& s) {
  auto* decl = std::get_if<kuv_ast::Decl>(&s);
  auto* var = decl != nullptr ? std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(decl) : nullptr;
  if (var == nullptr || (*var)->decls.size() != 1) return std::nullopt;
  kuv_ast::VarDeclarator& d = (*var)->decls[0];
  const auto* name = std::get_if<kuv_ast::BindingIdent>(&d.name);
  if (name == nullptr || !d.init) return std::nullopt;
  kuv_ast::Expr& init = **d.init;
  std::optional<kuv_ast::Function> function;
  if (auto* fn = std::get_if<kuv_ast::FnExpr>(&init)) {
    function = fn->function.take();
  } else if (auto* arrow = kuv_ast::get_node_if<kuv_ast::ArrowExpr>(&init);
             arrow != nullptr && std::holds_alternative<kuv_ast::BlockStmt>(arrow->body)) {
    function = arrow_function(*arrow);
  } else {
    return std::nullopt;
  }
  return kuv_ast::FnDecl{
      .ident = kuv_ast::Ident::new_(name->id.sym, name->id.span),
      .declare = false,
      .function = kuv_ast::Box<kuv_ast::Function>(std::move(*function)),
  };
}

}  // namespace

void FunctionDecl::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// `export const f = ...` is a module declaration, not a statement, and stays.
void FunctionDecl::visit_mut_stmt(kuv_ast::Stmt& s) {
  if (std::optional<kuv_ast::FnDecl> fn = as_fn_decl(s)) s = kuv_ast::Decl(std::move(*fn));
  kuv_visit::visit_mut_stmt(*this, s);
}

}  // namespace kuv_swift_transforms
