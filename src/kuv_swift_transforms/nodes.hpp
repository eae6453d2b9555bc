// Small builders of the nodes the Swift passes make. Made nodes carry the
// span they are given; the empty span records no source-map position.
#pragma once

#include <string_view>
#include <utility>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_swift_transforms::nodes {

// The identifier expression `name`.
inline kuv_ast::Box<kuv_ast::Expr> ident_expr(std::string_view name,
                                              kuv_common::SourceSpan span = {}) {
  return kuv_ast::Box<kuv_ast::Expr>(kuv_ast::Ident::new_(kuv_common::InternedStr(name), span));
}

// An argument without a spread mark.
inline kuv_ast::ExprOrSpread arg(kuv_ast::Box<kuv_ast::Expr> expr) {
  return kuv_ast::ExprOrSpread{.spread = std::nullopt, .expr = std::move(expr)};
}

// Replaces the identifier's text when it is `from`; span, context and
// optional mark stay.
inline void rename(kuv_ast::Ident& ident, std::string_view from, std::string_view to) {
  if (ident.sym.view() == from) ident.sym = kuv_common::InternedStr(to);
}

// The identifier expression `name` when `expr` is one.
inline const kuv_ast::Ident* ident_named(const kuv_ast::Expr& expr, std::string_view name) {
  const auto* ident = std::get_if<kuv_ast::Ident>(&expr);
  return ident != nullptr && ident->sym.view() == name ? ident : nullptr;
}

}  // namespace kuv_swift_transforms::nodes
