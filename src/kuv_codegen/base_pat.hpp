// Pattern printers both targets share.
#pragma once

#include <algorithm>
#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

// Prints patterns by walking the syntax tree and sending text, comments and source map positions
// through the derived emitter. emit_pat is the entry point: it picks a printer by the alternative
// held, and the array, object, default-value and rest printers lead back to it for nested
// patterns. Calls go through derived(), so a target that declares a member of the same name
// replaces the shared step without a virtual call. Type annotations follow the pattern they belong
// to and are dropped when the target reports pattern_types_omitted().
template <class Derived>
Res EmitterBase<Derived>::emit_pat(const kuv_ast::Pat& pat) {
  KUV_CODEGEN_TRY(std::visit(
      [&](const auto& p) -> Res {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, kuv_ast::AssignPat>) {
          return derived().emit_assign_pat(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::Invalid>) {
          // An invalid node does not stop the printing; it comes out as the text `<invalid>`, with
          // its leading comments kept.
          KUV_CODEGEN_TRY(derived().emit_leading_comments(p.span.lo, false));
          return derived().writer->write_str_lit(p.span, "<invalid>");
        } else if constexpr (std::is_same_v<T, kuv_ast::Box<kuv_ast::Expr>>) {
          // An expression used as a pattern is held in a box, so it is unwrapped here and printed
          // like any other expression.
          return derived().emit_expr(*p);
        } else {
          return emit_pattern_kind(derived(), p);
        }
      },
      pat.base()));
  // The comments pointer may be null, hence the guard. This runs after the visit because these
  // comments follow the pattern's own text.
  if (comments) return derived().emit_trailing_comments_of_pos(pat.span().hi, true);
  return {};
}

// Prints `[`, the elements and `]`, then the annotation, and marks both ends of the span in the
// source map.
template <class Derived>
Res EmitterBase<Derived>::emit_array_pat(const kuv_ast::ArrayPat& pat) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(pat.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(pat.span.lo));
  KUV_CODEGEN_TRY(derived().punct("["));
  bool first = true;
  for (const auto& elem : pat.elems) {
    if (!first) {
      KUV_CODEGEN_TRY(derived().punct(","));
      KUV_CODEGEN_TRY(derived().formatting_space());
    }
    first = false;
    // A hole prints nothing, but its comma is already out and `first` is already cleared, so
    // positions are kept: for elements a, hole, b the output is `[a, , b]`. Moving this test above
    // the comma would shift b from index 2 to index 1.
    if (!elem) continue;
    KUV_CODEGEN_TRY(derived().emit_pat(*elem));
    if (comments) KUV_CODEGEN_TRY(derived().emit_trailing_comments_of_pos(elem->span().hi, false));
  }
  KUV_CODEGEN_TRY(derived().punct("]"));
  KUV_CODEGEN_TRY(derived().emit_pattern_type(pat.type_ann, pat.optional));
  return derived().srcmap(pat.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_object_pat(const kuv_ast::ObjectPat& pat) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(pat.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(pat.span.lo));
  KUV_CODEGEN_TRY(derived().punct("{"));
  // The padding inside the braces belongs to the properties, so an empty pattern prints as `{}`
  // with nothing between.
  if (!pat.props.empty()) {
    KUV_CODEGEN_TRY(derived().formatting_space());
    bool first = true;
    for (const auto& prop : pat.props) {
      if (!first) {
        KUV_CODEGEN_TRY(derived().punct(","));
        KUV_CODEGEN_TRY(derived().formatting_space());
      }
      first = false;
      KUV_CODEGEN_TRY(derived().emit_object_pat_prop(prop));
      if (comments) KUV_CODEGEN_TRY(derived().emit_trailing_comments_of_pos(prop.span().hi, false));
    }
    KUV_CODEGEN_TRY(derived().formatting_space());
  }
  KUV_CODEGEN_TRY(derived().punct("}"));
  KUV_CODEGEN_TRY(derived().emit_pattern_type(pat.type_ann, pat.optional));
  return derived().srcmap(pat.span.hi);
}

