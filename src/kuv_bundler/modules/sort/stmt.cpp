#include "kuv_bundler/modules/sort/stmt.hpp"

#include <algorithm>
#include <deque>
#include <iterator>
#include <string>
#include <unordered_set>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/internal_error.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_utils/collectors.hpp"

namespace kuv_bundler {

namespace {

using kuv_ast::get_node_if;
using Node = StmtDepGraph::Node;

const kuv_ast::Decl* declaration_of(const kuv_ast::ModuleItem& item) {
  if (const auto* stmt = get_node_if<kuv_ast::Stmt>(&item.base())) {
    return get_node_if<kuv_ast::Decl>(&stmt->base());
  }
  if (const auto* decl = get_node_if<kuv_ast::ModuleDecl>(&item.base())) {
    if (const auto* exported = get_node_if<kuv_ast::ExportDecl>(&decl->base())) {
      return &exported->decl;
    }
  }
  return nullptr;
}

const kuv_ast::Ident* as_ident(const kuv_ast::Expr& e) {
  return get_node_if<kuv_ast::Ident>(&e.base());
}

// The member expression an assignment writes to, whether the target is
// written as an expression or as a pattern.
const kuv_ast::MemberExpr* assigned_member(const kuv_ast::PatOrExpr& target) {
  const kuv_ast::Expr* expr = nullptr;
  if (const auto* e = get_node_if<kuv_ast::Expr>(&target.base())) {
    expr = e;
  } else if (const auto* pat = get_node_if<kuv_ast::Pat>(&target.base())) {
    expr = get_node_if<kuv_ast::Expr>(&pat->base());
  }
  return expr == nullptr ? nullptr : get_node_if<kuv_ast::MemberExpr>(&expr->base());
}

const kuv_ast::Ident* prop_ident(const kuv_ast::MemberProp& prop) {
  return get_node_if<kuv_ast::Ident>(&prop.base());
}

// Whether an item gives `key` its first value: it binds or assigns the name
// itself, or hands it to a call or constructor, or reads a member of it (a
// wrapper filling an object declared empty, `(function (E) {...})(E || (E =
// {}))`).
class FirstInitializer : public kuv_visit::VisitSkipAllTypes<FirstInitializer> {
 public:
  explicit FirstInitializer(const kuv_ast::IdentKey& key) : key_(key) {}

  bool found = false;

  void visit_binding_ident(const kuv_ast::BindingIdent& b) { check(b.id); }
  void visit_assign_pat_prop(const kuv_ast::AssignPatProp& p) {
    check(p.key);
    this->visit_opt_expr(p.value);
  }
  void visit_assign_expr(const kuv_ast::AssignExpr& e) {
    if (const auto* target = get_node_if<kuv_ast::Expr>(&e.left.base())) {
      if (const kuv_ast::Ident* id = as_ident(*target)) check(*id);
    }
    kuv_visit::visit_assign_expr(*this, e);
  }
  void visit_expr(const kuv_ast::Expr& e) {
    if (const kuv_ast::Ident* id = as_ident(e)) {
      if (inside_ > 0) check(*id);
      return;
    }
    kuv_visit::visit_expr(*this, e);
  }
  void visit_call_expr(const kuv_ast::CallExpr& e) {
    this->visit_callee(e.callee);
    ++inside_;
    this->visit_expr_or_spreads(e.args);
    --inside_;
  }
  void visit_new_expr(const kuv_ast::NewExpr& e) {
    this->visit_expr(*e.callee);
    ++inside_;
    if (e.args) this->visit_expr_or_spreads(*e.args);
    --inside_;
  }
  void visit_member_expr(const kuv_ast::MemberExpr& e) {
    ++inside_;
    this->visit_expr(*e.obj);
    --inside_;
    this->visit_member_prop(e.prop);
  }

 private:
  void check(const kuv_ast::Ident& id) {
    if (id.to_id() == key_) found = true;
  }

