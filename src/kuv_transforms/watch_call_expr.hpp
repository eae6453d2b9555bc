// Typed `$watch` handlers. The runtime hands a watcher its new and old value
// untyped, so each typed handler parameter `name: T` is renamed `__name`
// without type and the body starts with `let name = __name as T`; for iOS the
// common value types are converted through the support object instead
// (`let name = KUViOS.convertString(__name)`).
//
// A call qualifies when its callee is a member expression naming `$watch`
// and it has exactly two arguments; the handler (the second) is an arrow
// function with a block body or a function expression with a body, with one
// or two parameters.
#pragma once

#include <optional>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class WatchCallExpr : public kuv_visit::VisitMutSkipTypeEntries<WatchCallExpr> {
 public:
  explicit WatchCallExpr(bool is_ios) : is_ios_(is_ios) {}

  void visit_mut_call_expr(kuv_ast::CallExpr& call);

 private:
  bool is_ios_;
};

namespace watch {

// Rewrites a typed identifier parameter in place and returns the declaration
// of its former name; nothing for any other pattern.
std::optional<kuv_ast::Stmt> pat_to_decl(kuv_ast::Pat& pat, bool is_ios);
// The handler forms: the declarations go to the head of `stmts`, in
// parameter order.
void params_to_stmts(std::vector<kuv_ast::Param>& params, std::vector<kuv_ast::Stmt>& stmts,
                     bool is_ios);
void pats_to_stmts(std::vector<kuv_ast::Pat>& pats, std::vector<kuv_ast::Stmt>& stmts, bool is_ios);

}  // namespace watch
}  // namespace kuv_transforms
