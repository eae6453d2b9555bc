// The order in which the modules of one bundle are put together: every
// module after the modules it depends on, and modules that depend on each
// other in one group, whose statements statement ordering interleaves.
//
// The order is computed from the module graph and the cycles that chunk
// planning found. Nothing here hashes module ids into the order: groups come
// out in the order the queue, the graph's neighbour lists and the cycles
// list give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kuv_bundler/id.hpp"
#include "kuv_common/digraph.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/ordered_map.hpp"

namespace kuv_bundler {

// The module graph of chunk planning: an edge from a module to each module
// it depends on (a self-edge counts as an outgoing neighbour). The edge type
// is planning's (bundler/chunk/plan.hpp); ordering reads only neighbours, so
// its headers need not know it.
struct DependsOn;
using ModuleGraph = kuv_common::Digraph<ModuleId, DependsOn>;

// Groups of modules that depend on each other, in the order planning found
// them.
using ModuleCycles = std::span<const std::vector<ModuleId>>;

// When the modules' bodies run: each module's place in the order in which
// they finish running (planning's evaluation order; modules no body asks
// for have none), and the modules whose bodies never run.
struct RunOrder {
  std::unordered_map<ModuleId, uint32_t> ranks;
  std::unordered_set<ModuleId> never_run;
};

// Which groups of a cycles list each module belongs to, for looking modules
// up many times over one list.
class CycleIndex {
 public:
  explicit CycleIndex(ModuleCycles cycles);

  ModuleCycles cycles() const { return cycles_; }
  // The positions of the groups holding `id`, in list order (each once);
  // null when none does.
  const std::vector<uint32_t>* groups_of(ModuleId id) const;

 private:
  ModuleCycles cycles_;
  std::unordered_map<ModuleId, std::vector<uint32_t>> groups_;
};

// The modules that lie on a cycle with `id`: the members of every group that
// holds `id` (groups in list order, members in group order), then, for each
// of those members not yet in `visited`, in order, the same search from that
// member, whose members are added in their order. Members already present
// keep their place. `id` and every member searched from are added to
// `visited`, so each module is searched from at most once per `visited`; a
// module on no cycle gives the empty set.
//
// The search keeps its own stack: a ring of many modules does not nest
// calls.
kuv_common::OrderedSet<ModuleId> cycles_for(ModuleCycles cycles, ModuleId id,
                                            kuv_common::OrderedSet<ModuleId>& visited);
kuv_common::OrderedSet<ModuleId> cycles_for(const CycleIndex& index, ModuleId id,
                                            kuv_common::OrderedSet<ModuleId>& visited);

// The groups of module ids in the order their modules are put together,
// computed lazily from a queue of ids (each id emitted once, at the latest
// when the queue reaches it):
//
// - a module whose dependencies are all emitted is emitted alone;
// - a module on a cycle is emitted with its whole cycle (`cycles_for`,
//   reversed) once nothing outside the cycle that the cycle needs is left;
//   until then what is left goes first, and when the same module comes back
//   still blocked, the cycle is emitted together with what blocks it (the
//   fallback for cycles that wait on each other);
// - modules that depend on each other but are in no group of the cycles list
//   are taken as one cycle: the strongly connected component of the graph
//   they share (members in the graph's node order, reversed);
// - any other module waits for its dependencies, which go first.
//
// Every call emits at least one module not emitted before, so the calls
// end; a call that takes more steps than one can take stops with the error
// "failed to handle: module ordering did not finish".
class ModuleOrder {
 public:
  ModuleOrder(std::deque<ModuleId> queue, const ModuleGraph& graph, ModuleCycles cycles);

  // The next group; nothing once the queue is empty.
  kuv::Result<std::optional<std::vector<ModuleId>>> next();

  // How often the fallback emitted a blocked cycle with its blockers. Its
  // trace message ("Using slow, fallback logic for topological sorting")
  // has no receiver in this system, so nothing is written.
  size_t fallbacks() const { return fallbacks_; }

 private:
  // The cycle of `id`, reversed as emitted; empty for a module on none.
  std::vector<ModuleId> cycle_of(ModuleId id);
  // The outgoing neighbours of `id` that are not done, in adjacency order.
  std::vector<ModuleId> pending_deps(ModuleId id) const;
  bool done(ModuleId id) const { return done_.contains(id); }
  // A group is emitted: what was put back for it is forgotten.
  void emitted() {
    revisited_.clear();
    steps_ = 0;
  }

  std::deque<ModuleId> queue_;
  const ModuleGraph& graph_;
  CycleIndex cycles_;
  std::unordered_set<ModuleId> done_;
  std::unordered_set<ModuleId> revisited_;
  // Strongly connected components of the graph, found on first need: each
  // node's component (by node position), and the members of those that hold
  // a cycle; other components are left empty.
  std::optional<std::vector<uint32_t>> component_of_;
  std::vector<std::vector<ModuleId>> cyclic_components_;
  uint64_t steps_ = 0;  // since the last group
  uint64_t step_limit_ = 0;
  size_t fallbacks_ = 0;
};

// The ordering of `queue` over `graph` and `cycles` (see ModuleOrder). The
// graph and the cycles must outlive it.
ModuleOrder toposort_real_module_ids(std::deque<ModuleId> queue, const ModuleGraph& graph,
                                     ModuleCycles cycles);

}  // namespace kuv_bundler
