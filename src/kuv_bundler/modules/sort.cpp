#include "kuv_bundler/modules/sort.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>

#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/modules/sort/stmt.hpp"

namespace kuv_bundler {

namespace {

bool depends_on_nothing(const ModuleGraph& graph, ModuleId id) {
  const std::optional<size_t> pos = graph.index_of(id);
  return !pos || graph.neighbor_indexes(*pos, kuv_common::Direction::Outgoing).empty();
}

}  // namespace

bool is_empty_stmt(const kuv_ast::ModuleItem& item) {
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
  return stmt != nullptr && std::holds_alternative<kuv_ast::EmptyStmt>(stmt->base());
}

kuv::Result<std::vector<kuv_ast::ModuleItem>> order_modules(
    kuv_common::HygieneContext link_ctxt, ModuleId entry,
    kuv_common::OrderedMap<ModuleId, kuv_ast::Module>& modules, const ModuleGraph& graph,
    ModuleCycles cycles, const EvaluationRanks& ranks) {
  // Modules are taken up in the order their bodies run, so that modules
  // with effects keep that order wherever the graph leaves a choice; the
  // entry and the modules no body asks for follow.
  auto rank_of = [&](ModuleId id) {
    auto found = ranks.find(id);
    return found == ranks.end() ? UINT32_MAX : found->second;
  };
  std::vector<ModuleId> ranked;
  for (ModuleId id : modules.keys()) {
    if (ranks.contains(id)) ranked.push_back(id);
  }
  std::ranges::sort(ranked, {}, rank_of);
  std::deque<ModuleId> queue(ranked.begin(), ranked.end());
  queue.push_back(entry);
  queue.insert(queue.end(), modules.keys().begin(), modules.keys().end());
  ModuleOrder order = toposort_real_module_ids(std::move(queue), graph, cycles);

  // Each group's items are kept as their own list until every group is
  // ordered, and only then joined in one list made at its full length at
  // once. Made as soon as the first group was ordered, that list was held
  // while a large group of modules that import each other in a ring was
  // sorted, beside the sort's own graph, the merge's peak; grown item by
  // item, it was copied into a buffer twice its size while the old one was
  // still held.
  std::vector<std::vector<kuv_ast::ModuleItem>> ordered;
  size_t total = 0;
  for (;;) {
    auto next = order.next();
    if (!next) return kuv::fail(std::move(next).error());
    if (!*next) break;
    const std::vector<ModuleId>& group = **next;

    // Within a group of modules that import each other, each module's
    // statements go in the order the modules run.
    std::vector<ModuleId> members(group.rbegin(), group.rend());
    std::ranges::stable_sort(members, {}, rank_of);
    std::vector<std::vector<kuv_ast::ModuleItem>> lists;
    for (ModuleId id : members) {
      kuv_ast::Module* module = modules.find(id);
      if (module == nullptr) continue;
      std::erase_if(module->body, is_empty_stmt);
      if (!module->body.empty()) lists.push_back(std::exchange(module->body, {}));
    }
    if (lists.empty()) continue;

    std::vector<kuv_ast::ModuleItem> items;
    if (group.size() == 1 && depends_on_nothing(graph, group.front())) {
      items = std::move(lists.front());
    } else {
      auto sorted = sort_stmts(link_ctxt, std::move(lists));
      if (!sorted) return kuv::fail(std::move(sorted).error());
      items = std::move(*sorted);
    }
    total += items.size();
    ordered.push_back(std::move(items));
  }
  if (ordered.size() == 1) return std::move(ordered.front());
  std::vector<kuv_ast::ModuleItem> out;
  out.reserve(total);
  for (std::vector<kuv_ast::ModuleItem>& items : ordered) {
    out.insert(out.end(), std::make_move_iterator(items.begin()),
               std::make_move_iterator(items.end()));
    std::vector<kuv_ast::ModuleItem>().swap(items);
  }
  return out;
}

}  // namespace kuv_bundler
