/*
 * Annotates catch parameters in place, outer try statement first, then walks on into its blocks
 * for nested ones.
 */
#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

void Try::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void Try::visit_mut_try_stmt(kuv_ast::TryStmt& s) {
  // `try {} finally {}` has no handler and `catch {}` no parameter.
  if (s.handler && s.handler->param) {
    auto* ident = std::get_if<kuv_ast::BindingIdent>(&*s.handler->param);
    // Destructuring patterns and written annotations, as in `catch (e: any)`, stay unchanged.
    if (ident != nullptr && !ident->type_ann) {
      kuv_ast::TsTypeRef throwable{.type_name =
                                       kuv_ast::Ident{.sym = kuv_common::InternedStr("Throwable")}};
      ident->type_ann = kuv_ast::Box<kuv_ast::TsTypeAnn>(
          kuv_ast::TsTypeAnn{.type_ann = kuv_ast::Box<kuv_ast::TsType>(std::move(throwable))});
    }
  }
  kuv_visit::visit_mut_try_stmt(*this, s);
}

}  // namespace kuv_kotlin_transforms