  kuv_ast::IdentKey key_;
  int inside_ = 0;  // within call arguments or a member's object
};

// `export { … } from` and `export * from` run nothing where they are
// written: the names they pass on are bound before the module runs. Held to
// their module's written order, they would hold the statements written
// after them back behind what they name in another module.
bool passes_names_on(const kuv_ast::ModuleItem& item) {
  const auto* decl = get_node_if<kuv_ast::ModuleDecl>(&item.base());
  if (decl == nullptr) return false;
  if (get_node_if<kuv_ast::ExportAll>(&decl->base()) != nullptr) return true;
  const auto* named = get_node_if<kuv_ast::NamedExport>(&decl->base());
  return named != nullptr && named->src.has_value();
}

struct Partition {
  std::vector<kuv_ast::ModuleItem> stmts;
  StmtLayout layout;
};

Partition partition(kuv_common::HygieneContext link_ctxt,
                    std::vector<std::vector<kuv_ast::ModuleItem>> lists) {
  Partition out;
  std::vector<kuv_ast::ModuleItem> free;
  // The statements of a large group of modules take megabytes: the list is
  // made at its full length at once, and each module's list is given back
  // once emptied, so that no more than one copy of them is held.
  size_t total = 0;
  for (const std::vector<kuv_ast::ModuleItem>& list : lists) total += list.size();
  out.stmts.reserve(total);
  for (std::vector<kuv_ast::ModuleItem>& list : lists) {
    const auto start = static_cast<uint32_t>(out.stmts.size());
    for (kuv_ast::ModuleItem& item : list) {
      if (item.span().ctxt == link_ctxt || passes_names_on(item)) {
        free.push_back(std::move(item));
      } else {
        out.stmts.push_back(std::move(item));
      }
    }
    std::vector<kuv_ast::ModuleItem>().swap(list);
    out.layout.module_ranges.emplace_back(start, static_cast<uint32_t>(out.stmts.size()));
  }
  const auto free_start = static_cast<uint32_t>(out.stmts.size());
  std::move(free.begin(), free.end(), std::back_inserter(out.stmts));
  out.layout.free = {free_start, static_cast<uint32_t>(out.stmts.size())};
  return out;
}

using DeclaredBy = kuv_common::OrderedMap<kuv_ast::IdentKey, std::vector<Node>>;

// Nodes, the declarers of every name and the edges from statements that
// add fields to an object to the object's earlier declarers.
StmtDepGraph declare(const std::vector<kuv_ast::ModuleItem>& stmts, DeclaredBy& declared_by,
                     kuv_common::OrderedMap<kuv_ast::IdentKey, Node>& uninitialized) {
  StmtDepGraph graph;
  for (Node i = 0; i < stmts.size(); ++i) {
    graph.add_node(i);
    const kuv_ast::ModuleItem& item = stmts[i];
    if (const kuv_ast::Decl* decl = declaration_of(item)) {
      if (const auto* cls = get_node_if<kuv_ast::ClassDecl>(&decl->base())) {
        declared_by.entry(cls->ident.to_id()).push_back(i);
      } else if (const auto* fn = get_node_if<kuv_ast::FnDecl>(&decl->base())) {
        declared_by.entry(fn->ident.to_id()).push_back(i);
      } else if (const auto* var = get_node_if<kuv_ast::VarDecl>(&decl->base())) {
        for (const kuv_ast::VarDeclarator& declarator : var->decls) {
          for (const kuv_ast::IdentKey& key : kuv_utils::find_pat_ids(declarator.name)) {
            declared_by.entry(key).push_back(i);
            if (!declarator.init) uninitialized.entry(key) = i;
          }
        }
      }
    }

    FieldInitFinder fields;
    kuv_visit::visit_with(item, fields);
    for (const kuv_ast::IdentKey& key : fields.found) {
      std::vector<Node>* declarers = declared_by.find(key);
      if (declarers == nullptr || declarers->empty()) continue;
      for (Node d : *declarers) {
        if (d != i) graph.add_edge(i, d, Required::Strong);
      }
      declarers->push_back(i);
    }
  }
  return graph;
}

void add_late_initializers(const std::vector<kuv_ast::ModuleItem>& stmts,
                           DeclaredBy& declared_by,
                           const kuv_common::OrderedMap<kuv_ast::IdentKey, Node>& uninitialized) {
  for (const auto& [key, declared_at] : uninitialized) {
    for (Node i = declared_at + 1; i < stmts.size(); ++i) {
      FirstInitializer search(key);
      kuv_visit::visit_with(stmts[i], search);
      if (search.found) {
        declared_by.entry(key).push_back(i);
        break;
      }
    }
  }
}

kuv::Result<void> add_requirements(const std::vector<kuv_ast::ModuleItem>& stmts,
                                   const DeclaredBy& declared_by, StmtDepGraph& graph) {
  for (Node i = 0; i < stmts.size(); ++i) {
    RequirementCalculator needs;
    kuv_visit::visit_with(stmts[i], needs);
    if (needs.string_name) return kuv::fail(std::string(kModuleStringNames));
    for (const auto& [key, kind] : needs.used) {
      if (needs.excluded.contains(key)) continue;
      const std::vector<Node>* declarers = declared_by.find(key);
      if (declarers == nullptr) continue;
      for (Node d : *declarers) {
        if (d != i) graph.add_edge(i, d, kind);
      }
    }
  }
  return {};
}

uint64_t pair_key(Node a, Node b) { return (static_cast<uint64_t>(a) << 32) | b; }

}  // namespace

StmtKind stmt_kind(const kuv_ast::ModuleItem& item) {
  const kuv_ast::Decl* decl = declaration_of(item);
  if (decl == nullptr) return StmtKind::Other;
  if (get_node_if<kuv_ast::FnDecl>(&decl->base()) != nullptr) return StmtKind::Function;
  if (const auto* cls = get_node_if<kuv_ast::ClassDecl>(&decl->base())) {
    return cls->class_->super_class ? StmtKind::DerivedClass : StmtKind::Class;
  }
  return StmtKind::Other;
}

kuv::Result<std::vector<uint32_t>> order_stmts(const StmtDepGraph& graph,
                                               const StmtLayout& layout,
                                               std::span<const StmtKind> kinds,
                                               std::optional<uint64_t> stall_limit) {
  using kuv_common::Direction;
  const uint32_t count = layout.free.second;
  const uint64_t limit = stall_limit.value_or(count);

  // The module range each statement belongs to; none for the linker's.
  constexpr uint32_t kNoRange = UINT32_MAX;
  std::vector<uint32_t> range_of(count, kNoRange);
  for (uint32_t r = 0; r < layout.module_ranges.size(); ++r) {
    const auto [begin, end] = layout.module_ranges[r];
    for (uint32_t i = begin; i < end; ++i) {
      if (range_of[i] == kNoRange) range_of[i] = r;
    }
  }

  // Each module's statements whole and in written order, the modules in the
  // order of their lists (the order in which they run), then the linker's:
  // no statement of a module is taken up before the modules that run ahead
  // of it.
  std::deque<Node> stack;
  for (const auto& [begin, end] : layout.module_ranges) {
    for (uint32_t i = begin; i < end && i < count; ++i) stack.push_back(i);
  }
  for (uint32_t i = layout.free.first; i < layout.free.second; ++i) stack.push_back(i);

  std::vector<bool> done(count, false);
  // Statements put back to wait for others, until emitted. Each of them
  // lies deeper in the stack than the statement at hand, which it waits
  // for (through a dependency or through its module's order): a
  // dependency of the statement at hand that is waiting leads back to it,
  // even where the graph has no edge for the module order.
  std::vector<bool> waiting(count, false);
  // Marks of the walk through the functions a statement calls: a node is
  // met once per walk.
  std::vector<uint32_t> seen(count, 0);
  uint32_t epoch = 0;
  auto kinds_at = [&](Node n) { return n < kinds.size() ? kinds[n] : StmtKind::Other; };
  std::vector<uint32_t> emitted;
  emitted.reserve(count);
  std::unordered_set<uint64_t> moves;
  std::unordered_set<uint64_t> cycle_pairs;
  // Steps in a row that neither emitted a statement nor used up a move or
  // a way back. Such a step leaves everything the next one reads as it
  // was, so a run of them follows a fixed path from statement to first
  // dependency; once it is longer than there are statements, it has come
  // back to where it was and would go round forever.
  uint64_t stalled = 0;

  auto pull_free_dependants = [&](Node i) {
    for (Node dependant : graph.neighbors(i, Direction::Incoming)) {
      if (dependant < count && !done[dependant] && range_of[dependant] == kNoRange) {
        stack.push_front(dependant);
      }
    }
  };
  // The module whose turn it is: the first one with a statement left.
  // Modules run in the order of their lists, and a module's statements are
  // brought ahead of its turn only where a statement needs them as it runs.
  std::vector<uint32_t> left(layout.module_ranges.size(), 0);
  for (uint32_t i = 0; i < count; ++i) {
    if (range_of[i] != kNoRange) ++left[range_of[i]];
  }
  uint32_t current = 0;
  // Statements of the linker's put back until the modules they need have
  // had their turn, and statements that something running needs at once.
  std::vector<bool> deferred(count, false);
  std::vector<bool> needed(count, false);
  auto advance = [&] {
    while (current < left.size() && left[current] == 0) ++current;
  };
  advance();
  auto emit = [&](Node i) {
    done[i] = true;
    waiting[i] = false;
    deferred[i] = false;
    emitted.push_back(i);
    if (range_of[i] != kNoRange) {
      --left[range_of[i]];
      advance();
    }
    stalled = 0;
  };

  while (emitted.size() < count && !stack.empty()) {
    const Node i = stack.front();
    stack.pop_front();
    if (i >= count || done[i]) continue;

    const uint32_t range = range_of[i];
    const bool is_free = range == kNoRange;
    const StmtKind kind = i < kinds.size() ? kinds[i] : StmtKind::Other;
    const bool ignore_all = kind == StmtKind::Function || kind == StmtKind::Class;
    const bool ignore_weak = ignore_all || kind == StmtKind::DerivedClass;
    auto in_range = [&](Node d) { return !is_free && d < count && range_of[d] == range; };
    auto ahead = [&](Node d) {
      if (d >= count || current >= left.size()) return false;
      return range_of[d] == kNoRange ? deferred[d] : range_of[d] > current;
    };
    // A statement of a module that runs after i's has not run when i runs:
    // what a called function reads there is read on a path not taken at
    // load, and is not waited for.
    auto runs_later = [&](Node d) {
      return !is_free && d < count && range_of[d] != kNoRange && range_of[d] > range;
    };

    bool progressed = false;
    std::vector<Node> deps;
    for (Node d : graph.neighbors(i, Direction::Outgoing)) {
      if (in_range(d)) continue;
      // A dependency that leads back to i is let through once, so that a
      // cycle is entered but never gone round twice; the linker's own
      // statements are held to the same rule.
      if (graph.reaches(d, i)) {
        if (!cycle_pairs.insert(pair_key(i, d)).second) continue;
        progressed = true;
      }
      if (d < count && done[d]) continue;
      deps.push_back(d);
    }
    // Code that runs when it is reached runs the functions it calls (and
    // the classes it builds): what they read in other modules must be set
    // by then, whether they are placed already or not. Within i's module
    // the written order holds instead.
    if (!ignore_weak) {
      ++epoch;
      std::vector<Node> callables;
      for (Node d : graph.neighbors(i, Direction::Outgoing)) {
        if (d < count && d != i && kinds_at(d) != StmtKind::Other && seen[d] != epoch) {
          seen[d] = epoch;
          callables.push_back(d);
        }
      }
      while (!callables.empty()) {
        const Node c = callables.back();
        callables.pop_back();
        for (Node x : graph.neighbors(c, Direction::Outgoing)) {
          if (x >= count || x == i || seen[x] == epoch) continue;
          seen[x] = epoch;
          if (kinds_at(x) != StmtKind::Other) {
            callables.push_back(x);
          } else if (!done[x] && !waiting[x] && !in_range(x) && !runs_later(x) &&
                     !graph.reaches(x, i)) {
            deps.push_back(x);
          }
        }
      }
    }

    // Whether i may go without d: i runs nothing of what it needs d for.
    auto may_ignore = [&](Node d) {
      return ignore_all || (ignore_weak && graph.edge_weight(i, d) == Required::Weak);
    };
    std::vector<Node> kept;
    for (auto d = deps.rbegin(); d != deps.rend(); ++d) {
      if (std::find(kept.begin(), kept.end(), *d) != kept.end()) continue;
      const bool ignorable = may_ignore(*d);
      if (ignorable && (graph.reaches(*d, i) || (*d < count && waiting[*d]))) continue;
      // A declaration runs nothing when it is reached, so what it would
      // wait for in a module whose turn has not come is not brought forward
      // (with the effects written above it there).
      if (ignorable && ahead(*d)) continue;
      kept.push_back(*d);
    }
    // A statement of the linker's that needs a module whose turn has not
    // come waits for that turn instead of bringing the module forward.
    if (is_free && !needed[i] && std::ranges::any_of(kept, ahead)) {
      deferred[i] = true;
      stack.push_back(i);
      continue;
    }
    if (!kept.empty()) {
      if (progressed) {
        stalled = 0;
      } else if (++stalled > limit) {
        return internal_error("statement ordering did not finish");
      }
      stack.push_front(i);
      waiting[i] = true;
      for (Node d : kept) {
        // What a statement waits for as it runs is needed now, and so is
        // what that needs in turn.
        if (d < count && !may_ignore(d) && (!is_free || needed[i])) needed[d] = true;
        stack.push_front(d);
      }
      continue;
    }

    if (is_free) {
      pull_free_dependants(i);
      emit(i);
      continue;
    }

    // Statements of i's module written before it go first; a function
    // declaration is there before any of them runs.
    bool moved = false;
    if (kind == StmtKind::Function) {
      emit(i);
      continue;
    }
    const auto [begin, end] = layout.module_ranges[range];
    for (Node p = begin; p < end; ++p) {
      if (done[p] || p == i) continue;
      if (p > i) break;
      if (!moves.insert(pair_key(i, p)).second) continue;
      pull_free_dependants(i);
      stack.push_front(i);
      waiting[i] = true;
      stack.push_front(p);
      moved = true;
      stalled = 0;
      break;
    }
    if (moved) continue;
    emit(i);
  }

  if (emitted.size() != count) return internal_error("statement ordering lost a statement");
  return emitted;
}

kuv::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext link_ctxt, std::vector<std::vector<kuv_ast::ModuleItem>> lists) {
  return sort_stmts(link_ctxt, std::move(lists), std::nullopt);
}

