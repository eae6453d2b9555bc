// Whether a module or function contains a direct `eval` call or a `with`
// statement: either lets code look names up by their text at run time, so
// renaming must leave the declarations it would reach alone. A call counts
// when its callee is exactly an identifier named `eval`, whatever binding it
// refers to; `(eval)(x)`, `o.eval(x)`, `eval?.(x)` and `new eval(x)` do not.
// Type syntax and re-exports are not looked at.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_transforms_base/rename/collector_walks.hpp"

namespace kuv_transforms_base::rename::eval {

// Whether a callee is exactly an identifier named `eval`.
bool is_direct_eval(const kuv_ast::Callee& c);

class EvalFinder : public CollectorWalks<EvalFinder> {
 public:
  bool found = false;
  // Whether a `with` statement counts; every caller turns it on.
  bool with_counts = true;

  void visit_callee(const kuv_ast::Callee& c);
  void visit_with_stmt(const kuv_ast::WithStmt& s);
};

}  // namespace kuv_transforms_base::rename::eval
