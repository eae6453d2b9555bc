#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

void Promise::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// Type arguments are not entered: `Promise<Promise<T>>` keeps its inner name.
void Promise::visit_mut_ts_type_ref(kuv_ast::TsTypeRef& r) {
  auto* name = std::get_if<kuv_ast::Ident>(&r.type_name);
  if (name != nullptr && name->sym.view() == "Promise")
    name->sym = kuv_common::InternedStr("Deferred");
}

}  // namespace kuv_kotlin_transforms
