/*
 * Hands out modules group by group, using the queue as a work stack: the id at the front is either
 * emitted, alone or with its group, or put back behind whatever it still waits for. Emitted ids
 * collect in done_, which both filters pending dependencies and lets repeated queue entries be
 * dropped.
 */
#include "kuv_bundler/modules/module_order.hpp"

#include <utility>

#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/internal_error.hpp"

namespace kuv_bundler {

ModuleOrder::ModuleOrder(std::deque<ModuleId> queue, const ModuleGraph& graph, const RunOrder& run)
    : queue_(std::move(queue)), graph_(graph), run_(run) {
  for (uint32_t group = 0; group < run.groups.size(); ++group) {
    for (ModuleId member : run.groups[group]) group_index_.try_emplace(member, group);
  }
  // Between two groups the modules taken up form one walk along pending
  // dependencies, which meets no module twice: a walk that comes back to a
  // module has gone round a cycle that no group holds.
  step_limit_ = graph.node_count() + queue_.size() + 1;
}

std::vector<ModuleId> ModuleOrder::pending_deps(ModuleId id) const {
  std::vector<ModuleId> deps;
  const std::optional<size_t> pos = graph_.index_of(id);
  // An id the graph does not hold counts as having no dependencies, so next() emits it alone.
  if (!pos) return deps;
  for (uint32_t dep : graph_.neighbor_indexes(*pos, kuv_common::Direction::Outgoing)) {
    const ModuleId dep_id = graph_.nodes()[dep];
    if (!done(dep_id)) deps.push_back(dep_id);
  }
  return deps;
}

std::vector<ModuleId> ModuleOrder::group_of(ModuleId id) const {
  auto found = group_index_.find(id);
  if (found == group_index_.end()) return {};
  const std::vector<ModuleId>& group = run_.groups[found->second];
  return std::vector<ModuleId>(group.rbegin(), group.rend());
}

std::vector<ModuleId> ModuleOrder::emit(std::vector<ModuleId> group) {
  steps_ = 0;
  done_.insert(group.begin(), group.end());
  return group;
}

kuv_common::Result<std::optional<std::vector<ModuleId>>> ModuleOrder::next() {
  while (!queue_.empty()) {
    const ModuleId id = queue_.front();
    queue_.pop_front();
    if (done(id)) continue;
    // Counted after the done check, so dropping repeated ids uses up no steps.
    if (++steps_ > step_limit_) return internal_error("module ordering did not finish");

    std::vector<ModuleId> deps = pending_deps(id);
    if (deps.empty()) return emit({id});

    std::vector<ModuleId> group = group_of(id);
    if (group.empty()) {
      // If a waits for b and c, the queue [a] becomes [b, c, a].
      queue_.push_front(id);
      queue_.insert(queue_.begin(), deps.begin(), deps.end());
      continue;
    }

    std::unordered_set<ModuleId> in_group(group.begin(), group.end());
    std::vector<ModuleId> outside;
    // A dependency shared by two members is listed twice; the second copy is dropped once the
    // first is done. Edges inside the group, self-edges included, must not block it.
    for (ModuleId member : group) {
      for (ModuleId dep : pending_deps(member)) {
        if (!in_group.contains(dep)) outside.push_back(dep);
      }
    }
    if (outside.empty()) return emit(std::move(group));
    queue_.push_front(id);
    queue_.insert(queue_.begin(), outside.begin(), outside.end());
  }
  return std::nullopt;
}

}  // namespace kuv_bundler
