/*
 * Looks up the identifier of each type reference in a table built once with interned replacements.
 * An empty table skips the walk.
 */
#include "kuv_transforms/types.hpp"

#include <variant>

namespace kuv_transforms {

Types::Types(const std::map<std::string, std::string>& type_names) {
  for (const auto& [from, to] : type_names) type_names_.emplace(from, kuv_common::InternedStr(to));
}

void Types::visit_mut_module(kuv_ast::Module& module) {
  if (!type_names_.empty()) kuv_visit::visit_mut_module(*this, module);
}

void Types::visit_mut_ts_type_ref(kuv_ast::TsTypeRef& ref) {
  if (auto* name = std::get_if<kuv_ast::Ident>(&ref.type_name.base())) {
    if (const auto it = type_names_.find(name->sym.view()); it != type_names_.end()) {
      // A replacement is not looked up again: with A to B and B to C in the table, `A` becomes
      // `B`.
      name->sym = it->second;
    }
  }
  // `Array<Array<number>>`: the arguments hold references too.
  if (ref.type_params) kuv_visit::visit_mut_with(**ref.type_params, *this);
}

}  // namespace kuv_transforms
