// The plan of a bundle operation: which modules are entries, with which
// kind of bundle, and which modules the entries reach.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/modules/module_order.hpp"
#include "kuv_common/ordered_map.hpp"

namespace kuv_bundler {

// An edge from a module to each module it depends on, neighbours kept in the
// order the edges were added.
struct DependsOn {};

struct Plan {
  kuv_common::OrderedMap<ModuleId, BundleKind> entry_kinds;
  // Every module the entries reach, each once, in the order first met
  // (entries included).
  std::vector<ModuleId> reached_modules;
  ModuleGraph graph;
  // The one order in which the modules run, over `graph`: ordering takes it
  // as it is.
  RunOrder run;
};

// Walks the modules each entry reaches. Two names for one file fail with
// "failed to plan" over "Multiple entries with same input path detected: "
// and the kind given first.
kuv_common::Result<Plan> plan(const Scope& scope, const LoadedEntries& entries);

}  // namespace kuv_bundler
