// Object-literal and property-name printers both targets share.
#pragma once

#include <algorithm>
#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

template <class Derived>
Res EmitterBase<Derived>::emit_prop_or_spread(const kuv_ast::PropOrSpread& prop) {
  if (const auto* spread = std::get_if<kuv_ast::SpreadElement>(&prop)) {
    return derived().emit_spread_element(*spread);
  }
  return derived().emit_prop(*std::get<kuv_ast::Box<kuv_ast::Prop>>(prop));
}

template <class Derived>
Res EmitterBase<Derived>::emit_prop(const kuv_ast::Prop& prop) {
  return std::visit(
      [&](const auto& p) -> Res {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, kuv_ast::Ident>) {
          return derived().emit_shorthand_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::KeyValueProp>) {
          return derived().emit_key_value_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::AssignProp>) {
          return derived().emit_assign_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::GetterProp>) {
          return derived().emit_getter_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::SetterProp>) {
          return derived().emit_setter_prop(p);
        } else {
          return derived().emit_method_prop(p);
        }
      },
      prop.base());
}

template <class Derived>
Res EmitterBase<Derived>::emit_assign_prop(const kuv_ast::AssignProp& prop) {
  const BytePosition lo = std::min(prop.key.span.lo, prop.value->span().hi);
  KUV_CODEGEN_TRY(derived().emit_leading_comments(lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(lo));
  KUV_CODEGEN_TRY(derived().emit_ident(prop.key));
  KUV_CODEGEN_TRY(derived().punct("="));
  return derived().emit_expr(*prop.value);
}

template <class Derived>
Res EmitterBase<Derived>::emit_prop_name(const kuv_ast::PropName& name) {
  return std::visit(
      [&](const auto& n) -> Res {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, kuv_ast::Ident>) {
          return derived().emit_ident(n);
        } else if constexpr (std::is_same_v<T, kuv_ast::Str>) {
          return derived().emit_str_lit(n);
        } else if constexpr (std::is_same_v<T, kuv_ast::Number>) {
          return derived().emit_number(n);
        } else if constexpr (std::is_same_v<T, kuv_ast::ComputedPropName>) {
          return derived().emit_computed_prop_name(n);
        } else {
          return derived().emit_big_int(n);
        }
      },
      name.base());
}

template <class Derived>
Res EmitterBase<Derived>::emit_computed_prop_name(const kuv_ast::ComputedPropName& name) {
  KUV_CODEGEN_TRY(derived().srcmap(name.span.lo));
  KUV_CODEGEN_TRY(derived().punct("["));
  KUV_CODEGEN_TRY(derived().emit_expr(*name.expr));
  KUV_CODEGEN_TRY(derived().punct("]"));
  return derived().srcmap(name.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_spread_element(const kuv_ast::SpreadElement& spread) {
  const SourceSpan expr = spread.expr->span();
  const BytePosition lo = std::min(spread.dot3_token.lo, expr.hi);
  const BytePosition hi = std::max(spread.dot3_token.lo, expr.hi);
  if (comments) KUV_CODEGEN_TRY(derived().emit_leading_comments(lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(lo));
  KUV_CODEGEN_TRY(derived().punct("..."));
  KUV_CODEGEN_TRY(derived().emit_expr(*spread.expr));
  return derived().srcmap(hi);
}

}  // namespace kuv_codegen
