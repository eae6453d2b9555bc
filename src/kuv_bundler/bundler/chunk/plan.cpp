#include "kuv_bundler/bundler/chunk/plan.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "kuv_common/failure.hpp"

namespace kuv_bundler {

namespace {

std::vector<ModuleId> dependencies_of(const Scope& scope, ModuleId id) {
  std::optional<TransformedModule> module = scope.get_module(id);
  if (!module) kuv_common::internal_failure("failed to get module");
  return module->dependencies();
}

// One walk from an entry, adding to the plan's graph and reached modules:
// each module is expanded once, where first met, its edges added in the
// order of its dependencies. The walk keeps its own stack: a chain of
// thousands of modules is an ordinary program.
class Walk {
 public:
  Walk(const Scope& scope, Plan& plan) : scope_(scope), plan_(plan) {}

  void from(ModuleId entry) {
    enter(entry);
    while (!frames_.empty()) {
      Frame& frame = frames_.back();
      if (frame.next == frame.deps.size()) {
        frames_.pop_back();
        continue;
      }
      const ModuleId dep = frame.deps[frame.next++];
      plan_.graph.add_edge(frame.id, dep, DependsOn{});
      enter(dep);
    }
  }

 private:
  struct Frame {
    ModuleId id;
    std::vector<ModuleId> deps;
    size_t next = 0;
  };

  void enter(ModuleId id) {
    if (!reached_.insert(id).second) return;
    plan_.reached_modules.push_back(id);
    plan_.graph.add_node(id);
    frames_.push_back(Frame{.id = id, .deps = dependencies_of(scope_, id), .next = 0});
  }

  const Scope& scope_;
  Plan& plan_;
  std::vector<Frame> frames_;
  std::unordered_set<ModuleId> reached_;
};

// Ranks the modules `entry` runs, from the next free rank, each after the
// ones it runs first; a module already met (from an earlier entry) keeps
// its rank. The walk keeps its own stack, as the planning walk does.
void rank_run_modules(const Scope& scope, ModuleId entry, std::unordered_set<ModuleId>& met,
                      std::unordered_map<ModuleId, uint32_t>& ranks) {
  struct Frame {
    ModuleId id;
    std::shared_ptr<const std::vector<ModuleId>> requests;
    size_t next = 0;
  };
  std::vector<Frame> stack;
  auto enter = [&](ModuleId id) {
    met.insert(id);
    std::optional<TransformedModule> module = scope.get_module(id);
    stack.push_back(Frame{.id = id, .requests = module ? module->load_requests : nullptr});
  };
  if (met.contains(entry)) return;
  enter(entry);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.requests == nullptr || top.next == top.requests->size()) {
      ranks.try_emplace(top.id, static_cast<uint32_t>(ranks.size()));
      stack.pop_back();
      continue;
    }
    const ModuleId next = (*top.requests)[top.next++];
    if (!met.contains(next)) enter(next);
  }
}

// The reached modules that the entries reach only through erased imports.
std::unordered_set<ModuleId> never_run(const Scope& scope, const LoadedEntries& entries,
                                       const std::vector<ModuleId>& reached) {
  std::unordered_set<ModuleId> runs;
  std::vector<ModuleId> stack;
  for (const auto& [name, module] : entries) {
    if (runs.insert(module.id).second) stack.push_back(module.id);
  }
  while (!stack.empty()) {
    const ModuleId id = stack.back();
    stack.pop_back();
    std::optional<TransformedModule> module = scope.get_module(id);
    if (!module) continue;
    // Looked up for each dependency: a module may import many.
    std::unordered_set<ModuleId> type_only;
    if (module->type_only_requests != nullptr) {
      type_only.insert(module->type_only_requests->begin(), module->type_only_requests->end());
    }
    for (ModuleId dep : dependencies_of(scope, id)) {
      if (type_only.contains(dep)) continue;
      if (runs.insert(dep).second) stack.push_back(dep);
    }
  }
  std::unordered_set<ModuleId> out;
  for (ModuleId id : reached) {
    if (!runs.contains(id)) out.insert(id);
  }
  return out;
}

}  // namespace

kuv_common::Result<Plan> plan(const Scope& scope, const LoadedEntries& entries) {
  Plan plan;
  Walk walk(scope, plan);
  for (const auto& [name, module] : entries) {
    if (const BundleKind* first = plan.entry_kinds.find(module.id)) {
      return kuv_common::fail(kuv_common::Error(
          "failed to plan", {"Multiple entries with same input path detected: " + debug(*first)}));
    }
    plan.entry_kinds.insert(module.id, BundleNamed{name});
    walk.from(module.id);
  }
  // The modules that depend on each other, one group each: a group is a
  // strongly connected component of the graph. Ordering needs only the
  // groups, and one search finds them in time linear in the graph, where
  // the cycles themselves may be far more than the edges.
  for (std::vector<ModuleId>& component : plan.graph.strongly_connected_components()) {
    if (component.size() > 1 || plan.graph.contains_edge(component.front(), component.front())) {
      plan.run.groups.push_back(std::move(component));
    }
  }
  std::unordered_set<ModuleId> met;
  for (const auto& [name, module] : entries) {
    rank_run_modules(scope, module.id, met, plan.run.ranks);
  }
  plan.run.never_run = never_run(scope, entries, plan.reached_modules);
  return plan;
}

}  // namespace kuv_bundler
