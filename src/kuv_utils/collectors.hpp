// Read-only visitors that answer questions about a subtree: which names it
// declares (`BindingCollector`), which names a pattern binds, in order
// (`find_pat_ids`), which names a `var`-style hoisting of a statement would
// declare (`StmtExt::extract_var_ids`), whether a module awaits at its top
// level (`TopLevelAwait`), and whether an expression is a plain literal and
// how large it is (`calc_literal_cost`); plus `DropSpan`, which clears every
// position in a subtree. None of them looks inside type syntax.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/ident.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_utils {

// Collects the key of every identifier the visited nodes declare: names of
// function and class declarations, identifiers bound by the patterns of
// variable declarators and of function, arrow, method, setter and plain
// constructor parameters, and the local names of imports; at any depth.
// Assignment targets and names used in expressions are not declarations;
// neither are catch-clause parameters (scoped to their clause) nor a
// constructor's parameter properties (they declare members). With a context
// filter, only identifiers of that hygiene context are collected. `Set` is
// where they go: anything with `insert`, a hash set by default.
template <class I, class Set = std::unordered_set<I>>
class BindingCollector : public kuv_visit::VisitSkipAllTypes<BindingCollector<I, Set>> {
 public:
  Set found;
  std::optional<kuv_common::HygieneContext> context_filter;
  bool in_binding_position = false;

  BindingCollector() = default;
  explicit BindingCollector(std::optional<kuv_common::HygieneContext> filter)
      : context_filter(filter) {}

  void add(const kuv_ast::Ident& id) {
    if (!context_filter || *context_filter == id.span.ctxt) found.insert(ident::from_ident<I>(id));
  }

  void visit_expr(const kuv_ast::Expr& e) {
    bool old = std::exchange(in_binding_position, false);
    kuv_visit::visit_expr(*this, e);
    in_binding_position = old;
  }

  void visit_param(const kuv_ast::Param& p) {
    this->visit_decorators(p.decorators);
    binding(p.pat);
  }
  void visit_setter_prop(const kuv_ast::SetterProp& s) {
    this->visit_prop_name(s.key);
    binding(*s.param);
    this->visit_opt_block_stmt(s.body);
  }
  void visit_arrow_expr(const kuv_ast::ArrowExpr& a) {
    for (const kuv_ast::Pat& p : a.params) binding(p);
    this->visit_block_stmt_or_expr(a.body);
  }
  void visit_var_declarator(const kuv_ast::VarDeclarator& d) {
    binding(d.name);
    this->visit_opt_expr(d.init);
  }

  void visit_pat(const kuv_ast::Pat& p) {
    kuv_visit::visit_pat(*this, p);
    if (!in_binding_position) return;
    if (const auto* id = std::get_if<kuv_ast::BindingIdent>(&p.base())) add(id->id);
  }
  void visit_assign_pat(const kuv_ast::AssignPat& p) {
    // The default value is an expression; the left side binds.
    this->visit_pat(*p.left);
    this->visit_expr(*p.right);
  }
  void visit_assign_pat_prop(const kuv_ast::AssignPatProp& p) {
    this->visit_opt_expr(p.value);
    if (in_binding_position) add(p.key);
  }

  void visit_class_decl(const kuv_ast::ClassDecl& d) {
    this->visit_class(*d.class_);
    add(d.ident);
  }
  void visit_fn_decl(const kuv_ast::FnDecl& d) {
    this->visit_function(*d.function);
    add(d.ident);
  }

  void visit_import_named_specifier(const kuv_ast::ImportNamedSpecifier& s) { add(s.local); }
  void visit_import_default_specifier(const kuv_ast::ImportDefaultSpecifier& s) { add(s.local); }
  void visit_import_star_as_specifier(const kuv_ast::ImportStarAsSpecifier& s) { add(s.local); }

 private:
  void binding(const kuv_ast::Pat& p) {
    bool old = std::exchange(in_binding_position, true);
    this->visit_pat(p);
    in_binding_position = old;
  }
};

// The binding collector without a filter, as the bundle linker uses it over
// a whole module.
template <class I, class Set = std::unordered_set<I>>
class DeclaredIdCollector : public BindingCollector<I, Set> {
 public:
  DeclaredIdCollector() : BindingCollector<I, Set>(std::nullopt) {}
};

