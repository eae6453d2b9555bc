#include <utility>

#include "kuv_swift_transforms/passes.hpp"
#include "kuv_transforms/shorthand_property.hpp"

namespace kuv_swift_transforms {

void Shorthand::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void Shorthand::visit_mut_prop(kuv_ast::Prop& p) {
  if (std::holds_alternative<kuv_ast::Ident>(p)) {
    // `{ a }` is spelled out as the dialect pass does it, with nothing to
    // walk inside.
    kuv_transforms::Shorthand().visit_mut_prop(p);
    return;
  }
  // The method's body first, so that its own shorthands are spelled out too.
  kuv_visit::visit_mut_prop(*this, p);
  if (auto* method = std::get_if<kuv_ast::MethodProp>(&p)) {
    kuv_ast::KeyValueProp kv{
        .key = std::move(method->key),
        .value = kuv_ast::Box<kuv_ast::Expr>(
            kuv_ast::FnExpr{.ident = std::nullopt, .function = std::move(method->function)}),
    };
    p = std::move(kv);
  }
}

}  // namespace kuv_swift_transforms
