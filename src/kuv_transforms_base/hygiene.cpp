#include "kuv_transforms_base/hygiene.hpp"

#include <string>

namespace kuv_transforms_base::hygiene {

kuv_common::InternedStr HygieneRenamer::new_name_for(const kuv_ast::IdentKey& id, size_t& counter) {
  size_t n = counter++;
  if (n == 0) return id.sym;
  std::vector<kuv_common::InternedStr>& made = made_[id.sym];
  if (made.size() < n) made.resize(n);
  kuv_common::InternedStr& name = made[n - 1];
  if (name.empty()) name = kuv_common::InternedStr(id.sym.str() + std::to_string(n));
  return name;
}

}  // namespace kuv_transforms_base::hygiene
