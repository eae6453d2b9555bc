// Statement ordering: the item lists of a group of modules that depend on
// each other, put into one list in which every statement follows the
// statements it needs at load time wherever that is possible, each module's
// statements keep their written order, and the statements the linker made
// move freely.
//
// The dependencies form a `StmtDepGraph`: an item depends on every item that
// declares or initialises a name it uses (`RequirementCalculator` finds the
// names, weakly when only a function body uses them), and an item that adds
// fields to an object already declared (`X.prototype.m = ...`, `E.a = 1`,
// `Object.assign(X.prototype, ...)`, found by `FieldInitFinder`) becomes one
// of that object's declarers, after its declaration. A `var` declared
// without a value is also declared by the first later item that gives it
// one. The ordering then takes the modules in the order of their lists,
// which is the order in which they run, each module's statements in written
// order: a statement waits for what it needs as it runs, which may bring a
// later module's statements forward, while a declaration (which runs
// nothing) and the linker's statements wait for a later module's turn
// instead.
//
// Nothing is ordered by hashing names or contexts: names are collected in
// the order they first appear, edges are added in that order, and every
// walk follows the order edges were added.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_bundler/modules/stmt_graph.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/span.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"

// A needed name with how it is needed, as a set member.
template <>
struct std::hash<std::pair<kuv_ast::IdentKey, kuv_bundler::Required>> {
  size_t operator()(const std::pair<kuv_ast::IdentKey, kuv_bundler::Required>& p) const noexcept {
    return p.first.hash() * 2 + static_cast<size_t>(p.second);
  }
};

namespace kuv_bundler {

// One list holding every item of `lists` exactly once, ordered as described
// above. Items whose span carries `link_ctxt` are the ones the linker made;
// they belong to no module and go as soon as what they need has gone.
// Fails when an export specifier names a string (`export { "a-b" }`).
kuv_common::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext link_ctxt, std::vector<std::vector<kuv_ast::ModuleItem>> lists);

// The same with the number of steps the ordering may take in a row without
// emitting a statement or ruling out a way back: past it the ordering
// would go round forever, and the request fails with "failed to handle:
// statement ordering did not finish". Without a limit, the number of
// statements, which a finishing ordering never needs more than.
kuv_common::Result<std::vector<kuv_ast::ModuleItem>> sort_stmts(
    kuv_common::HygieneContext link_ctxt, std::vector<std::vector<kuv_ast::ModuleItem>> lists,
    std::optional<uint64_t> stall_limit);

// What the ordering needs to know about a statement's kind: a function
// declaration need not wait for anything that leads back to it, a class
// declaration not for what its methods use that leads back to it (nor for
// anything, when it extends nothing).
enum class StmtKind : uint8_t { Other, Function, Class, DerivedClass };

StmtKind stmt_kind(const kuv_ast::ModuleItem& item);

// Where the statements of the one index space lie: each module's own
// statements as a range (begin, end), and the linker's after all of them.
struct StmtLayout {
  std::vector<std::pair<uint32_t, uint32_t>> module_ranges;
  std::pair<uint32_t, uint32_t> free;
};

// The order in which the statements are emitted, each index once: the
// ordering walk over `graph` (nodes 0 to the end of `layout.free`).
kuv_common::Result<std::vector<uint32_t>> order_stmts(const StmtDepGraph& graph,
                                                      const StmtLayout& layout,
                                                      std::span<const StmtKind> kinds,
                                                      std::optional<uint64_t> stall_limit);

// The names whose object a statement gives further fields or methods: the
// innermost object of an assigned member chain (`a` of `a.b.c = v`), and `X`
// of `X.prototype` read outside an assigned value or as an argument of
// `Object.assign`. Keys come in the order they first appear.
class FieldInitFinder : public kuv_visit::VisitSkipAllTypes<FieldInitFinder> {
 public:
  kuv_common::OrderedSet<kuv_ast::IdentKey> found;

  void visit_assign_expr(const kuv_ast::AssignExpr& e);
  void visit_pat(const kuv_ast::Pat& p);
  void visit_call_expr(const kuv_ast::CallExpr& e);
  void visit_member_expr(const kuv_ast::MemberExpr& e);

 private:
  bool in_assign_value_ = false;
  bool in_object_assign_args_ = false;
};

// The names a statement needs, each with how it needs it: `Weak` when the
// use is inside a function, method or arrow (which runs later), else
// `Strong`. Names a declaration introduces are not its own needs, and names
// declared by a `var` inside a function are left out altogether.
class RequirementCalculator : public kuv_visit::VisitSkipAllTypes<RequirementCalculator> {
 public:
  // (name, kind) in recording order, each pair once.
  kuv_common::OrderedSet<std::pair<kuv_ast::IdentKey, Required>> used;
  kuv_common::OrderedSet<kuv_ast::IdentKey> excluded;
  // An export specifier named a string: the ordering cannot follow it.
  bool string_name = false;

  void visit_expr(const kuv_ast::Expr& e);
  void visit_pat(const kuv_ast::Pat& p);
  void visit_assign_pat_prop(const kuv_ast::AssignPatProp& p);
  void visit_var_declarator(const kuv_ast::VarDeclarator& d);
  void visit_assign_expr(const kuv_ast::AssignExpr& e);
  void visit_member_expr(const kuv_ast::MemberExpr& e);
  void visit_super_prop_expr(const kuv_ast::SuperPropExpr& e);
  void visit_prop(const kuv_ast::Prop& p);
  void visit_function(const kuv_ast::Function& f);
  void visit_arrow_expr(const kuv_ast::ArrowExpr& a);
  void visit_export_named_specifier(const kuv_ast::ExportNamedSpecifier& s);
  void visit_import_decl(const kuv_ast::ImportDecl& d);

 private:
  void record(const kuv_ast::Ident& id);
  template <class F>
  void weakly(F&& walk) {
    const bool old = std::exchange(weak_, true);
    walk();
    weak_ = old;
  }

  bool weak_ = false;
  bool in_declarator_ = false;
  bool in_assign_target_ = false;
};

}  // namespace kuv_bundler