// Collects, in order, the identifiers a pattern binds: identifier patterns,
// array elements, rest arguments, the left side of defaults, key-value
// property values, shorthand keys and rest properties. Default values,
// computed keys and expression patterns hold none.
template <class I>
class DestructuringFinder : public kuv_visit::VisitSkipAllTypes<DestructuringFinder<I>> {
 public:
  std::vector<I> ids;

  void visit_ident(const kuv_ast::Ident& id) { ids.push_back(ident::from_ident<I>(id)); }
  void visit_expr(const kuv_ast::Expr&) {}
  void visit_prop_name(const kuv_ast::PropName&) {}
};

// The identifiers bound by a pattern, a parameter, a declarator or a list of
// them, in source order.
template <class I = kuv_ast::IdentKey, class Node>
std::vector<I> find_pat_ids(const Node& node) {
  DestructuringFinder<I> finder;
  kuv_visit::visit_with(node, finder);
  return std::move(finder.ids);
}

// The names a statement declares for its enclosing function scope: the
// identifiers of `var` declarations and the names of function declarations,
// at any depth of blocks, loops, switches and try statements. Hoisting stops
// at every function boundary: parameters and bodies of functions, arrows,
// methods, accessors, constructors and static blocks belong to their own
// scope, and catch parameters, `let`, `const` and class names are
// block-scoped.
class Hoister : public kuv_visit::VisitSkipAllTypes<Hoister> {
 public:
  std::vector<kuv_ast::Ident> names;

  void visit_var_decl(const kuv_ast::VarDecl& d);
  void visit_fn_decl(const kuv_ast::FnDecl& d);
  void visit_function(const kuv_ast::Function&) {}
  void visit_arrow_expr(const kuv_ast::ArrowExpr&) {}
  void visit_class(const kuv_ast::Class&) {}
  void visit_getter_prop(const kuv_ast::GetterProp&) {}
  void visit_setter_prop(const kuv_ast::SetterProp&) {}
  void visit_method_prop(const kuv_ast::MethodProp&) {}
  void visit_ts_module_decl(const kuv_ast::TsModuleDecl&) {}
  void visit_catch_clause(const kuv_ast::CatchClause& c) { this->visit_block_stmt(c.body); }
};

class StmtExt {
 public:
  explicit StmtExt(const kuv_ast::Stmt& s) : s_(&s) {}
  explicit StmtExt(const kuv_ast::Box<kuv_ast::Stmt>& s) : s_(s.get()) {}

  const kuv_ast::Stmt& as_stmt() const { return *s_; }
  // The names hoisting would declare, clones of the declaring identifiers.
  std::vector<kuv_ast::Ident> extract_var_ids() const;
  // `var` with one declarator (no initializer) per hoisted name, or none
  // when nothing is hoisted.
  std::optional<kuv_ast::VarDecl> extract_var_ids_as_var() const;

 private:
  const kuv_ast::Stmt* s_;
};

// Whether a module awaits at its top level: an `await` expression or a
// `for await` loop outside any function. Function bodies, method bodies,
// class property values and static blocks are not searched; of class
// members only computed keys and decorators are. Once an await has been
// seen no further statement is entered.
class TopLevelAwait : public kuv_visit::VisitSkipAllTypes<TopLevelAwait> {
 public:
  bool seen_await = false;

  void visit_stmt(const kuv_ast::Stmt& s) {
    if (!seen_await) kuv_visit::visit_stmt(*this, s);
  }
  void visit_module_item(const kuv_ast::ModuleItem& m) {
    if (!seen_await) kuv_visit::visit_module_item(*this, m);
  }
  void visit_await_expr(const kuv_ast::AwaitExpr&) { seen_await = true; }
  void visit_for_of_stmt(const kuv_ast::ForOfStmt& s) {
    if (s.await_token) {
      seen_await = true;
      return;
    }
    kuv_visit::visit_for_of_stmt(*this, s);
  }