kuv::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext link_ctxt, std::vector<std::vector<kuv_ast::ModuleItem>> lists,
    std::optional<uint64_t> stall_limit) {
  Partition parts = partition(link_ctxt, std::move(lists));
  std::vector<kuv_ast::ModuleItem>& stmts = parts.stmts;

  DeclaredBy declared_by;
  kuv_common::OrderedMap<kuv_ast::IdentKey, Node> uninitialized;
  StmtDepGraph graph = declare(stmts, declared_by, uninitialized);
  add_late_initializers(stmts, declared_by, uninitialized);
  if (auto added = add_requirements(stmts, declared_by, graph); !added) {
    return kuv::fail(std::move(added).error());
  }

  std::vector<StmtKind> kinds;
  kinds.reserve(stmts.size());
  for (const kuv_ast::ModuleItem& item : stmts) kinds.push_back(stmt_kind(item));
  auto order = order_stmts(graph, parts.layout, kinds, stall_limit);
  if (!order) return kuv::fail(std::move(order).error());

  // Reordered where they lie, one cycle of the permutation at a time: a
  // second list of them all would double what the sort holds.
  if (order->size() != stmts.size()) {
    kuv_common::internal_failure("the statement order does not name every statement once");
  }
  std::vector<bool> placed(stmts.size(), false);
  for (size_t start = 0; start < stmts.size(); ++start) {
    if (placed[start]) continue;
    kuv_ast::ModuleItem first = std::move(stmts[start]);
    size_t at = start;
    for (;;) {
      placed[at] = true;
      const size_t from = (*order)[at];
      if (from == start) {
        stmts[at] = std::move(first);
        break;
      }
      if (placed[from]) {
        kuv_common::internal_failure("the statement order does not name every statement once");
      }
      stmts[at] = std::move(stmts[from]);
      at = from;
    }
  }
  return std::move(stmts);
}

