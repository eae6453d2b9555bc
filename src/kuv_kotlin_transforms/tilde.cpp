#include <cmath>

#include "kuv_kotlin_transforms/passes.hpp"

namespace kuv_kotlin_transforms {

namespace {

// Whether `operand.inv()` would apply the call to part of the operand only:
// the printer writes a member object as it is, and a call binds tighter than
// every operator, so operator forms and negative numbers need parentheses.
bool needs_parens(const kuv_ast::Expr& operand) {
  using K = kuv_ast::Expr::Kind;
  switch (operand.kind()) {
    case K::Unary:
      // A nested `~` becomes a call itself: `x.inv().inv()`.
      return std::get<kuv_ast::UnaryExpr>(operand).op != kuv_ast::UnaryOp::Tilde;
    case K::Update:
    case K::Bin:
    case K::Assign:
    case K::Cond:
    case K::KuvIfExpr:
    case K::Seq:
    case K::Arrow:
    case K::Yield:
    case K::TsAs:
    case K::TsSatisfies:
    case K::TsTypeAssertion:
      return true;
    case K::Lit: {
      const auto* num = std::get_if<kuv_ast::Number>(&std::get<kuv_ast::Lit>(operand));
      return num != nullptr && std::signbit(num->value);
    }
    default:
      return false;
  }
}

// `~operand` as `operand.inv()`. Out of line, so that the walk's frame, one
// per level of an expression, stays small.
[[gnu::noinline]] void to_inv_call(kuv_ast::Expr& e, kuv_ast::UnaryExpr& unary) {
  const kuv_common::SourceSpan span = unary.span;
  kuv_ast::Box<kuv_ast::Expr> operand = std::move(unary.arg);
  if (needs_parens(*operand)) {
    operand = kuv_ast::Box<kuv_ast::Expr>(kuv_ast::ParenExpr{.expr = std::move(operand)});
  }
  kuv_ast::MemberExpr callee{.obj = std::move(operand),
                             .prop = kuv_ast::Ident{.sym = kuv_common::InternedStr("inv")}};
  e = kuv_ast::Expr(kuv_ast::CallExpr{.span = span, .callee = kuv_ast::Expr(std::move(callee))});
}

}  // namespace

void Tilde::visit_mut_module(kuv_ast::Module& m) { kuv_visit::visit_mut_module(*this, m); }

void Tilde::visit_mut_expr(kuv_ast::Expr& e) {
  auto* unary = std::get_if<kuv_ast::UnaryExpr>(&e);
  if (unary == nullptr || unary->op != kuv_ast::UnaryOp::Tilde) {
    kuv_visit::visit_mut_expr(*this, e);
    return;
  }
  to_inv_call(e, *unary);
  // The operand may hold further `~` (a doubled one becomes two calls).
  kuv_visit::visit_mut_callee(*this, std::get<kuv_ast::CallExpr>(e).callee);
}

}  // namespace kuv_kotlin_transforms
