/*
 * Builds the small tree pieces that linking steps insert, and finds the source string of a
 * top-level item. The `assign_to` overloads taking a name wrap it as an expression and end in the
 * first one, whose declarator `into_module_item` can turn into a statement.
 */
#include "kuv_bundler/util.hpp"

#include <utility>

#include "kuv_ast/build.hpp"

namespace kuv_bundler {

kuv_ast::VarDeclarator assign_to(kuv_ast::Expr value, const Id& target) {
  return kuv_ast::VarDeclarator{
      .span = {},
      .name = kuv_ast::Pat(kuv_ast::BindingIdent{.id = target.into_ident(), .type_ann = std::nullopt}),
      .init = kuv_ast::build::boxed(std::move(value)),
      .definite = false,
  };
}

kuv_ast::VarDeclarator assign_to(const Id& value, const Id& target) {
  return assign_to(kuv_ast::Expr(value.into_ident()), target);
}

kuv_ast::VarDeclarator assign_to(const kuv_ast::Ident& value, const Id& target) {
  return assign_to(kuv_ast::Expr(value), target);
}

kuv_ast::ModuleItem into_module_item(kuv_ast::VarDeclarator declarator,
                                     kuv_common::HygieneContext ctxt) {
  // Filled by `push_back` because a braced initializer list would copy the declarator instead of
  // moving it.
  std::vector<kuv_ast::VarDeclarator> decls;
  decls.push_back(std::move(declarator));
  return kuv_ast::ModuleItem(kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::build::boxed(kuv_ast::VarDecl{
      .span = kuv_common::SourceSpan().with_ctxt(ctxt),
      .kind = kuv_ast::VarDeclKind::Const,
      .declare = false,
      .decls = std::move(decls),
  }))));
}

kuv_common::HygieneContext fresh_context() {
  // Each call makes another mark, so names meant to share a context need one stored result.
  return kuv_common::HygieneContext::empty().apply_mark(kuv_common::HygieneMark::fresh());
}

const kuv_ast::Str* import_source(const kuv_ast::ModuleItem& item) {
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  if (decl == nullptr) return nullptr;
  if (const auto* import = kuv_ast::get_node_if<kuv_ast::ImportDecl>(&decl->base())) {
    return &*import->src;
  }
  if (const auto* named = kuv_ast::get_node_if<kuv_ast::NamedExport>(&decl->base())) {
    // `export { a }` without `from` has no source, so the optional is tested before it is
    // dereferenced.
    return named->src ? &**named->src : nullptr;
  }
  if (const auto* all = kuv_ast::get_node_if<kuv_ast::ExportAll>(&decl->base())) {
    return &*all->src;
  }
  return nullptr;
}

kuv_ast::Str* import_source(kuv_ast::ModuleItem& item) {
  // `std::as_const` picks the const overload; without it this function would call itself forever.
  // Casting const away is valid because `item` itself is mutable here.
  return const_cast<kuv_ast::Str*>(import_source(std::as_const(item)));
}

}  // namespace kuv_bundler