// The left side goes through emit_pat, so its own annotation comes before the `=`, as in `x: T =
// 1`.
template <class Derived>
Res EmitterBase<Derived>::emit_assign_pat(const kuv_ast::AssignPat& pat) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(pat.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(pat.span.lo));
  KUV_CODEGEN_TRY(derived().emit_pat(*pat.left));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().punct("="));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_expr(*pat.right));
  return derived().srcmap(pat.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_object_pat_prop(const kuv_ast::ObjectPatProp& prop) {
  if (const auto* kv = std::get_if<kuv_ast::KeyValuePatProp>(&prop)) {
    return derived().emit_key_value_pat_prop(*kv);
  }
  if (const auto* assign = std::get_if<kuv_ast::AssignPatProp>(&prop)) {
    return derived().emit_assign_pat_prop(*assign);
  }
  // RestPat is what remains after the two tests above; std::get would throw if the variant held
  // anything else.
  return derived().emit_rest_pat(std::get<kuv_ast::RestPat>(prop));
}

template <class Derived>
Res EmitterBase<Derived>::emit_assign_pat_prop(const kuv_ast::AssignPatProp& prop) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(prop.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(prop.span.lo));
  KUV_CODEGEN_TRY(derived().emit_ident(prop.key));
  KUV_CODEGEN_TRY(derived().formatting_space());
  // The value is an optional box, which is why it is dereferenced twice below; without it the key
  // stands alone as the shorthand form.
  if (prop.value) {
    KUV_CODEGEN_TRY(derived().punct("="));
    KUV_CODEGEN_TRY(derived().emit_expr(**prop.value));
    KUV_CODEGEN_TRY(derived().formatting_space());
  }
  return derived().srcmap(prop.span.hi);
}

template <class Derived>
Res EmitterBase<Derived>::emit_rest_pat(const kuv_ast::RestPat& rest) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(rest.span.lo, false));
  KUV_CODEGEN_TRY(derived().writer->write_punct(rest.dot3_token, "..."));
  KUV_CODEGEN_TRY(derived().emit_pat(*rest.arg));
  // The argument has printed itself by now; what follows is the annotation held by the rest node,
  // not the one its argument may carry.
  if (!rest.type_ann || derived().pattern_types_omitted()) return {};
  KUV_CODEGEN_TRY(derived().punct(":"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  return derived().emit_ts_type_ann(**rest.type_ann);
}

// Shared tail of the array and object printers. The `?` comes after the type, as in `: T?`, so an
// optional pattern without an annotation, or with types omitted, prints no `?` from here.
template <class Derived>
Res EmitterBase<Derived>::emit_pattern_type(
    const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann, bool optional) {
  if (!type_ann || derived().pattern_types_omitted()) return {};
  KUV_CODEGEN_TRY(derived().punct(":"));
  KUV_CODEGEN_TRY(derived().space());
  KUV_CODEGEN_TRY(derived().emit_ts_type_ann(**type_ann));
  return optional ? derived().punct("?") : Res{};
}

template <class Derived>
Res EmitterBase<Derived>::emit_binding_ident(const kuv_ast::BindingIdent& ident) {
  KUV_CODEGEN_TRY(derived().emit_ident(ident.id));
  if (!ident.type_ann || derived().pattern_types_omitted()) return {};
  KUV_CODEGEN_TRY(derived().punct(":"));
  KUV_CODEGEN_TRY(derived().emit_binding_type_gap());
  KUV_CODEGEN_TRY(derived().emit_ts_type_ann(**ident.type_ann));
  // Optionality is read from the inner identifier and written after the type, in the same place
  // emit_pattern_type puts it.
  if (ident.id.optional) return derived().punct("?");
  return {};
}

template <class Derived>
Res EmitterBase<Derived>::emit_key_value_pat_prop(const kuv_ast::KeyValuePatProp& prop) {
  const SourceSpan key = prop.key.span();
  const SourceSpan value = prop.value->span();
  // The property's start is worked out by the target from both spans, and the same position serves
  // the comments and the source map so that they agree.
  const BytePosition lo = Derived::pat_prop_start(key, value);
  KUV_CODEGEN_TRY(derived().emit_leading_comments(lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(lo));
  KUV_CODEGEN_TRY(derived().emit_pat_prop_key(prop.key));
  KUV_CODEGEN_TRY(derived().punct(":"));
  KUV_CODEGEN_TRY(derived().formatting_space());
  KUV_CODEGEN_TRY(derived().emit_pat(*prop.value));
  KUV_CODEGEN_TRY(derived().formatting_space());
  // The end is the later of the two ends: with a key ending at 7 and a value ending at 12,
  // position 12 is recorded.
  return derived().srcmap(std::max(key.hi, value.hi));
}

}  // namespace kuv_codegen
