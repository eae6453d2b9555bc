#include "kuv_transforms_base/hygiene.hpp"

#include <string>

namespace kuv_transforms_base::hygiene {

kuv_common::InternedStr HygieneRenamer::new_name_for(const kuv_ast::IdentKey& id,
                                                     size_t& counter) const {
  size_t n = counter++;
  if (n == 0) return id.sym;
  return kuv_common::InternedStr(id.sym.str() + std::to_string(n));
}

}  // namespace kuv_transforms_base::hygiene
