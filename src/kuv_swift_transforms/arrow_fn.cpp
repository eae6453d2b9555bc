#include <utility>
#include <vector>

#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace {

kuv_ast::ArrowExpr to_arrow(kuv_ast::Function f) {
  std::vector<kuv_ast::Pat> params;
  params.reserve(f.params.size());
  for (kuv_ast::Param& p : f.params) params.push_back(std::move(p.pat));
  return kuv_ast::ArrowExpr{
      .span = f.span,
      .params = std::move(params),
      .body = f.body ? std::move(*f.body) : kuv_ast::BlockStmt{.span = {}, .stmts = {}},
      .is_async = f.is_async,
      .is_generator = f.is_generator,
      .type_params = std::move(f.type_params),
      .return_type = std::move(f.return_type),
  };
}

// Only an argument that is itself a function expression: one in parentheses
// or inside another expression stays a function expression. Out of line: the
// arrow built here is large, and a frame of the call walk, which recurses
// once per link of a call chain, must stay small.
[[gnu::noinline]] void arrows_for_function_args(std::vector<kuv_ast::ExprOrSpread>& args) {
  for (kuv_ast::ExprOrSpread& a : args) {
    auto* fn = std::get_if<kuv_ast::FnExpr>(&*a.expr);
    if (fn == nullptr) continue;
    kuv_ast::ArrowExpr arrow = to_arrow(fn->function.take());
    a.spread.reset();
    *a.expr = std::move(arrow);
  }
}

}  // namespace

void ArrowFn::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void ArrowFn::visit_mut_call_expr(kuv_ast::CallExpr& e) {
  if (!e.args.empty()) arrows_for_function_args(e.args);
  kuv_visit::visit_mut_call_expr(*this, e);
}

}  // namespace kuv_swift_transforms
