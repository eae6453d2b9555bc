#include "kuv_bundler/bundler/chunk/ctx.hpp"

#include "kuv_common/ordered_map.hpp"

namespace kuv_bundler {

void add_contexts_reaching(const ContextSources& sources, kuv_common::HygieneContext ctxt,
                           ContextSet& into) {
  const auto [at, added] = into.insert(ctxt);
  if (!added) return;
  // The set doubles as the work list: what this call adds stands after `at`,
  // in the order first reached.
  for (size_t next = at; next < into.size(); ++next) {
    if (auto found = sources.find(into[next]); found != sources.end()) {
      for (kuv_common::HygieneContext source : found->second) into.insert(source);
    }
  }
}

ContextSources Ctx::reexported_by() const {
  ContextSources sources;
  for (const auto& [from, reexporters] : context_remap) {
    for (kuv_common::HygieneContext to : reexporters) sources[to].push_back(from);
  }
  return sources;
}

ContextSet Ctx::contexts_reaching(kuv_common::HygieneContext ctxt) const {
  ContextSet reaching;
  add_contexts_reaching(reexported_by(), ctxt, reaching);
  return reaching;
}

}  // namespace kuv_bundler
