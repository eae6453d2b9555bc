#include "kuv_bundler/modules/stmt_order.hpp"

#include <algorithm>
#include <array>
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
using kuv_common::Direction;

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
  // The linker's statements are counted first, for the same reason.
  auto is_free = [link_ctxt](const kuv_ast::ModuleItem& item) {
    return item.span().ctxt == link_ctxt || passes_names_on(item);
  };
  size_t total = 0;
  size_t free_count = 0;
  for (const std::vector<kuv_ast::ModuleItem>& list : lists) {
    total += list.size();
    free_count += static_cast<size_t>(std::ranges::count_if(list, is_free));
  }
  out.stmts.reserve(total);
  free.reserve(free_count);
  out.layout.module_ranges.reserve(lists.size());
  for (std::vector<kuv_ast::ModuleItem>& list : lists) {
    const auto start = static_cast<uint32_t>(out.stmts.size());
    for (kuv_ast::ModuleItem& item : list) {
      if (is_free(item)) {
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
  graph.reserve_nodes(stmts.size());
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

void add_late_initializers(const std::vector<kuv_ast::ModuleItem>& stmts, DeclaredBy& declared_by,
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

kuv_common::Result<void> add_requirements(const std::vector<kuv_ast::ModuleItem>& stmts,
                                          const DeclaredBy& declared_by, StmtDepGraph& graph) {
  for (Node i = 0; i < stmts.size(); ++i) {
    RequirementCalculator needs;
    kuv_visit::visit_with(stmts[i], needs);
    if (needs.string_name) return kuv_common::fail(std::string(kModuleStringNames));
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

// The graph of `stmts`. The tables of declarers it is built from go before
// the ordering starts: in a large group of modules they are megabytes at
// the sort's peak.
kuv_common::Result<StmtDepGraph> build_graph(const std::vector<kuv_ast::ModuleItem>& stmts) {
  DeclaredBy declared_by;
  kuv_common::OrderedMap<kuv_ast::IdentKey, Node> uninitialized;
  StmtDepGraph graph = declare(stmts, declared_by, uninitialized);
  add_late_initializers(stmts, declared_by, uninitialized);
  if (auto added = add_requirements(stmts, declared_by, graph); !added) {
    return kuv_common::fail(std::move(added).error());
  }
  return graph;
}

uint64_t pair_key(Node a, Node b) { return (static_cast<uint64_t>(a) << 32) | b; }

// The ordering walk of `order_stmts`: a stack of statements taken up one at
// a time, each emitted once nothing it must wait for is left, or put back
// above what it waits for.
class StmtOrder {
 public:
  StmtOrder(const StmtDepGraph& graph, const StmtLayout& layout, std::span<const StmtKind> kinds,
            std::optional<uint64_t> stall_limit);

  kuv_common::Result<std::vector<uint32_t>> run();

 private:
  static constexpr uint32_t kNoRange = UINT32_MAX;

  // The statement taken up, with what its kind lets it go without.
  struct AtHand {
    Node i;
    uint32_t range;
    bool is_free;
    StmtKind kind;
    bool ignore_all;
    bool ignore_weak;
  };

  AtHand at_hand(Node i) const;
  kuv_common::Result<void> take_up(Node i);

  // Its dependencies outside its own module, each cycle entered only once.
  std::vector<Node> dependencies(const AtHand& at, bool& progressed);
  // What the functions it runs read in other modules.
  void add_called(const AtHand& at, std::vector<Node>& deps);
  // The same by walking every function it runs, for when what they lead to
  // is more than one statement.
  void walk_called(const AtHand& at, std::vector<Node>& deps);
  // Fills `component_of_` and `leads_to_`.
  void find_call_components();
  // Of those, what it must wait for, last found first.
  std::vector<Node> to_wait_for(const AtHand& at, const std::vector<Node>& deps) const;
  // Puts it back above what it waits for.
  kuv_common::Result<void> wait_for(const AtHand& at, const std::vector<Node>& kept,
                                    bool progressed);
  // Brings forward a statement of its module written before it.
  bool bring_earlier(const AtHand& at);

  StmtKind kind_of(Node n) const { return n < kinds_.size() ? kinds_[n] : StmtKind::Other; }
  // Whether `d` is in the module of the statement at hand.
  bool in_range(const AtHand& at, Node d) const {
    return !at.is_free && d < count_ && range_of_[d] == at.range;
  }
  // Whether `d` waits for a module whose turn has not come.
  bool ahead(Node d) const {
    if (d >= count_ || current_ >= left_.size()) return false;
    return range_of_[d] == kNoRange ? deferred_[d] : range_of_[d] > current_;
  }
  // A statement of a module that runs after the one at hand has not run
  // when it runs: what a called function reads there is read on a path not
  // taken at load, and is not waited for.
  bool runs_later(const AtHand& at, Node d) const {
    return !at.is_free && d < count_ && range_of_[d] != kNoRange && range_of_[d] > at.range;
  }
  // Whether the statement at hand may go without `d`: it runs nothing of
  // what it needs `d` for.
  bool may_ignore(const AtHand& at, Node d) const {
    return at.ignore_all || (at.ignore_weak && graph_.edge_weight(at.i, d) == Required::Weak);
  }
  // The linker's statements that need `i` are taken up right after it.
  void pull_free_dependants(Node i);
  // The module whose turn it is: the first one with a statement left.
  void advance() {
    while (current_ < left_.size() && left_[current_] == 0) ++current_;
  }
  void emit(Node i);

  const StmtDepGraph& graph_;
  const StmtLayout& layout_;
  std::span<const StmtKind> kinds_;
  const uint32_t count_;
  const uint64_t limit_;
  // The module range each statement belongs to; none for the linker's.
  std::vector<uint32_t> range_of_;
  std::deque<Node> stack_;
  std::vector<bool> done_;
  // Statements put back to wait for others, until emitted. Each of them
  // lies deeper in the stack than the statement at hand, which it waits
  // for (through a dependency or through its module's order): a
  // dependency of the statement at hand that is waiting leads back to it,
  // even where the graph has no edge for the module order.
  std::vector<bool> waiting_;
  // Marks of the walk through the functions a statement calls: a node is
  // met once per walk.
  std::vector<uint32_t> seen_;
  uint32_t epoch_ = 0;
  // The statements other than function and class declarations that a
  // group of those (calling each other round) leads to through calls, up
  // to two and whether there are more. Every member of a group finds the
  // same through its walk, so a ring of functions is walked once, not once
  // for every statement that runs one of them.
  struct LeadsTo {
    std::array<Node, 2> nodes{};
    uint8_t size = 0;
    bool more = false;

    void add(Node n);
    void add_all(const LeadsTo& other);
  };
  // By statement, the group of the function or class declaration (none for
  // other statements); found on first need.
  std::vector<uint32_t> component_of_;
  std::vector<LeadsTo> leads_to_;  // by group
  std::vector<uint32_t> emitted_;
  std::unordered_set<uint64_t> moves_;
  std::unordered_set<uint64_t> cycle_pairs_;
  // Steps in a row that neither emitted a statement nor used up a move or
  // a way back. Such a step leaves everything the next one reads as it
  // was, so a run of them follows a fixed path from statement to first
  // dependency; once it is longer than there are statements, it has come
  // back to where it was and would go round forever.
  uint64_t stalled_ = 0;
  // Statements of each module not yet emitted, and the module whose turn
  // it is. Modules run in the order of their lists, and a module's
  // statements are brought ahead of its turn only where a statement needs
  // them as it runs.
  std::vector<uint32_t> left_;
  uint32_t current_ = 0;
  // Statements of the linker's put back until the modules they need have
  // had their turn, and statements that something running needs at once.
  std::vector<bool> deferred_;
  std::vector<bool> needed_;
};

StmtOrder::StmtOrder(const StmtDepGraph& graph, const StmtLayout& layout,
                     std::span<const StmtKind> kinds, std::optional<uint64_t> stall_limit)
    : graph_(graph),
      layout_(layout),
      kinds_(kinds),
      count_(layout.free.second),
      limit_(stall_limit.value_or(layout.free.second)),
      range_of_(count_, kNoRange),
      done_(count_, false),
      waiting_(count_, false),
      seen_(count_, 0),
      left_(layout.module_ranges.size(), 0),
      deferred_(count_, false),
      needed_(count_, false) {
  for (uint32_t r = 0; r < layout.module_ranges.size(); ++r) {
    const auto [begin, end] = layout.module_ranges[r];
    for (uint32_t i = begin; i < end; ++i) {
      if (range_of_[i] == kNoRange) range_of_[i] = r;
    }
  }
  // Each module's statements whole and in written order, the modules in the
  // order of their lists (the order in which they run), then the linker's:
  // no statement of a module is taken up before the modules that run ahead
  // of it.
  for (const auto& [begin, end] : layout.module_ranges) {
    for (uint32_t i = begin; i < end && i < count_; ++i) stack_.push_back(i);
  }
  for (uint32_t i = layout.free.first; i < layout.free.second; ++i) stack_.push_back(i);
  emitted_.reserve(count_);
  for (uint32_t i = 0; i < count_; ++i) {
    if (range_of_[i] != kNoRange) ++left_[range_of_[i]];
  }
  advance();
}

kuv_common::Result<std::vector<uint32_t>> StmtOrder::run() {
  while (emitted_.size() < count_ && !stack_.empty()) {
    const Node i = stack_.front();
    stack_.pop_front();
    if (i >= count_ || done_[i]) continue;
    if (auto taken = take_up(i); !taken) return kuv_common::fail(std::move(taken).error());
  }
  if (emitted_.size() != count_) return internal_error("statement ordering lost a statement");
  return std::move(emitted_);
}

StmtOrder::AtHand StmtOrder::at_hand(Node i) const {
  const uint32_t range = range_of_[i];
  const StmtKind kind = kind_of(i);
  const bool ignore_all = kind == StmtKind::Function || kind == StmtKind::Class;
  return AtHand{.i = i,
                .range = range,
                .is_free = range == kNoRange,
                .kind = kind,
                .ignore_all = ignore_all,
                .ignore_weak = ignore_all || kind == StmtKind::DerivedClass};
}

// A statement goes once nothing it must wait for is left: the linker's as
// soon as that is so, a function declaration at once, any other after the
// statements of its module written before it.
kuv_common::Result<void> StmtOrder::take_up(Node i) {
  const AtHand at = at_hand(i);
  bool progressed = false;
  std::vector<Node> deps = dependencies(at, progressed);
  if (!at.ignore_weak) add_called(at, deps);
  const std::vector<Node> kept = to_wait_for(at, deps);
  // A statement of the linker's that needs a module whose turn has not
  // come waits for that turn instead of bringing the module forward.
  if (at.is_free && !needed_[i] && std::ranges::any_of(kept, [&](Node d) { return ahead(d); })) {
    deferred_[i] = true;
    stack_.push_back(i);
    return {};
  }
  if (!kept.empty()) return wait_for(at, kept, progressed);
  if (at.is_free) {
    pull_free_dependants(i);
    emit(i);
    return {};
  }
  // A function declaration is there before any statement of its module
  // runs.
  if (at.kind == StmtKind::Function || !bring_earlier(at)) emit(i);
  return {};
}

// A dependency that leads back to the statement is let through once, so
// that a cycle is entered but never gone round twice; the linker's own
// statements are held to the same rule.
std::vector<Node> StmtOrder::dependencies(const AtHand& at, bool& progressed) {
  std::vector<Node> deps;
  for (Node d : graph_.neighbors(at.i, Direction::Outgoing)) {
    if (in_range(at, d)) continue;
    if (graph_.reaches(d, at.i)) {
      if (!cycle_pairs_.insert(pair_key(at.i, d)).second) continue;
      progressed = true;
    }
    if (d < count_ && done_[d]) continue;
    deps.push_back(d);
  }
  return deps;
}

// Code that runs when it is reached runs the functions it calls (and the
// classes it builds): what they read in other modules must be set by then,
// whether they are placed already or not. Within the statement's module
// the written order holds instead.
void StmtOrder::add_called(const AtHand& at, std::vector<Node>& deps) {
  const Node i = at.i;
  if (component_of_.empty()) find_call_components();
  LeadsTo found;
  for (Node d : graph_.neighbors(i, Direction::Outgoing)) {
    if (d < count_ && d != i && kind_of(d) != StmtKind::Other) {
      found.add_all(leads_to_[component_of_[d]]);
    }
  }
  // The walk meets each statement it leads to once, the statement at hand
  // aside: with at most one of them, which of them comes first is no
  // question, and the walk can be skipped.
  std::vector<Node> reached;
  for (uint8_t k = 0; k < found.size; ++k) {
    if (found.nodes[k] != i) reached.push_back(found.nodes[k]);
  }
  if (found.more || reached.size() > 1) {
    walk_called(at, deps);
    return;
  }
  for (Node x : reached) {
    if (!done_[x] && !waiting_[x] && !in_range(at, x) && !runs_later(at, x) &&
        !graph_.reaches(x, i)) {
      deps.push_back(x);
    }
  }
}

void StmtOrder::walk_called(const AtHand& at, std::vector<Node>& deps) {
  const Node i = at.i;
  ++epoch_;
  std::vector<Node> callables;
  for (Node d : graph_.neighbors(i, Direction::Outgoing)) {
    if (d < count_ && d != i && kind_of(d) != StmtKind::Other && seen_[d] != epoch_) {
      seen_[d] = epoch_;
      callables.push_back(d);
    }
  }
  while (!callables.empty()) {
    const Node c = callables.back();
    callables.pop_back();
    for (Node x : graph_.neighbors(c, Direction::Outgoing)) {
      if (x >= count_ || x == i || seen_[x] == epoch_) continue;
      seen_[x] = epoch_;
      if (kind_of(x) != StmtKind::Other) {
        callables.push_back(x);
      } else if (!done_[x] && !waiting_[x] && !in_range(at, x) && !runs_later(at, x) &&
                 !graph_.reaches(x, i)) {
        deps.push_back(x);
      }
    }
  }
}

// What the statement may go without is not waited for where it leads back
// to the statement or is waiting itself, nor where it lies in a module
// whose turn has not come: a declaration runs nothing when it is reached,
// so what it would wait for there is not brought forward (with the effects
// written above it there).
std::vector<Node> StmtOrder::to_wait_for(const AtHand& at, const std::vector<Node>& deps) const {
  std::vector<Node> kept;
  for (auto d = deps.rbegin(); d != deps.rend(); ++d) {
    if (std::find(kept.begin(), kept.end(), *d) != kept.end()) continue;
    const bool ignorable = may_ignore(at, *d);
    if (ignorable && (graph_.reaches(*d, at.i) || (*d < count_ && waiting_[*d]))) continue;
    if (ignorable && ahead(*d)) continue;
    kept.push_back(*d);
  }
  return kept;
}

// What a statement waits for as it runs is needed now, and so is what that
// needs in turn. A run of such steps that makes no headway ends the walk.
kuv_common::Result<void> StmtOrder::wait_for(const AtHand& at, const std::vector<Node>& kept,
                                             bool progressed) {
  if (progressed) {
    stalled_ = 0;
  } else if (++stalled_ > limit_) {
    return internal_error("statement ordering did not finish");
  }
  stack_.push_front(at.i);
  waiting_[at.i] = true;
  for (Node d : kept) {
    if (d < count_ && !may_ignore(at, d) && (!at.is_free || needed_[at.i])) needed_[d] = true;
    stack_.push_front(d);
  }
  return {};
}

// Statements of the module written before the one at hand go first, each
// brought forward once for it.
bool StmtOrder::bring_earlier(const AtHand& at) {
  const auto [begin, end] = layout_.module_ranges[at.range];
  for (Node p = begin; p < end; ++p) {
    if (done_[p] || p == at.i) continue;
    if (p > at.i) break;
    if (!moves_.insert(pair_key(at.i, p)).second) continue;
    pull_free_dependants(at.i);
    stack_.push_front(at.i);
    waiting_[at.i] = true;
    stack_.push_front(p);
    stalled_ = 0;
    return true;
  }
  return false;
}

void StmtOrder::LeadsTo::add(Node n) {
  if (std::find(nodes.begin(), nodes.begin() + size, n) != nodes.begin() + size) return;
  if (size < nodes.size()) {
    nodes[size++] = n;
  } else {
    more = true;
  }
}

void StmtOrder::LeadsTo::add_all(const LeadsTo& other) {
  more = more || other.more;
  for (uint8_t k = 0; k < other.size; ++k) add(other.nodes[k]);
}

// The groups of function and class declarations that call each other
// round (strongly connected through calls between them), found by one
// depth-first search that keeps its own stack. A group is complete only
// after every group it calls, so what it leads to is its own statements'
// other dependencies and what the groups it calls lead to.
void StmtOrder::find_call_components() {
  constexpr uint32_t kNone = UINT32_MAX;
  component_of_.assign(count_, kNone);
  auto callable = [&](Node n) { return n < count_ && kind_of(n) != StmtKind::Other; };
  std::vector<uint32_t> index(count_, kNone);
  std::vector<uint32_t> low(count_, 0);
  std::vector<Node> members;  // the search's stack of nodes not yet in a group
  std::vector<bool> on_members(count_, false);
  struct Frame {
    Node node;
    std::vector<Node> next;
    size_t at = 0;
  };
  std::vector<Frame> frames;
  uint32_t visited = 0;
  auto enter = [&](Node n) {
    index[n] = low[n] = visited++;
    members.push_back(n);
    on_members[n] = true;
    frames.push_back(Frame{.node = n, .next = graph_.neighbors(n, Direction::Outgoing), .at = 0});
  };
  for (Node root = 0; root < count_; ++root) {
    if (!callable(root) || index[root] != kNone) continue;
    enter(root);
    while (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.at < frame.next.size()) {
        const Node x = frame.next[frame.at++];
        if (!callable(x)) continue;
        if (index[x] == kNone) {
          enter(x);
        } else if (on_members[x]) {
          low[frame.node] = std::min(low[frame.node], index[x]);
        }
        continue;
      }
      const Node n = frame.node;
      frames.pop_back();
      if (!frames.empty()) low[frames.back().node] = std::min(low[frames.back().node], low[n]);
      if (low[n] != index[n]) continue;
      const auto group = static_cast<uint32_t>(leads_to_.size());
      auto first = members.end();
      do {
        --first;
      } while (*first != n);
      for (auto m = first; m != members.end(); ++m) {
        component_of_[*m] = group;
        on_members[*m] = false;
      }
      LeadsTo leads;
      for (auto m = first; m != members.end(); ++m) {
        for (Node x : graph_.neighbors(*m, Direction::Outgoing)) {
          if (x >= count_) continue;
          if (!callable(x)) {
            leads.add(x);
          } else if (component_of_[x] != group) {
            leads.add_all(leads_to_[component_of_[x]]);
          }
        }
      }
      members.erase(first, members.end());
      leads_to_.push_back(leads);
    }
  }
}

void StmtOrder::pull_free_dependants(Node i) {
  for (Node dependant : graph_.neighbors(i, Direction::Incoming)) {
    if (dependant < count_ && !done_[dependant] && range_of_[dependant] == kNoRange) {
      stack_.push_front(dependant);
    }
  }
}

void StmtOrder::emit(Node i) {
  done_[i] = true;
  waiting_[i] = false;
  deferred_[i] = false;
  emitted_.push_back(i);
  if (range_of_[i] != kNoRange) {
    --left_[range_of_[i]];
    advance();
  }
  stalled_ = 0;
}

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

kuv_common::Result<std::vector<uint32_t>> order_stmts(const StmtDepGraph& graph,
                                                      const StmtLayout& layout,
                                                      std::span<const StmtKind> kinds,
                                                      std::optional<uint64_t> stall_limit) {
  return StmtOrder(graph, layout, kinds, stall_limit).run();
}

kuv_common::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext link_ctxt, std::vector<std::vector<kuv_ast::ModuleItem>> lists) {
  return sort_stmts(link_ctxt, std::move(lists), std::nullopt);
}

kuv_common::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext link_ctxt, std::vector<std::vector<kuv_ast::ModuleItem>> lists,
    std::optional<uint64_t> stall_limit) {
  Partition parts = partition(link_ctxt, std::move(lists));
  std::vector<kuv_ast::ModuleItem>& stmts = parts.stmts;
  auto graph = build_graph(stmts);
  if (!graph) return kuv_common::fail(std::move(graph).error());

  std::vector<StmtKind> kinds;
  kinds.reserve(stmts.size());
  for (const kuv_ast::ModuleItem& item : stmts) kinds.push_back(stmt_kind(item));
  auto order = order_stmts(*graph, parts.layout, kinds, stall_limit);
  if (!order) return kuv_common::fail(std::move(order).error());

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
