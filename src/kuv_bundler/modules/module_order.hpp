// The order in which the modules of one bundle are put together: every
// module after the modules it depends on, and modules that depend on each
// other in one group, whose statements statement ordering interleaves.
//
// Nothing here hashes module ids into the order: groups come out in the
// order the queue, the graph's neighbour lists and the run order's groups
// give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kuv_bundler/id.hpp"
#include "kuv_common/digraph.hpp"
#include "kuv_common/error.hpp"

namespace kuv_bundler {

// The module graph of chunk planning: an edge from a module to each module
// it depends on (a self-edge counts as an outgoing neighbour). The edge type
// is planning's (bundler/chunk/plan.hpp); ordering reads only neighbours, so
// its headers need not know it.
struct DependsOn;
using ModuleGraph = kuv_common::Digraph<ModuleId, DependsOn>;

// When the modules' bodies run, as planning finds it once over its module
// graph and ordering takes it.
struct RunOrder {
  // Each module's place in the order in which the modules finish running:
  // from each entry in turn, depth first over the modules each body asks
  // for at load. Modules no body asks for have none.
  std::unordered_map<ModuleId, uint32_t> ranks;
  // The modules that depend on each other, one group each: the graph's
  // strongly connected components that hold a cycle, in the order the
  // search completes them. No module is in two groups.
  std::vector<std::vector<ModuleId>> groups;
  // The modules whose bodies never run: every way to them passes an import
  // erased from the program that runs.
  std::unordered_set<ModuleId> never_run;
};

// The groups of module ids in the order their modules are put together,
// computed lazily from a queue of ids (each id emitted once, at the latest
// when the queue reaches it):
//
// - a module whose dependencies are all emitted is emitted alone;
// - a module of one of the run order's groups is emitted with its whole
//   group (members reversed) once nothing outside the group that the group
//   needs is left; until then what is left goes first;
// - any other module waits for its dependencies, which go first.
//
// Every call emits at least one module not emitted before, so the calls
// end; a call that takes more steps than one can take (the groups do not
// hold every cycle of the graph) stops with the error "failed to handle:
// module ordering did not finish".
class ModuleOrder {
 public:
  // The graph and the run order must outlive the ordering.
  ModuleOrder(std::deque<ModuleId> queue, const ModuleGraph& graph, const RunOrder& run);

  // The next group; nothing once the queue is empty.
  kuv_common::Result<std::optional<std::vector<ModuleId>>> next();

 private:
  // The group of `id`, reversed as emitted; empty for a module in none.
  std::vector<ModuleId> group_of(ModuleId id) const;
  // The outgoing neighbours of `id` that are not done, in adjacency order.
  std::vector<ModuleId> pending_deps(ModuleId id) const;
  bool done(ModuleId id) const { return done_.contains(id); }
  // `group` goes out: it is done, and the next group's steps count afresh.
  std::vector<ModuleId> emit(std::vector<ModuleId> group);

  std::deque<ModuleId> queue_;
  const ModuleGraph& graph_;
  const RunOrder& run_;
  std::unordered_map<ModuleId, uint32_t> group_index_;
  std::unordered_set<ModuleId> done_;
  uint64_t steps_ = 0;  // since the last group
  uint64_t step_limit_ = 0;
};

}  // namespace kuv_bundler
