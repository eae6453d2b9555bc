// Dead-code elimination for finished bundles: a usage analysis that counts,
// per binding, its reads and writes and who makes them, and a tree shaker
// that removes the declarations and assignments nobody uses, run after run
// until a run removes nothing.
//
//   dce_usage.cpp  the usage analysis (Data, Scope, Analyzer) and the cycle
//                  discount that frees groups of bindings which only use each
//                  other
//   dce.cpp        the tree shaker, its site count and its fixed-point driver
//
// Bindings are told apart by text and hygiene context. Nothing here orders
// its output by hashing: node ids are handed out in order of first
// appearance and the usage graph keeps its neighbours in insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/digraph.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/expr_ext.hpp"
#include "kuv_utils/key_set.hpp"
#include "kuv_visit/combinators.hpp"
#include "kuv_visit/scope.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_optimization::simplify::dce {

using kuv_ast::IdentKey;

// The reads and writes of one binding, or the weight of one usage edge. The
// counters wrap modulo 2^32 on purpose: the cycle discount may drive one
// below zero, and a wrapped counter is simply a large one, so the binding
// stays.
struct VarInfo {
  uint32_t usage_count = 0;
  uint32_t assign_count = 0;

  void add(bool is_write) {
    if (is_write) {
      assign_count += 1;
    } else {
      usage_count += 1;
    }
  }
  bool operator==(const VarInfo&) const = default;
};

using kuv_utils::KeySet;
using kuv_utils::SlotIndex;

// The usage graph over node ids: a -> b weighs the references to b made
// while a was on the declaration path. Edges live in one flat list in the
// order they were first added; the neighbour lists are derived from it, in
// that order, when the cycle discount needs them.
class UsageGraph {
 public:
  struct Edge {
    uint32_t from = 0;
    uint32_t to = 0;
    VarInfo weight;
  };

  // The weight of from -> to, the edge added with a zero weight first when
  // missing.
  VarInfo& ensure_edge(uint32_t from, uint32_t to);
  // The weight of from -> to; null when there is no such edge.
  const VarInfo* edge_weight(uint32_t from, uint32_t to) const;
  bool contains_edge(uint32_t from, uint32_t to) const { return edge_weight(from, to) != nullptr; }
  // The neighbours of `node` in one direction, in edge insertion order. A
  // self-edge is an outgoing neighbour only.
  std::vector<uint32_t> neighbors(uint32_t node, kuv_common::Direction direction) const;
  std::span<const Edge> edges() const { return edges_; }
  size_t edge_count() const { return edges_.size(); }
  void clear();

 private:
  static uint64_t key(uint32_t from, uint32_t to) {
    return (static_cast<uint64_t>(from) << 32) | to;
  }

  std::vector<Edge> edges_;
  SlotIndex index_;
};

// What one analysis of a module found. Every binding the analysis meets
// gets a dense slot in a flat table, found through one hash lookup; its
// counters, its node id and whether it is a root are fields of that slot or
// of tables indexed by node id, so an analysis allocates nothing once the
// tables have grown to the module's size.
class Data {
 public:
  // The node id of `key`, handed out on first sight in order of first
  // appearance: 0, 1, 2, ... Keys are never removed.
  uint32_t node(const IdentKey& key);
  // The node id of `key` if it has one; never hands one out.
  std::optional<uint32_t> find_node(const IdentKey& key) const;
  // The keys by node id.
  std::span<const IdentKey> node_keys() const { return node_keys_; }

  // One more read (or write) of `key`, its entry created first when missing.
  void count(const IdentKey& key, bool is_write);
  // The same for the key with node id `id`.
  void count_node(uint32_t id, bool is_write);
  // The counters of `key`; null when it has no entry, that is, it was never
  // read or written.
  const VarInfo* find_counts(const IdentKey& key) const;
  // The counters of `key`, zero when it has no entry.
  VarInfo info(const IdentKey& key) const;
  // How many bindings the analysis met, counted or numbered.
  size_t binding_count() const { return bindings_.size(); }
  // Every binding with an entry and its counters, in order of first sight.
  std::vector<std::pair<IdentKey, VarInfo>> all_counts() const;
  bool has_counts() const { return counted_ != 0; }

  // A place where a run of the shaker may remove something, by the name it
  // turns on: a function or class declaration or a variable declarator
  // (with the class, or the declarator's initializer, whose effects keep it),
  // or an assignment to a plain name (with the value assigned). The nodes
  // are the analyzed module's, valid until it changes.
  struct Site {
    enum Kind : uint8_t { Function, Class, Variable, Assignment };
    IdentKey key;
    Kind kind = Function;
    const kuv_ast::Class* class_ = nullptr;
    const kuv_ast::Expr* value = nullptr;
  };
  void add_site(Site site) { sites_.push_back(std::move(site)); }
  // The sites in the order met.
  std::span<const Site> sites() const { return sites_; }

