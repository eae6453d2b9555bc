#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

void Error::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

// One decision per identifier: an `NSError` made `Error` here is not looked
// at again, so it does not go on to become `KUVError`.
void Error::visit_mut_ident(kuv_ast::Ident& i) {
  const std::string_view text = i.sym.view();
  if (text == "Error") {
    i.sym = kuv_common::InternedStr("KUVError");
  } else if (text == "NSError") {
    i.sym = kuv_common::InternedStr("Error");
  }
}

}  // namespace kuv_swift_transforms
