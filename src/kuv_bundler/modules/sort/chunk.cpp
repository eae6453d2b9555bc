#include "kuv_bundler/modules/sort/chunk.hpp"

#include <algorithm>
#include <utility>

#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/internal_error.hpp"

namespace kuv_bundler {

CycleIndex::CycleIndex(ModuleCycles cycles) : cycles_(cycles) {
  for (uint32_t group = 0; group < cycles.size(); ++group) {
    for (ModuleId member : cycles[group]) {
      std::vector<uint32_t>& groups = groups_[member];
      if (groups.empty() || groups.back() != group) groups.push_back(group);
    }
  }
}

const std::vector<uint32_t>* CycleIndex::groups_of(ModuleId id) const {
  auto found = groups_.find(id);
  return found == groups_.end() ? nullptr : &found->second;
}

kuv_common::OrderedSet<ModuleId> cycles_for(ModuleCycles cycles, ModuleId id,
                                            kuv_common::OrderedSet<ModuleId>& visited) {
  return cycles_for(CycleIndex(cycles), id, visited);
}

// The search from a module inserts its groups, then searches from each of
// their members in turn, and a search's whole result joins its caller's
// set in order. Inserting every search's groups into one set, in the order
// the searches start, gives that same order, so the searches share one set
// and only their positions are stacked. Two shortcuts change nothing of the
// result: a group already inserted adds nothing new, and a group's members
// before the furthest position any search has passed are all visited.
kuv_common::OrderedSet<ModuleId> cycles_for(const CycleIndex& index, ModuleId id,
                                            kuv_common::OrderedSet<ModuleId>& visited) {
  kuv_common::OrderedSet<ModuleId> found;
  visited.insert(id);
  const std::vector<uint32_t>* first = index.groups_of(id);
  if (first == nullptr) return found;

  const ModuleCycles cycles = index.cycles();
  std::vector<bool> inserted(cycles.size(), false);
  std::vector<size_t> passed(cycles.size(), 0);
  struct Search {
    const std::vector<uint32_t>* groups;
    size_t group = 0;   // position in `groups`
    size_t member = 0;  // position in that group
  };
  std::vector<Search> stack;
  auto start = [&](const std::vector<uint32_t>* groups) {
    for (uint32_t group : *groups) {
      if (inserted[group]) continue;
      inserted[group] = true;
      for (ModuleId member : cycles[group]) found.insert(member);
    }
    stack.push_back(Search{groups});
  };

  start(first);
  while (!stack.empty()) {
    Search& search = stack.back();
    if (search.group == search.groups->size()) {
      stack.pop_back();
      continue;
    }
    const uint32_t group = (*search.groups)[search.group];
    const std::vector<ModuleId>& members = cycles[group];
    search.member = std::max(search.member, passed[group]);
    if (search.member == members.size()) {
      ++search.group;
      search.member = 0;
      continue;
    }
    const ModuleId member = members[search.member++];
    passed[group] = std::max(passed[group], search.member);
    if (visited.insert(member).second) {
      // A member of a group is in the index, so it has groups of its own.
      start(index.groups_of(member));
    }
  }
  return found;
}

ModuleOrder::ModuleOrder(std::deque<ModuleId> queue, const ModuleGraph& graph, ModuleCycles cycles)
    : queue_(std::move(queue)), graph_(graph), cycles_(cycles) {
  // Between two groups the modules taken up form one walk along pending
  // dependencies: a module on no cycle cannot come back before a module on
  // a cycle has been taken up (each at most once before the group ends),
  // so the walk is at most (cycle modules + 1) runs of at most (other
  // modules + 1) steps. A walk longer than that loops.
  const uint64_t modules = graph.node_count() + queue_.size();
  step_limit_ = (modules + 1) * (modules + 2);
}

std::vector<ModuleId> ModuleOrder::pending_deps(ModuleId id) const {
  std::vector<ModuleId> deps;
  const std::optional<size_t> pos = graph_.index_of(id);
  if (!pos) return deps;
  for (uint32_t dep : graph_.neighbor_indexes(*pos, kuv_common::Direction::Outgoing)) {
    const ModuleId dep_id = graph_.nodes()[dep];
    if (!done(dep_id)) deps.push_back(dep_id);
  }
  return deps;
}

std::vector<ModuleId> ModuleOrder::cycle_of(ModuleId id) {
  kuv_common::OrderedSet<ModuleId> visited;
  kuv_common::OrderedSet<ModuleId> listed = cycles_for(cycles_, id, visited);
  if (!listed.empty()) return std::vector<ModuleId>(listed.items().rbegin(), listed.items().rend());

  // Not on any listed cycle: the graph may still have one through `id`,
  // which would otherwise have its members wait for each other forever.
  const std::optional<size_t> pos = graph_.index_of(id);
  if (!pos) return {};
  if (!component_of_) {
    component_of_.emplace(graph_.node_count(), 0);
    std::vector<std::vector<ModuleId>> components = graph_.strongly_connected_components();
    cyclic_components_.resize(components.size());
    for (uint32_t c = 0; c < components.size(); ++c) {
      for (ModuleId member : components[c]) (*component_of_)[*graph_.index_of(member)] = c;
      const bool cyclic = components[c].size() > 1 ||
                          graph_.contains_edge(components[c].front(), components[c].front());
      if (cyclic) cyclic_components_[c] = std::move(components[c]);
    }
  }
  const std::vector<ModuleId>& component = cyclic_components_[(*component_of_)[*pos]];
  return std::vector<ModuleId>(component.rbegin(), component.rend());
}

kuv::Result<std::optional<std::vector<ModuleId>>> ModuleOrder::next() {
  while (!queue_.empty()) {
    const ModuleId id = queue_.front();
    queue_.pop_front();
    if (done(id)) continue;
    if (++steps_ > step_limit_) return internal_error("module ordering did not finish");

    std::vector<ModuleId> deps = pending_deps(id);
    if (deps.empty()) {
      emitted();
      done_.insert(id);
      return std::vector<ModuleId>{id};
    }

    std::vector<ModuleId> cycle = cycle_of(id);
    if (cycle.empty()) {
      queue_.push_front(id);
      queue_.insert(queue_.begin(), deps.begin(), deps.end());
      continue;
    }

    std::unordered_set<ModuleId> in_cycle(cycle.begin(), cycle.end());
    std::vector<ModuleId> outside;
    for (ModuleId member : cycle) {
      for (ModuleId dep : pending_deps(member)) {
        if (!in_cycle.contains(dep)) outside.push_back(dep);
      }
    }

    if (outside.empty()) {
      emitted();
      done_.insert(cycle.begin(), cycle.end());
      return cycle;
    }

    if (revisited_.insert(id).second) {
      queue_.push_front(id);
      queue_.insert(queue_.begin(), outside.begin(), outside.end());
      continue;
    }

    // The same module is back and its cycle is still blocked: cycles that
    // wait on each other. Emit this one with what blocks it.
    ++fallbacks_;
    for (ModuleId blocker : outside) {
      if (in_cycle.insert(blocker).second) cycle.push_back(blocker);
    }
    emitted();
    done_.insert(cycle.begin(), cycle.end());
    return cycle;
  }
  return std::nullopt;
}

ModuleOrder toposort_real_module_ids(std::deque<ModuleId> queue, const ModuleGraph& graph,
                                     ModuleCycles cycles) {
  return ModuleOrder(std::move(queue), graph, cycles);
}

}  // namespace kuv_bundler
