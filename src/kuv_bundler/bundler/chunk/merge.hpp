// Preparing modules for merging and merging them into their entry.
#pragma once

#include <unordered_set>
#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/ordered_map.hpp"

namespace kuv_bundler {

// The prepared modules of a bundle operation, in the order planning
// reached them.
using PreparedModules = kuv_common::OrderedMap<ModuleId, Modules>;

// The source of `sources` written as `src`, if any.
const Source* find_source(const std::vector<std::pair<Source, std::vector<Specifier>>>& sources,
                          kuv_common::InternedStr src);

// Records, for each module the planned modules re-export with `export *`
// from a bundled source, its re-exporters' export contexts, in the order
// the modules were reached and their declarations written.
void record_star_reexports(const Scope& scope, const std::vector<ModuleId>& reached_modules,
                           Ctx& ctx);

// Every module `start` depends on, directly or not, each once, in the order
// a depth-first walk first meets it. `start` itself is listed when a cycle
// leads back to it.
kuv_common::OrderedSet<ModuleId> collect_all_deps(const ModuleGraph& graph, ModuleId start,
                                                  std::unordered_set<ModuleId>& visited);

}  // namespace kuv_bundler
