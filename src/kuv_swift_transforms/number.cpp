/*
 * Turns every identifier the walk reaches with the exact text `Number` into `NSNumber`, even a
 * local variable's.
 */
#include "kuv_swift_transforms/names.hpp"
#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

void Number::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void Number::visit_mut_ident(kuv_ast::Ident& i) { names::rename(i, "Number", "NSNumber"); }

}  // namespace kuv_swift_transforms
