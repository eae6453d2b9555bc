/*
 * Names an unnamed class expression after the property holding it, so `Foo = class {}` gets the
 * name `Foo`, then walks on into the property.
 */
#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

void InnerClass::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void InnerClass::visit_mut_class_prop(kuv_ast::ClassProp& p) {
  if (p.value) {
    auto* cls = std::get_if<kuv_ast::ClassExpr>(&**p.value);
    const auto* key = std::get_if<kuv_ast::Ident>(&p.key);
    // A class with its own name keeps it, and a key that is not an identifier gives none.
    if (cls != nullptr && !cls->ident && key != nullptr) cls->ident = *key;
  }
  kuv_visit::visit_mut_class_prop(*this, p);
}

}  // namespace kuv_kotlin_transforms