  // Marks the node as referenced while no declaration path was active.
  void add_root(uint32_t id);
  bool is_root(const IdentKey& key) const;
  // The node ids of the roots, ascending.
  std::vector<uint32_t> root_ids() const;

  // a -> b counts the references to b made while a was on the declaration
  // path; self-edges are outgoing neighbours only.
  UsageGraph usage_graph;

  // Empties every table for another analysis. Each keeps its capacity, so
  // a run after the first does not grow them again.
  void clear();

  // Discounts every group of bindings that reach each other but that nothing
  // outside the group, and no top-level reference, reaches: each member
  // loses the reads and writes the other members made of it.
  void subtract_cycles();

  // One more declaration of `key` puts it on the declaration path; whether
  // it is a function declaration standing directly in the module's body.
  void declared(const IdentKey& key, bool top_level_function);

  // After subtract_cycles, for a shaker that removes every unused binding
  // of the top level: the reads and writes made inside the declarations a
  // run removes are taken off what they use, so that what only they used
  // goes in the same run, and what only that used, and so on along the
  // usage graph. Otherwise a run would remove one link of a chain of unused
  // functions, and the driver would need as many runs as the chain is long.
  // Only bindings whose every declaration is a function declaration of the
  // module's body (which a run removes whenever the binding is unused) and
  // that `removable` allows are taken as removed; anything else keeps what
  // it uses, and a later run sees the module as this one left it.
  void subtract_removed(const std::function<bool(const IdentKey&)>& removable);

 private:
  static constexpr uint32_t kNoNode = UINT32_MAX;
  struct Binding {
    IdentKey key;
    VarInfo counts;
    uint32_t node = kNoNode;
    bool counted = false;
    // Declarations of the binding that put it on the declaration path, and
    // how many of them are function declarations of the module's body.
    uint32_t declarations = 0;
    uint32_t top_level_functions = 0;
  };

  uint32_t slot(const IdentKey& key);
  std::optional<uint32_t> find_slot(const IdentKey& key) const;
  VarInfo& entry(uint32_t slot);

  std::vector<Binding> bindings_;
  SlotIndex index_;
  std::vector<IdentKey> node_keys_;
  // The slot of each node id.
  std::vector<uint32_t> node_slots_;
  std::vector<uint8_t> roots_;
  size_t counted_ = 0;
  // Apart from the bindings, so that a site hands out no slot and leaves
  // the order of first sight as the counts made it.
  std::vector<Site> sites_;

  // The cycle discount's working tables, kept across analyses.
  struct Scratch {
    std::vector<uint32_t> out_start, out, in_start, in;
    std::vector<uint32_t> cursor, order, low, stack, component_of;
    std::vector<std::pair<uint32_t, uint32_t>> frames;
    std::vector<uint8_t> on_stack;
    // What subtract_cycles leaves for subtract_removed: the number of
    // components (numbered sinks first: a component's number is above those
    // of the components it uses), and those whose members it discounted.
    uint32_t components = 0;
    std::vector<uint8_t> discounted;
    std::vector<uint32_t> member_start, members;
  };
  Scratch scratch_;
};

// One analysis scope: the module, or a function or arrow function while it
// is analyzed.
struct Scope {
  Scope* parent = nullptr;
  // The function and class declarations of this scope being analyzed now,
  // outermost first.
  std::vector<IdentKey> decl_path;
  // The node id of each component of decl_path, kNoId until its first
  // reference hands one out: a component is looked up once, not once per
  // reference made under it.
  static constexpr uint32_t kNoId = UINT32_MAX;
  std::vector<uint32_t> decl_ids;
  bool saw_direct_eval = false;
  bool saw_arguments = false;
  // Filled when the scope closes after a direct `eval`: every binding its
  // function declares.
  std::vector<IdentKey> eval_bindings;
  // Filled when a function scope closes after `arguments`: its parameters.
  std::vector<IdentKey> argument_bindings;
};

// Of the kinds of scope, the usage walk tells functions from arrows.
using kuv_visit::ScopeKind;

// The read-only walk that fills a Data. It enters type syntax: a type
// reference by a single name is a read of that name.
class Analyzer : public kuv_visit::Visit<Analyzer> {
 public:
  Scope scope;
  Data& usage_data;
  std::optional<IdentKey> current_fn;
  std::optional<IdentKey> current_class;
  bool in_var_decl_name = false;
  // The function declaration that is the module item being analyzed, if
  // it is one.
  const kuv_ast::FnDecl* top_level_function = nullptr;

  explicit Analyzer(Data& data) : usage_data(data) {}

  // Records one read (or write) of `key`.
  void add(const IdentKey& key, bool is_write);

