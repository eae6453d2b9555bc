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
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/digraph.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/expr_ext.hpp"
#include "kuv_visit/combinators.hpp"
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

// What one analysis of a module found.
class Data {
 public:
  // Reads and writes anywhere in the module; a binding without an entry was
  // never read or written.
  std::unordered_map<IdentKey, VarInfo> counts;
  // The position of a key is its node id, given in order of first
  // appearance; keys are never removed.
  kuv_common::OrderedSet<IdentKey> node_ids;
  // a -> b counts the references to b made while a was on the declaration
  // path; self-edges are outgoing neighbours only.
  kuv_common::Digraph<uint32_t, VarInfo> usage_graph;
  // Bindings referenced while no declaration path was active.
  std::unordered_set<uint32_t> roots;

  // The node id of `key`, handed out on first sight.
  uint32_t node(const IdentKey& key);
  // The node id of `key` if it has one; never hands one out.
  std::optional<uint32_t> find_node(const IdentKey& key) const;
  // The counters of `key`, zero when it has no entry.
  VarInfo info(const IdentKey& key) const;
  bool is_root(const IdentKey& key) const;

  // Empties every table for another analysis. The hash tables keep their
  // buckets and the id list its capacity, so a run after the first does
  // not grow them again; the usage graph starts afresh.
  void clear();

  // Discounts every group of bindings that reach each other but that nothing
  // outside the group, and no top-level reference, reaches: each member
  // loses the reads and writes the other members made of it.
  void subtract_cycles();
};

// One analysis scope: the module, or a function or arrow function while it
// is analysed.
struct Scope {
  Scope* parent = nullptr;
  // The function and class declarations of this scope being analysed now,
  // outermost first.
  std::vector<IdentKey> decl_path;
  bool saw_direct_eval = false;
  bool saw_arguments = false;
  // Filled when the scope closes after a direct `eval`: every binding its
  // function declares.
  std::vector<IdentKey> eval_bindings;
  // Filled when a function scope closes after `arguments`: its parameters.
  std::vector<IdentKey> argument_bindings;
};

enum class ScopeKind : uint8_t { Function, ArrowFunction };

// The read-only walk that fills a Data. It enters type syntax: a type
// reference by a single name is a read of that name.
class Analyzer : public kuv_visit::Visit<Analyzer> {
 public:
  Scope scope;
  Data& usage_data;
  std::optional<IdentKey> current_fn;
  std::optional<IdentKey> current_class;
  bool in_var_decl_name = false;

  explicit Analyzer(Data& data) : usage_data(data) {}

  // Records one read (or write) of `key`.
  void add(const IdentKey& key, bool is_write);

  // Runs `op` with `path` appended to the current scope's declaration path.
  template <class F>
  void with_ast_path(const std::vector<IdentKey>& path, F&& op) {
    const size_t before = scope.decl_path.size();
    scope.decl_path.insert(scope.decl_path.end(), path.begin(), path.end());
    op();
    scope.decl_path.resize(before);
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
  void visit_ts_fn_param(const kuv_ast::TsFnParam& p);
  void visit_ts_param_prop_param(const kuv_ast::TsParamPropParam& p);
  void visit_jsx_element_name(const kuv_ast::JSXElementName& n);

 private:
  // Analyses a function or class declaration named `name` with the name on
  // the declaration path and in `self` (current_fn or current_class).
  void declaration(const IdentKey& name, std::optional<IdentKey>& self, bool decorated,
                   const std::function<void()>& body);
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
  std::shared_ptr<const std::unordered_set<IdentKey>> declared_bindings;
  kuv_common::HygieneContext unresolved_context;
  uint16_t pass = 0;
  bool in_function = false;
  bool in_block = false;
  std::optional<kuv_ast::VarDeclKind> current_var_kind;

  TreeShaker(Config config, kuv_common::HygieneMark unresolved_mark);

  // The repeatable-pass interface.
  bool changed() const { return changed_; }
  void reset();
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
  bool retained(kuv_common::InternedStr sym) const;
  // Whether a member of the class keeps an unused class alive.
  bool class_has_effects(const kuv_ast::Class& c) const;
  // The statement that stands for a variable declaration all of whose names
  // go, when the declaration collapses.
  std::optional<kuv_ast::Stmt> collapse(kuv_ast::Stmt& s);

  bool changed_ = false;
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
  auto repeated = kuv_visit::repeat_mut(std::move(pass), count_sites(module) + 1);
  if (auto ran = kuv_visit::run_mut(repeated, module); !ran) return std::unexpected(ran.error());
  return repeated.runs();
}

}  // namespace kuv_transforms_optimization::simplify::dce
