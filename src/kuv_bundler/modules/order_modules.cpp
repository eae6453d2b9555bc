#include "kuv_bundler/modules/order_modules.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/modules/stmt_order.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_bundler {

namespace {

bool depends_on_nothing(const ModuleGraph& graph, ModuleId id) {
  const std::optional<size_t> pos = graph.index_of(id);
  return !pos || graph.neighbor_indexes(*pos, kuv_common::Direction::Outgoing).empty();
}

// Names read anywhere in the items, the names declarations bind and the
// names export lists pass on left out: a module that runs and passes on a
// value of another asks for that module.
class ReadNames : public kuv_visit::VisitSkipAllTypes<ReadNames> {
 public:
  std::unordered_set<kuv_ast::IdentKey> found;

  void visit_expr(const kuv_ast::Expr& e) {
    if (const auto* id = kuv_ast::get_node_if<kuv_ast::Ident>(&e.base())) {
      found.insert(id->to_id());
      return;
    }
    kuv_visit::visit_expr(*this, e);
  }
  void visit_prop(const kuv_ast::Prop& p) {
    if (const auto* shorthand = kuv_ast::get_node_if<kuv_ast::Ident>(&p.base())) {
      found.insert(shorthand->to_id());
      return;
    }
    kuv_visit::visit_prop(*this, p);
  }
};

kuv_ast::VarDecl* var_decl_of(kuv_ast::ModuleItem& item) {
  kuv_ast::Decl* decl = nullptr;
  if (auto* stmt = kuv_ast::get_node_if<kuv_ast::Stmt>(&item.base())) {
    decl = kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base());
  } else if (auto* module_decl = kuv_ast::get_node_if<kuv_ast::ModuleDecl>(&item.base())) {
    if (auto* exported = kuv_ast::get_node_if<kuv_ast::ExportDecl>(&module_decl->base())) {
      decl = &exported->decl;
    }
  }
  if (decl == nullptr) return nullptr;
  return kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base());
}

// A module that never runs is bundled for its types: the statements that
// would run its code go, and so do its variables that nothing reads (their
// initializers would run it); its declarations stay for what names them.
void drop_what_never_runs(kuv_common::OrderedMap<ModuleId, kuv_ast::Module>& modules,
                          const std::unordered_set<ModuleId>& never_run) {
  bool any = false;
  for (ModuleId id : modules.keys()) any = any || never_run.contains(id);
  if (!any) return;
  ReadNames read;
  for (auto [id, module] : modules) {
    for (const kuv_ast::ModuleItem& item : module.body) kuv_visit::visit_with(item, read);
  }
  for (auto [id, module] : modules) {
    if (!never_run.contains(id)) continue;
    std::erase_if(module.body, [&](kuv_ast::ModuleItem& item) {
      if (kuv_ast::VarDecl* var = var_decl_of(item)) {
        std::erase_if(var->decls, [&](const kuv_ast::VarDeclarator& declarator) {
          return std::ranges::none_of(kuv_utils::find_pat_ids(declarator.name),
                                      [&](const kuv_ast::IdentKey& key) {
                                        return read.found.contains(key);
                                      });
        });
        return var->decls.empty();
      }
      const auto* stmt = kuv_ast::get_node_if<kuv_ast::Stmt>(&item.base());
      return stmt != nullptr && kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) == nullptr;
    });
  }
}

}  // namespace

bool is_empty_stmt(const kuv_ast::ModuleItem& item) {
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
  return stmt != nullptr && std::holds_alternative<kuv_ast::EmptyStmt>(stmt->base());
}

kuv_common::Result<std::vector<kuv_ast::ModuleItem>> order_modules(
    kuv_common::HygieneContext link_ctxt, ModuleId entry,
    kuv_common::OrderedMap<ModuleId, kuv_ast::Module>& modules, const ModuleGraph& graph,
    const RunOrder& run) {
  // Modules are taken up in the order their bodies run, so that modules
  // with effects keep that order wherever the graph leaves a choice; the
  // entry and the modules no body asks for follow.
  drop_what_never_runs(modules, run.never_run);
  const std::unordered_map<ModuleId, uint32_t>& ranks = run.ranks;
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
  ModuleOrder order(std::move(queue), graph, run);

  // Each group's items are kept as their own list until every group is
  // ordered, and only then joined in one list made at its full length at
  // once: a joined list made with the first group would be held while a
  // large group of modules that import each other in a ring is sorted,
  // beside the sort's own graph, the merge's peak; and grown item by item,
  // it would be copied into a buffer twice its size while the smaller one
  // is still held.
  std::vector<std::vector<kuv_ast::ModuleItem>> ordered;
  size_t total = 0;
  for (;;) {
    auto next = order.next();
    if (!next) return kuv_common::fail(std::move(next).error());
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
      if (!sorted) return kuv_common::fail(std::move(sorted).error());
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