  // Runs `op` with `path` appended to the current scope's declaration path.
  template <class F>
  void with_ast_path(const std::vector<IdentKey>& path, F&& op) {
    const size_t before = scope.decl_path.size();
    for (const IdentKey& key : path) usage_data.declared(key, false);
    scope.decl_path.insert(scope.decl_path.end(), path.begin(), path.end());
    scope.decl_ids.resize(scope.decl_path.size(), Scope::kNoId);
    op();
    scope.decl_path.resize(before);
    scope.decl_ids.resize(before);
  }
  // The same for a path of one key, without building a list for it.
  template <class F>
  void with_ast_path(const IdentKey& key, F&& op) {
    const size_t before = scope.decl_path.size();
    scope.decl_path.push_back(key);
    scope.decl_ids.push_back(Scope::kNoId);
    op();
    scope.decl_path.resize(before);
    scope.decl_ids.resize(before);
  }

  // Runs `op` in a fresh child scope and folds what the child found into
  // the current one; `function` (or `arrow`) is the node the child stands
  // for, whose bindings it hands back when it closes.
  template <class F>
  void with_scope(ScopeKind kind, const kuv_ast::Function* function,
                  const kuv_ast::ArrowExpr* arrow, F&& op) {
    // The current scope moves into this frame for the child's lifetime, so
    // the child's parent pointer stays valid while nested scopes come and go.
    Scope parent = std::move(scope);
    scope = Scope{};
    scope.parent = &parent;
    const std::optional<IdentKey> saved_fn = current_fn;
    const std::optional<IdentKey> saved_class = current_class;
    const bool saved_in_name = in_var_decl_name;
    op();
    close_scope(kind, function, arrow);
    current_fn = saved_fn;
    current_class = saved_class;
    in_var_decl_name = saved_in_name;
    Scope child = std::move(scope);
    scope = std::move(parent);
    fold_child(kind, child);
  }

  // Visits.
  void visit_expr(const kuv_ast::Expr& e);
  void visit_prop(const kuv_ast::Prop& p);
  void visit_pat(const kuv_ast::Pat& p);
  void visit_assign_pat_prop(const kuv_ast::AssignPatProp& p);
  void visit_var_declarator(const kuv_ast::VarDeclarator& d);
  void visit_ts_type_ann(const kuv_ast::TsTypeAnn& t);
  void visit_assign_expr(const kuv_ast::AssignExpr& a);
  void visit_call_expr(const kuv_ast::CallExpr& c);
  void visit_fn_decl(const kuv_ast::FnDecl& d);
  void visit_class_decl(const kuv_ast::ClassDecl& d);
  void visit_fn_expr(const kuv_ast::FnExpr& f);
  void visit_class_expr(const kuv_ast::ClassExpr& c);
  void visit_function(const kuv_ast::Function& f);
  void visit_arrow_expr(const kuv_ast::ArrowExpr& a);
  void visit_export_decl(const kuv_ast::ExportDecl& d);
  void visit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& s);
  void visit_ts_type_ref(const kuv_ast::TsTypeRef& t);
  void visit_ts_type_query(const kuv_ast::TsTypeQuery& t);
  void visit_ts_fn_param(const kuv_ast::TsFnParam& p);
  void visit_ts_param_prop_param(const kuv_ast::TsParamPropParam& p);
  void visit_jsx_element_name(const kuv_ast::JSXElementName& n);

 private:
  // Analyzes a function or class declaration named `name` with the name on
  // the declaration path and in `self` (current_fn or current_class).
  template <class Body>
  void declaration(const IdentKey& name, std::optional<IdentKey>& self, bool decorated,
                   bool top_level_function, Body&& body);
  void close_scope(ScopeKind kind, const kuv_ast::Function* function,
                   const kuv_ast::ArrowExpr* arrow);
  void fold_child(ScopeKind kind, const Scope& child);
};

// The analysis of a whole module, its cycles discounted.
Data analyze(const kuv_ast::Module& module);
// The same into `data`, cleared first.
void analyze_into(const kuv_ast::Module& module, Data& data);

// ---- the tree shaker

struct Config {
  // A binding with one of these texts is never removed, whatever its context.
  std::vector<kuv_common::InternedStr> names_to_retain;
  // Bindings of every scope, the top level included, may go; when false,
  // only those of functions and blocks not referenced at the top level.
  bool remove_top_level = false;
  // A declaration whose names all go becomes the evaluation of its
  // initializers.
  bool collapse_unused_var_decls = false;
};

class TreeShaker : public kuv_visit::VisitMutSkipTypeEntries<TreeShaker> {
 public:
  Config config;
  // The analysis of the current run.
  std::shared_ptr<const Data> usage;
  // Every binding the module declares, gathered once.
  std::shared_ptr<const KeySet> declared_bindings;
  kuv_common::HygieneContext unresolved_context;
  uint16_t pass = 0;
  bool in_function = false;
  bool in_block = false;
  std::optional<kuv_ast::VarDeclKind> current_var_kind;

