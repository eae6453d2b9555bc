/*
 * Rewrites each shorthand property into a key and value pair and walks into the other kinds of
 * property, whose values may hold further object literals.
 */
#include "kuv_transforms/shorthand_property.hpp"

namespace kuv_transforms {

void Shorthand::visit_mut_prop(kuv_ast::Prop& prop) {
  auto* name = std::get_if<kuv_ast::Ident>(&prop);
  if (name == nullptr) {
    kuv_visit::visit_mut_prop(*this, prop);
    return;
  }
  const kuv_common::InternedStr sym = name->sym;
  const kuv_common::SourceSpan span = name->span;
  prop = kuv_ast::KeyValueProp{
      .key = kuv_ast::Ident::new_(sym, span),
      .value = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Ident::new_(sym, span)),
  };
}

}  // namespace kuv_transforms
