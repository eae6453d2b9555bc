#include "kuv_bundler/bundler/chunk/ctx.hpp"

#include "kuv_common/ordered_map.hpp"

namespace kuv_bundler {

bool Ctx::is_exported_ctxt(kuv_common::HygieneContext ctxt,
                           kuv_common::HygieneContext entry_export) const {
  ContextSet seen;
  seen.insert(ctxt);
  // The set doubles as the work list: contexts are looked at in the order
  // they were first reached.
  for (size_t next = 0; next < seen.size(); ++next) {
    const kuv_common::HygieneContext current = seen[next];
    if (current == entry_export) return true;
    if (const auto* reexporters = context_remap.find(current)) {
      for (kuv_common::HygieneContext target : *reexporters) seen.insert(target);
    }
  }
  return false;
}

}  // namespace kuv_bundler