  void visit_function(const kuv_ast::Function&) {}
  void visit_arrow_expr(const kuv_ast::ArrowExpr&) {}
  void visit_constructor(const kuv_ast::Constructor&) {}
  void visit_class_method(const kuv_ast::ClassMethod& m) {
    function_decorators(*m.function);
    this->visit_prop_name(m.key);
  }
  void visit_private_method(const kuv_ast::PrivateMethod& m) { function_decorators(*m.function); }
  void visit_class_prop(const kuv_ast::ClassProp& p) {
    this->visit_decorators(p.decorators);
    this->visit_prop_name(p.key);
  }
  void visit_private_prop(const kuv_ast::PrivateProp& p) { this->visit_decorators(p.decorators); }
  void visit_static_block(const kuv_ast::StaticBlock&) {}
  // Object-literal members: a key-value property is evaluated in place and
  // walked whole; accessors and methods only by their key.
  void visit_getter_prop(const kuv_ast::GetterProp& g) { this->visit_prop_name(g.key); }
  void visit_setter_prop(const kuv_ast::SetterProp& s) { this->visit_prop_name(s.key); }
  void visit_method_prop(const kuv_ast::MethodProp& m) { this->visit_prop_name(m.key); }

 private:
  void function_decorators(const kuv_ast::Function& f) {
    this->visit_decorators(f.decorators);
    for (const kuv_ast::Param& p : f.params) this->visit_decorators(p.decorators);
  }
};

// Collects the key of every identifier the visited nodes write after its
// declaration: the target of a plain or compound assignment (names inside a
// destructuring target included), the operand of `++` and `--`, and the
// pattern of a `for...in` or `for...of` loop that declares nothing; at any
// depth, function bodies included. Parentheses and type assertions around a
// target are looked through; a member (`o.a = 1`) writes no name.
// Declarations with an initializer are not writes.
class AssignedIdCollector : public kuv_visit::VisitSkipAllTypes<AssignedIdCollector> {
 public:
  std::unordered_set<kuv_ast::IdentKey> found;

  void visit_assign_expr(const kuv_ast::AssignExpr& e);
  void visit_update_expr(const kuv_ast::UpdateExpr& e);
  void visit_for_in_stmt(const kuv_ast::ForInStmt& s);
  void visit_for_of_stmt(const kuv_ast::ForOfStmt& s);

 private:
  void target(const kuv_ast::Pat& pat);
  void target(const kuv_ast::Expr& expr);
};

// The bindings a module (or any node) writes after declaring them.
template <class Node>
std::unordered_set<kuv_ast::IdentKey> find_assigned_ids(const Node& node) {
  AssignedIdCollector collector;
  kuv_visit::visit_with(node, collector);
  return std::move(collector.found);
}

// Whether an expression is a plain literal (literals, arrays and objects of
// them with plain keys) and its size: 1 per key-value property, a key's
// length plus 2 per identifier or string key, 5 per integral numeric key.
class LiteralVisitor : public kuv_visit::VisitSkipAllTypes<LiteralVisitor> {
 public:
  bool is_literal = true;
  size_t cost = 0;
  bool allow_non_json_numbers = false;

  LiteralVisitor() = default;
  explicit LiteralVisitor(bool allow_non_json) : allow_non_json_numbers(allow_non_json) {}

  void visit_expr(const kuv_ast::Expr& e);
  void visit_spread_element(const kuv_ast::SpreadElement&) { is_literal = false; }
  void visit_prop(const kuv_ast::Prop& p);
  void visit_prop_name(const kuv_ast::PropName& k);
};

std::pair<bool, size_t> calc_literal_cost(const kuv_ast::Expr& e, bool allow_non_json_numbers);
// One-answer forms, non-JSON numbers allowed: an absent expression counts as
// a literal.
bool calc_literal_cost(const std::optional<kuv_ast::Box<kuv_ast::Expr>>& e);
bool calc_literal_cost(const std::vector<kuv_ast::PropOrSpread>& props);
bool calc_literal_cost(const kuv_ast::PropOrSpread& prop);

// Sets every span it reaches to 0..0, with the empty hygiene context unless
// `keep_context` is set.
class DropSpan : public kuv_visit::VisitMut<DropSpan> {
 public:
  bool keep_context = false;

  DropSpan() = default;
  explicit DropSpan(bool keep) : keep_context(keep) {}

  void visit_mut_span(kuv_common::SourceSpan& s) {
    s = kuv_common::SourceSpan(kuv_common::BytePosition(0), kuv_common::BytePosition(0),
                               keep_context ? s.ctxt : kuv_common::HygieneContext::empty());
  }
};

}  // namespace kuv_utils