// ---------------------------------------------------------------- FieldInitFinder

void FieldInitFinder::visit_assign_expr(const kuv_ast::AssignExpr& e) {
  const bool old = std::exchange(in_assign_value_, false);
  this->visit_pat_or_expr(e.left);
  if (const kuv_ast::MemberExpr* member = assigned_member(e.left)) {
    const kuv_ast::Expr* object = member->obj.get();
    while (const auto* inner = get_node_if<kuv_ast::MemberExpr>(&object->base())) {
      object = inner->obj.get();
    }
    if (const kuv_ast::Ident* id = as_ident(*object)) found.insert(id->to_id());
  }
  in_assign_value_ = true;
  this->visit_expr(*e.right);
  in_assign_value_ = old;
}

void FieldInitFinder::visit_pat(const kuv_ast::Pat& p) {
  const bool old = std::exchange(in_assign_value_, false);
  kuv_visit::visit_pat(*this, p);
  in_assign_value_ = old;
}

void FieldInitFinder::visit_call_expr(const kuv_ast::CallExpr& e) {
  if (const auto* callee = get_node_if<kuv_ast::Expr>(&e.callee.base())) {
    if (const auto* member = get_node_if<kuv_ast::MemberExpr>(&callee->base())) {
      const kuv_ast::Ident* object = as_ident(*member->obj);
      const kuv_ast::Ident* prop = prop_ident(member->prop);
      if (object != nullptr && object->sym.view() == "Object" && prop != nullptr &&
          prop->sym.view() == "assign") {
        const bool old = std::exchange(in_object_assign_args_, true);
        this->visit_expr_or_spreads(e.args);
        in_object_assign_args_ = old;
        return;
      }
    }
  }
  kuv_visit::visit_call_expr(*this, e);
}

