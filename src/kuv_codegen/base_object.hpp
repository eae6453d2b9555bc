// Object-literal and property-name printers both targets share.
#pragma once

#include <algorithm>
#include <string_view>
#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Prints the entries of an object literal, each either a spread or a property. emit_prop sends a
// property to the printer of its kind; getter, setter and method keys then go through
// emit_prop_name, while a key-value entry leaves its key and the choice of separator to the
// target. Getters and setters share emit_accessor_head, which leaves its parenthesis open for them
// to close. No comma is written here, so parting the entries is up to the caller.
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
  // The lower of the key's start and the value's end. With the key at 10 and the value ending at
  // 15 this is 10; if the value's span comes from earlier text and ends at 4, it is 4.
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
  // The two ends are put in order, so the closing mark never lies before the opening one. Dots at
  // 5 and an expression ending at 12 give 5 and 12; dots at 30 with the same expression give 12
  // and 30.
  const BytePosition lo = std::min(spread.dot3_token.lo, expr.hi);
  const BytePosition hi = std::max(spread.dot3_token.lo, expr.hi);
  if (comments) KUV_CODEGEN_TRY(derived().emit_leading_comments(lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(lo));
  KUV_CODEGEN_TRY(derived().punct("..."));
  KUV_CODEGEN_TRY(derived().emit_expr(*spread.expr));
  return derived().srcmap(hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_shorthand_prop(const kuv_ast::Ident& prop) {
  return derived().emit_ident(prop);
}

template <class Derived>
Res EmitterBase<Derived>::emit_getter_prop(const kuv_ast::GetterProp& prop) {
  KUV_CODEGEN_TRY(emit_accessor_head(prop.span, "get", prop.key));
  // Closes the parenthesis from emit_accessor_head at once, as a getter takes no parameters.
  KUV_CODEGEN_TRY(derived().punct(")"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  if (prop.body) return derived().emit_block_stmt(*prop.body);
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_setter_prop(const kuv_ast::SetterProp& prop) {
  KUV_CODEGEN_TRY(emit_accessor_head(prop.span, "set", prop.key));
  KUV_CODEGEN_TRY(derived().emit_pat(*prop.param));
  KUV_CODEGEN_TRY(derived().punct(")"));
  // No blank before a setter's body.
  if (prop.body) return derived().emit_block_stmt(*prop.body);
  return {};
}

// Prints the common start of an accessor, from its comments up to and including `(`. The caller
// must write the parameter, if there is one, and the `)`.
template <class Derived>
Res EmitterBase<Derived>::emit_accessor_head(SourceSpan span, std::string_view word,
                                             const kuv_ast::PropName& key) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(span.lo));
  KUV_CODEGEN_TRY(derived().keyword(word));
  // A string or computed key is set off by its own quote or bracket.
  const bool bare_key =
      key.kind() == kuv_ast::PropName::Kind::Str || key.kind() == kuv_ast::PropName::Kind::Computed;
  // bare_key is true for the keys that bring a delimiter: `get"a"` and `get[a]` still read as two
  // tokens, so their blank is optional. A name or number needs a required one, or `get a` would
  // become `geta` and `get 1` would become `get1`.
  KUV_CODEGEN_TRY(bare_key ? derived().formatting_space() : derived().space());
  KUV_CODEGEN_TRY(derived().emit_prop_name(key));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().punct("(");
}

template <class Derived>
Res EmitterBase<Derived>::emit_key_value_prop(const kuv_ast::KeyValueProp& prop) {
  const SourceSpan key = prop.key.span();
  const SourceSpan value = prop.value->span();
  KUV_CODEGEN_TRY(derived().emit_leading_comments(std::min(key.lo, value.hi), false));
  // A dummy span has no place in the source and must not be marked. Which marks follow depends on
  // which of the two spans is real; with neither, this printer sets none.
  const bool key_real = !key.is_dummy();
  const bool value_real = !value.is_dummy();
  if (key_real) KUV_CODEGEN_TRY(derived().writer->add_srcmap(key.lo));
  KUV_CODEGEN_TRY(derived().emit_entry_key(prop.key));
  // The value has no position of its own, so the separator and value are mapped to the end of the
  // key, not to its start.
  if (key_real && !value_real) KUV_CODEGEN_TRY(derived().writer->add_srcmap(key.hi));
  // The target picks the form when the entry is printed: `a = 1` or `a: 1`. Only the first has a
  // blank before the separator.
  if (derived().entry_value_after_equals()) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    KUV_CODEGEN_TRY(derived().punct("="));
  } else {
    KUV_CODEGEN_TRY(derived().punct(":"));
  }
  KUV_CODEGEN_TRY(derived().formatting_space());
  // The key had no position to mark, so the first mark of the entry is set here, right before the
  // value.
  if (!key_real && value_real) KUV_CODEGEN_TRY(derived().writer->add_srcmap(value.lo));
  return derived().emit_expr(*prop.value);
}

// Comments and the start position come from the function's span, not from the key's.
// emit_method_prop_head must run before the key is printed, and emit_fn_trailing after it prints
// the rest of the function.
template <class Derived>
Res EmitterBase<Derived>::emit_method_prop(const kuv_ast::MethodProp& prop) {
  const kuv_ast::Function& fn = *prop.function;
  KUV_CODEGEN_TRY(derived().emit_leading_comments(fn.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(fn.span.lo));
  KUV_CODEGEN_TRY(derived().emit_method_prop_head(fn));
  KUV_CODEGEN_TRY(derived().emit_prop_name(prop.key));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_fn_trailing(fn);
}

}  // namespace kuv_codegen
