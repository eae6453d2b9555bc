// Which identifiers a module or function mentions: every identifier the walk
// reaches that carries a hygiene context, whatever its role. Plain property
// keys, non-computed member names, export specifiers and type syntax are not
// looked at. Renaming keeps the names of the identifiers that are used but
// not declared out of every choice of a new name.
//
// With `declared` set, an identifier whose key is in it is not collected:
// callers that only want what is used without being declared skip building
// a set of every identifier the code mentions.
//
// The same walk tells whether the code holds a direct `eval` call or a
// `with` statement, as `eval::EvalFinder` decides it, so that the module
// level needs one walk for both.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_transforms_base/rename/collector_walks.hpp"
#include "kuv_utils/key_set.hpp"

namespace kuv_transforms_base::rename::collector {

class IdCollector : public CollectorWalks<IdCollector> {
 public:
  // Flat: one walk fills it and its users only read it through once.
  kuv_utils::KeySet ids;
  bool found_eval = false;
  const kuv_utils::KeySet* declared = nullptr;

  void visit_ident(const kuv_ast::Ident& id);
  void visit_callee(const kuv_ast::Callee& c);
  void visit_with_stmt(const kuv_ast::WithStmt& s);
};

}  // namespace kuv_transforms_base::rename::collector