void FieldInitFinder::visit_member_expr(const kuv_ast::MemberExpr& e) {
  kuv_visit::visit_member_expr(*this, e);
  const kuv_ast::Ident* object = as_ident(*e.obj);
  const kuv_ast::Ident* prop = prop_ident(e.prop);
  if (object != nullptr && prop != nullptr && prop->sym.view() == "prototype" &&
      (!in_assign_value_ || in_object_assign_args_)) {
    found.insert(object->to_id());
  }
}

// ---------------------------------------------------------------- RequirementCalculator

void RequirementCalculator::record(const kuv_ast::Ident& id) {
  used.insert({id.to_id(), weak_ ? Required::Weak : Required::Strong});
}

void RequirementCalculator::visit_expr(const kuv_ast::Expr& e) {
  if (const kuv_ast::Ident* id = as_ident(e)) {
    if (!(in_declarator_ && in_assign_target_)) record(*id);
    return;
  }
  kuv_visit::visit_expr(*this, e);
}

void RequirementCalculator::visit_pat(const kuv_ast::Pat& p) {
  if (const auto* binding = get_node_if<kuv_ast::BindingIdent>(&p.base())) {
    if (!in_declarator_ || in_assign_target_) record(binding->id);
    return;
  }
  kuv_visit::visit_pat(*this, p);
}

