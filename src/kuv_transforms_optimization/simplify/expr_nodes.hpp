// Small node tests and builders that the simplifier's files share.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/build.hpp"
#include "kuv_utils/node_access.hpp"

namespace kuv_transforms_optimization::simplify_nodes {

inline const kuv_ast::Number* number_lit(const kuv_ast::Expr& e) {
  const auto* lit = kuv_utils::as<kuv_ast::Lit>(e);
  return lit == nullptr ? nullptr : std::get_if<kuv_ast::Number>(&lit->base());
}

inline bool is_ident_named(const kuv_ast::Expr& e, std::string_view name) {
  const auto* id = kuv_utils::as<kuv_ast::Ident>(e);
  return id != nullptr && id->sym.view() == name;
}

// The literal `0` that the rules insert: no source position.
inline kuv_ast::Box<kuv_ast::Expr> zero() {
  return kuv_ast::build::boxed(
      kuv_ast::Expr(kuv_ast::Lit(kuv_ast::Number{.span = {}, .value = 0.0, .raw = std::nullopt})));
}

inline kuv_ast::Expr seq(kuv_common::SourceSpan span,
                         std::vector<kuv_ast::Box<kuv_ast::Expr>> exprs) {
  return kuv_ast::Expr(kuv_ast::SeqExpr{.span = span, .exprs = std::move(exprs)});
}

// `(0, e)` with `span`: the value of `e` without its `this` binding or the
// directness of an `eval` call.
inline kuv_ast::Expr indirect(kuv_common::SourceSpan span, kuv_ast::Box<kuv_ast::Expr> e) {
  std::vector<kuv_ast::Box<kuv_ast::Expr>> exprs;
  exprs.push_back(zero());
  exprs.push_back(std::move(e));
  return seq(span, std::move(exprs));
}

// An integral value as a signed 64-bit integer, clamped to its range.
inline int64_t clamp_to_i64(double v) {
  constexpr double kMax = 9223372036854775807.0;  // rounds to 2^63
  if (v >= kMax) return std::numeric_limits<int64_t>::max();
  if (v <= -kMax) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

}  // namespace kuv_transforms_optimization::simplify_nodes
