// Small builders for trees in tests: spans from two numbers, identifiers,
// boxed expressions.
#pragma once

#include <cstdint>
#include <string>

#include "kuv_ast/ast.hpp"

namespace kuv_ast::test {

using kuv_common::BytePosition;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

inline SourceSpan sp(uint32_t lo, uint32_t hi, uint32_t ctxt = 0) {
  return SourceSpan(BytePosition(lo), BytePosition(hi), HygieneContext(ctxt));
}

// The context lives in the span, so two identifiers with the same name but different `ctxt` are
// different under exact equality.
inline Ident id(const char* name, uint32_t lo, uint32_t hi, uint32_t ctxt = 0) {
  return Ident{.span = sp(lo, hi, ctxt), .sym = InternedStr(name), .optional = false};
}

inline Box<Expr> bx(Expr e) { return Box<Expr>(std::move(e)); }

inline Box<Expr> ident_expr(const char* name, uint32_t lo, uint32_t hi, uint32_t ctxt = 0) {
  return bx(Expr(id(name, lo, hi, ctxt)));
}

// Without `raw` the literal has no raw text; passing "" gives it one that is present but empty.
// Since raw text is part of the node, builders meant to compare equal should pass the same.
inline Expr num(double v, uint32_t lo, uint32_t hi, const char* raw = nullptr) {
  Number n{.span = sp(lo, hi), .value = v, .raw = std::nullopt};
  if (raw != nullptr) n.raw = NodeText(raw);
  return Expr(Lit(std::move(n)));
}

inline std::string json(const auto& node) {
  std::string out;
  serialize(node, out);
  return out;
}

}  // namespace kuv_ast::test
