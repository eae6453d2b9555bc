// Operator: the Kotlin text writer prints the shift and bitwise operators as
// infix functions (`shl`, `or`, ...), which have no compound-assignment form,
// so the six compound assignments `<<= >>= >>>= |= ^= &=` are spelled out:
// `a |= b` becomes `a = a | b`. The other compound assignments stay.
//
// The rewrite reads the target twice. When the compound assignment is a
// whole expression statement and the target's object or computed key does
// something when evaluated (a call, `new`, an assignment, an update, `await`,
// `yield`, a tagged template, `delete`), that part is evaluated once into a
// constant declared just before the statement, under a name the module does
// not use anywhere:
//
//   o.f().x |= 1;   ->   const _obj = o.f(); _obj.x = _obj.x | 1;
//
// Identifiers, `this` and member reads count as pure, so `arr[i] &= 0xff`
// keeps the plain form. When the key is evaluated once, the object is too
// (unless it is `this` or `super`), so that it is still read before the key.
// Elsewhere (inside a larger expression, a loop update) the plain form stays.
//
// A compound assignment of these six whose target is not an expression is
// an error recorded by the pass (`error()`, read by `kuv_visit::run_mut`).
// Run the pass over a whole module: the temporaries' names are checked
// against all of it.
#pragma once

#include <optional>
#include <unordered_set>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_visit/combinator_support.hpp"
#include "kuv_visit/skip.hpp"
#include "kuv_visit/splice.hpp"

namespace kuv_transforms {

class Operator : public kuv_visit::SpliceMut<Operator, kuv_visit::VisitMutSkipTypeEntries> {
 public:
  Operator() = default;

  void visit_mut_module(kuv_ast::Module& module);
  void splice_stmt(kuv_ast::Stmt& s);
  void visit_mut_assign_expr(kuv_ast::AssignExpr& a);

  // The first failure, if any.
  const kuv_visit::PassError* error() const { return error_ ? &*error_ : nullptr; }

 private:
  // Evaluates the impure parts of the target of `a` once, before the
  // current statement.
  void hoist_target_parts(kuv_ast::AssignExpr& a);
  // Declares `const <name> = <part>` before the current statement and puts
  // the name in the part's place.
  bool hoist(kuv_ast::Box<kuv_ast::Expr>& part, std::string_view base);
  std::optional<kuv_common::InternedStr> fresh_name(std::string_view base);
  void fail(std::string message);

  kuv_ast::Module* module_ = nullptr;
  // Every identifier text of the module, collected when the first
  // temporary is needed, and the temporaries' names.
  std::optional<std::unordered_set<kuv_common::InternedStr>> names_;
  std::optional<kuv_visit::PassError> error_;
};

namespace operators {

// The operator of the spelled-out value for one of the six compound
// assignments, or nothing for any other assignment operator.
std::optional<kuv_ast::BinaryOp> binary_op_of(kuv_ast::AssignOp op);

// `target = target op value` from `target op= value`; the target and the
// value are taken out of `a`. Fails when the target is not an expression.
kuv_common::Result<kuv_ast::AssignExpr> create_assign_expr(kuv_ast::AssignExpr& a,
                                                           kuv_ast::BinaryOp op);

// Whether evaluating the expression can do something beyond reading: a
// call, `new`, an assignment, an update, `await`, `yield`, a tagged template
// or `delete` outside a nested function body.
bool has_effects(const kuv_ast::Expr& e);

}  // namespace operators
}  // namespace kuv_transforms