  // Set by the fixed-point driver: every run after the first is over the
  // module the previous run left, untouched since. A run whose analysis
  // shows nothing to remove then skips its rewriting walk (see
  // visit_mut_module).
  bool reruns_on_own_output = false;

  TreeShaker(Config config, kuv_common::HygieneMark unresolved_mark);

  // The repeatable-pass interface.
  bool changed() const { return changed_; }
  void reset();
  // How many runs walked the module to rewrite it (a run that skips the
  // walk is a run all the same).
  size_t walks() const { return walks_; }
  // The pass's catalogue name, for the repeat driver's messages.
  std::string_view name() const;

  // Whether the binding may be removed; `is_var` for `var` declarations and
  // function declarations.
  bool can_drop_binding(const IdentKey& key, bool is_var) const;

  // One run over a module.
  void visit_mut_module(kuv_ast::Module& m);

  template <class T>
  void visit_mut_stmt_likes(std::vector<T>& list);
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
    visit_mut_stmt_likes(items);
  }
  void visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts) { visit_mut_stmt_likes(stmts); }

  void visit_mut_module_decl(kuv_ast::ModuleDecl& m);
  void visit_mut_stmt(kuv_ast::Stmt& s);
  void visit_mut_block_stmt(kuv_ast::BlockStmt& b);
  void visit_mut_with_stmt(kuv_ast::WithStmt& s);
  void visit_mut_for_stmt(kuv_ast::ForStmt& s);
  void visit_mut_for_in_stmt(kuv_ast::ForInStmt& s);
  void visit_mut_for_of_stmt(kuv_ast::ForOfStmt& s);
  void visit_mut_switch_stmt(kuv_ast::SwitchStmt& s);
  void visit_mut_decl(kuv_ast::Decl& d);
  void visit_mut_var_decl(kuv_ast::VarDecl& d);
  void visit_mut_var_declarator(kuv_ast::VarDeclarator& d);
  void visit_mut_var_declarators(std::vector<kuv_ast::VarDeclarator>& decls);
  void visit_mut_function(kuv_ast::Function& f);
  void visit_mut_expr(kuv_ast::Expr& e);
  void visit_mut_assign_expr(kuv_ast::AssignExpr& a);

 private:
  kuv_utils::ExprCtx expr_ctx() const;
  // The rewrite of an expression whose children were visited.
  void rewrite_expr(kuv_ast::Expr& e);
  bool retained(kuv_common::InternedStr sym) const;
  // Whether no site of the analysis could be rewritten: what the checks of
  // the walk would say at each site, without the walk's narrowing by where
  // the site stands, so it may answer false where the walk would change
  // nothing, never the other way.
  bool nothing_to_remove() const;
  // Whether a member of the class keeps an unused class alive.
  bool class_has_effects(const kuv_ast::Class& c) const;
  // The statement that stands for a variable declaration all of whose names
  // go, when the declaration collapses.
  std::optional<kuv_ast::Stmt> collapse(kuv_ast::Stmt& s);

  bool changed_ = false;
  size_t walks_ = 0;
  // The analysis tables of the last run, filled again by the next one when
  // nothing else holds them: each run's analysis is about as large as the
  // previous one's, and building the tables anew cost as much as filling
  // them.
  std::shared_ptr<Data> tables_;
};

// The pass for a module resolved with `unresolved_mark`.
TreeShaker dce(Config config, kuv_common::HygieneMark unresolved_mark);

// The sites a run can remove or rewrite: function and class declarations,
// variable declarators, assignments (any operator) to a plain name, and
// calls without arguments of a function expression. Every run that reports
// a change uses up at least one for good and none is ever made, so a sound
// shaker reaches its fixed point within this many runs plus one.
size_t count_sites(const kuv_ast::Module& module);

// Runs `pass` (the shaker, or anything repeatable in its place) over the
// module until a run reports no change, at most `count_sites + 1` runs.
// Gives the number of runs, or the repeat driver's failure past the bound.
template <kuv_visit::RepeatablePass P>
std::expected<size_t, kuv_visit::PassError> shake_to_fixed_point(P pass, kuv_ast::Module& module) {
  if constexpr (std::is_base_of_v<TreeShaker, P>) pass.reruns_on_own_output = true;
  auto repeated = kuv_visit::repeat_mut(std::move(pass), count_sites(module) + 1);
  if (auto ran = kuv_visit::run_mut(repeated, module); !ran) return std::unexpected(ran.error());
  return repeated.runs();
}

}  // namespace kuv_transforms_optimization::simplify::dce
