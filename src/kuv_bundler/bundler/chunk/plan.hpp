// The plan of a bundle operation: which modules are entries, with which
// kind of bundle, and which modules the entries reach.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/modules/sort/chunk.hpp"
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
  // The groups of modules that depend on each other (the graph's strongly
  // connected components that hold a cycle), in the order the search
  // completes them.
  std::vector<std::vector<ModuleId>> cycles;
  // The modules in the order their bodies finish running, from each entry
  // in turn: depth first over the modules each one asks for at load, a
  // module on the way skipped. Modules no body asks for are not in it.
  std::vector<ModuleId> evaluation_order;
  // The reached modules that no entry runs: every way to them passes an
  // import erased from the program that runs. They are bundled for their
  // types, and their statements never run.
  std::vector<ModuleId> never_run;
};

// Walks the modules each entry reaches. Two names for one file fail with
// "failed to plan" over "Multiple entries with same input path detected: "
// and the kind given first.
kuv::Result<Plan> plan(const Scope& scope, const LoadedEntries& entries);

}  // namespace kuv_bundler
