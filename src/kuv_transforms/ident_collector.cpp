#include "kuv_transforms/ident_collector.hpp"

namespace kuv_transforms {

void IdentCollector::collect(const kuv_ast::Module& module) {
  for (const auto& item : module.body) kuv_visit::visit_with(item, *this);
}

std::optional<kuv_common::InternedStr> IdentCollector::name_at(kuv_common::BytePosition pos) const {
  auto found = names.find(pos);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

IdentNames collect_ident_names(const kuv_ast::Module& module) {
  IdentCollector collector;
  collector.collect(module);
  return std::move(collector.names);
}

}  // namespace kuv_transforms
