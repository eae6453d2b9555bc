// Loops reshaped for targets without the C-style `for`.
//
// `For` turns `for (init; test; update) body` into a `while` loop: the
// initializer goes before the loop in a scope of its own (a block labelled
// `run`, which the Kotlin printer writes as a `run` block, or a plain block),
// an absent test becomes `true`, and the update runs at the end of every
// iteration, so also before each `continue` that targets the loop. A label
// on the `for` moves onto the `while`, so that `continue label` and
// `break label` still name the loop.
//
// `ForIn` turns the declared loop variable of a `for ... in` head into a bare
// binding (`for (const k in o)` becomes `for (k in o)`), as Kotlin's `for`
// takes a name, not a declaration.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class For : public kuv_visit::VisitMutSkipTypeEntries<For> {
 public:
  // `wrap_in_run`: enclose an initializer and its loop in a block labelled
  // `run` (the Kotlin form) instead of a plain block.
  explicit For(bool wrap_in_run) : wrap_in_run_(wrap_in_run) {}

  void visit_mut_stmt(kuv_ast::Stmt& stmt);

 private:
  bool wrap_in_run_;
};

class ForIn : public kuv_visit::VisitMutSkipTypeEntries<ForIn> {
 public:
  void visit_mut_for_in_stmt(kuv_ast::ForInStmt& stmt);
};

}  // namespace kuv_transforms
