// Hand-written members of node types: the spans that walk a chain of
// qualified or member names, and the one conversion that reshapes a node.
#include <algorithm>

#include "kuv_ast/ast.hpp"

namespace kuv_ast {

using kuv_common::BytePosition;
using kuv_common::SourceSpan;

// Both chains nest to the left and can be long, so the spans are computed in
// a loop. A name's span runs from the smaller to the larger of (start of its
// left part, end of its right name), the left part's start being computed the
// same way; the context is the leftmost name's.
SourceSpan TsQualifiedName::span() const {
  const TsQualifiedName* q = this;
  // start(q) = min(start(left), right.hi) unrolls to the minimum over the
  // rights below the top and the leftmost identifier's start.
  uint32_t below = UINT32_MAX;
  const Ident* leftmost = nullptr;
  while (true) {
    const TsEntityName::Base& left = q->left;
    if (const auto* inner = std::get_if<0>(&left)) {
      q = inner->get();
      below = std::min(below, q->right.span.hi.value);
    } else if (const auto* id = std::get_if<1>(&left)) {
      leftmost = id;
      break;
    } else {
      break;
    }
  }
  SourceSpan first = leftmost != nullptr ? leftmost->span : SourceSpan();
  const uint32_t left_start = std::min(below, first.lo.value);
  return SourceSpan(BytePosition(left_start), right.span.hi, first.ctxt);
}

SourceSpan JSXMemberExpr::span() const {
  const JSXMemberExpr* m = this;
  uint32_t below = UINT32_MAX;
  const Ident* leftmost = nullptr;
  while (true) {
    const JSXObject::Base& obj = m->obj;
    if (const auto* inner = std::get_if<0>(&obj)) {
      m = inner->get();
      below = std::min(below, m->prop.span.hi.value);
    } else if (const auto* id = std::get_if<1>(&obj)) {
      leftmost = id;
      break;
    } else {
      break;
    }
  }
  SourceSpan first = leftmost != nullptr ? leftmost->span : SourceSpan();
  const uint32_t obj_start = std::min(below, first.lo.value);
  return SourceSpan(BytePosition(obj_start), prop.span.hi, first.ctxt);
}

Expr Expr::from(OptChainBase base) {
  OptChainBase::Base& b = base;
  if (auto* member = std::get_if<0>(&b)) return Expr(std::move(*member));
  if (auto* call = std::get_if<1>(&b)) {
    return Expr(CallExpr{.span = call->span,
                         .callee = Callee(std::move(call->callee)),
                         .args = std::move(call->args),
                         .type_args = std::move(call->type_args)});
  }
  return Expr();
}

}  // namespace kuv_ast
