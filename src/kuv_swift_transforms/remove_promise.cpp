#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

void RemovePromise::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// Only the plain name with exactly one argument: `ns.Promise<T>`, `Promise`
// and `Promise<A, B>` stay, as does every non-async function.
void RemovePromise::visit_mut_function(kuv_ast::Function& f) {
  if (f.is_async && f.return_type) {
    kuv_ast::TsType& type = *(*f.return_type)->type_ann;
    auto* ref = std::get_if<kuv_ast::TsTypeRef>(&type);
    const auto* name = ref != nullptr ? std::get_if<kuv_ast::Ident>(&ref->type_name) : nullptr;
    if (name != nullptr && name->sym.view() == "Promise" && ref->type_params &&
        (*ref->type_params)->params.size() == 1) {
      kuv_ast::TsType inner = (*ref->type_params)->params[0].take();
      type = std::move(inner);
    }
  }
  kuv_visit::visit_mut_function(*this, f);
}

}  // namespace kuv_swift_transforms
