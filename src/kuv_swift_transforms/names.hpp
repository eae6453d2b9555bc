// Matching and renaming identifiers by their text alone, as the Swift
// passes do (never by hygiene context).
#pragma once

#include <string_view>
#include <variant>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_swift_transforms::names {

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

}  // namespace kuv_swift_transforms::names