void RequirementCalculator::visit_assign_pat_prop(const kuv_ast::AssignPatProp& p) {
  if (!in_declarator_ || in_assign_target_) record(p.key);
  this->visit_opt_expr(p.value);
}

void RequirementCalculator::visit_var_declarator(const kuv_ast::VarDeclarator& d) {
  if (weak_) {
    for (const kuv_ast::IdentKey& key : kuv_utils::find_pat_ids(d.name)) excluded.insert(key);
  }
  const bool old = std::exchange(in_declarator_, true);
  kuv_visit::visit_var_declarator(*this, d);
  in_declarator_ = old;
}

void RequirementCalculator::visit_assign_expr(const kuv_ast::AssignExpr& e) {
  const bool old = std::exchange(in_assign_target_, true);
  this->visit_pat_or_expr(e.left);
  in_assign_target_ = false;
  this->visit_expr(*e.right);
  in_assign_target_ = old;
}

void RequirementCalculator::visit_member_expr(const kuv_ast::MemberExpr& e) {
  this->visit_expr(*e.obj);
  if (const auto* computed = get_node_if<kuv_ast::ComputedPropName>(&e.prop.base())) {
    this->visit_computed_prop_name(*computed);
  }
}

void RequirementCalculator::visit_super_prop_expr(const kuv_ast::SuperPropExpr& e) {
  if (const auto* computed = get_node_if<kuv_ast::ComputedPropName>(&e.prop.base())) {
    this->visit_computed_prop_name(*computed);
  }
}

void RequirementCalculator::visit_prop(const kuv_ast::Prop& p) {
  if (const auto* shorthand = get_node_if<kuv_ast::Ident>(&p.base())) {
    record(*shorthand);
    return;
  }
  if (const auto* method = get_node_if<kuv_ast::MethodProp>(&p.base())) {
    weakly([&] { kuv_visit::visit_method_prop(*this, *method); });
    return;
  }
  kuv_visit::visit_prop(*this, p);
}

void RequirementCalculator::visit_function(const kuv_ast::Function& f) {
  weakly([&] { kuv_visit::visit_function(*this, f); });
}

void RequirementCalculator::visit_arrow_expr(const kuv_ast::ArrowExpr& a) {
  weakly([&] { kuv_visit::visit_arrow_expr(*this, a); });
}

void RequirementCalculator::visit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& s) {
  if (const auto* local = get_node_if<kuv_ast::Ident>(&s.orig.base())) {
    record(*local);
  } else {
    string_name = true;
  }
}

void RequirementCalculator::visit_import_decl(const kuv_ast::ImportDecl& d) {
  if (d.asserts) this->visit_object_lit(**d.asserts);
}

}  // namespace kuv_bundler
