// Constant propagation: an in-place pass over a finished bundle that replaces
// each read of a `const` binding initialized with a boolean, `null` or number
// literal by that literal, and each read of an alias that an earlier pass
// made (`const b = a` with a position-less span, as the linker writes them)
// by what the alias stands for. The dead-code elimination that follows then
// finds the declarations unread and drops them.
//
// The pass reads the module once, in tree order: a record exists from the
// moment its declaration has been visited, so a read that comes before it
// (a hoisted function's body, say) keeps its name. Strings are not
// propagated: copying a string literal to every read would grow the output.
// An alias that a user wrote keeps its name too, since the name is part of
// what the user reads in the output; only aliases that no source text wrote
// are looked through: a declaration of dummy span. What the declaration
// reads may carry a dummy span whoever wrote it (the bundle's alias
// inliner gives one to every name it rewrites), so that span proves
// nothing. And an alias is looked through only when what it stands for is
// never assigned: a `const` initialized from a binding that changes later
// holds the value the binding had when the declaration ran, a copy, which
// the binding's later reads would not give.
//
// Every function node (declarations, expressions, class and object-literal
// methods, class getters and setters) records into a scope of its own that
// ends with it. Arrow functions, blocks, object-literal getters and setters
// and constructors open none: a `const` they hold is recorded in the
// enclosing function's or the module's scope. That is sound because a
// record is keyed by name and hygiene context, which the resolver makes
// distinct per declaring scope.
//
// The finalize step of a Kotlin bundle creates one pass with
// `constant_propagation()` and visits the module's items with it one after
// another, so a constant recorded in one item is known in every later one.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms_optimization {

// The records of the module or of one function: the value known for each
// `const` binding recorded there so far. A child scope borrows its enclosing
// scope for its own lifetime; what it records goes with it.
struct Scope {
  const Scope* parent = nullptr;
  std::unordered_map<kuv_ast::IdentKey, kuv_ast::Expr> vars;

  // The value recorded for `id` here, else in the nearest enclosing scope
  // that has one; null when none has.
  const kuv_ast::Expr* find_var(const kuv_ast::IdentKey& id) const;
};

// The bindings that are assigned somewhere after their declaration.
using AssignedIds = std::unordered_set<kuv_ast::IdentKey>;

class ConstPropagation : public kuv_visit::VisitMutSkipTypeEntries<ConstPropagation> {
 public:
  // A pass whose scope encloses nothing when `parent` is null, else the
  // child pass of a function inside `parent`. `assigned` holds the bindings
  // the module assigns anywhere (none when null); it outlives the pass.
  explicit ConstPropagation(const Scope* parent = nullptr, const AssignedIds* assigned = nullptr)
      : assigned_(assigned) {
    scope_.parent = parent;
  }

  // The innermost scope of the position being visited.
  const Scope& scope() const { return scope_; }

  // Walks every declarator, then records the `const` ones that qualify.
  void visit_mut_var_decl(kuv_ast::VarDecl& n);
  // Replaces a read that has a record; assignments are not entered.
  void visit_mut_expr(kuv_ast::Expr& e);
  // A function's records live in a child scope that ends with it.
  void visit_mut_function(kuv_ast::Function& n);
  // `{ a }` with a record for `a` becomes `{ a: value }`.
  void visit_mut_prop(kuv_ast::Prop& p);
  // `export { b }` for an alias `b` of `a` becomes `export { a as b }`.
  void visit_mut_export_named_specifier(kuv_ast::ExportNamedSpecifier& n);

  // Neither side of an assignment is replaced: the target is a write, and
  // the value is left to the passes that see the assignment whole.
  void visit_mut_assign_expr(kuv_ast::AssignExpr&) {}
  void visit_mut_accessibility(kuv_ast::Accessibility&) {}

 private:
  // What the `const` declarator `d` records, once every declarator of its
  // declaration has been walked; `decl_span` is the declaration's.
  void record(const kuv_ast::VarDeclarator& d, kuv_common::SourceSpan decl_span);
  // The identifier expression `e` replaced by its record, if it has one.
  void replace_ident(kuv_ast::Expr& e);

  Scope scope_;
  const AssignedIds* assigned_;
};

// The pass of a module: a scope without parent and without records, which
// looks through no alias of a binding in `assigned` (none when null).
ConstPropagation constant_propagation(const AssignedIds* assigned = nullptr);

}  // namespace kuv_transforms_optimization
