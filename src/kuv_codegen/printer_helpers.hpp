// Small printing steps the Kotlin and Swift emitters share: templates over
// the emitter type, so that each printer's `Emitter` (with its writer,
// configuration and comment operations) fills them in.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_ast/list_format.hpp"
#include "kuv_codegen/codegen.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/error.hpp"

namespace kuv_codegen {

// Type arguments and type parameters in a list.
inline constexpr uint32_t kTypeArgsFormat =
    kuv_ast::ListFormat::CommaSeparated | kuv_ast::ListFormat::SpaceBetweenItems |
    kuv_ast::ListFormat::AngleBrackets | kuv_ast::ListFormat::SkipIfAbsent |
    kuv_ast::ListFormat::SkipIfEmpty;

// Parameters of function types and signatures.
inline constexpr uint32_t kTsCommaList =
    kuv_ast::ListFormat::CommaSeparated | kuv_ast::ListFormat::SpaceBetweenItems;

// The arguments of a call, in parentheses.
inline constexpr uint32_t kCallArgsFormat = kuv_ast::ListFormat::CommaSeparated |
                                            kuv_ast::ListFormat::SpaceBetweenItems |
                                            kuv_ast::ListFormat::Parenthesis;
// The arguments of `new`, whose list the source may leave out.
inline constexpr uint32_t kNewArgsFormat = kCallArgsFormat | kuv_ast::ListFormat::SkipIfAbsent;

// The type that a `Nullable<T>` reference (the Nullable pass's marker for an
// optional type) wraps; null for any other reference.
inline const kuv_ast::TsType* nullable_inner(const kuv_ast::TsTypeRef& ref) {
  const auto* name = std::get_if<kuv_ast::Ident>(&ref.type_name);
  if (name == nullptr || name->sym.view() != "Nullable" || !ref.type_params ||
      (*ref.type_params)->params.size() != 1) {
    return nullptr;
  }
  return &*(*ref.type_params)->params.front();
}

// The settings of a printer.
struct PrinterConfig {
  // Class given to object literals that carry no type name (Kotlin), or
  // whose call wraps an object literal's dictionary (Swift).
  std::string json_class_name = "KUVJSONObject";
  kuv_ast::EsVersion target = kuv_ast::EsVersion::latest();
  // Characters outside ASCII in strings and templates are written as escapes.
  bool ascii_only = false;
  // Leaves out every optional blank and line break.
  bool minify = false;
  // Never read by the emitters; the print step reads it (no final flush of a
  // pending semicolon).
  bool omit_last_semi = false;
};

// The span of any node, boxed node or optional node (the empty span when absent).
template <class T>
SourceSpan span_of(const T& node) {
  if constexpr (std::is_pointer_v<T>) {
    return span_of(*node);
  } else if constexpr (requires { node.get(); }) {
    return span_of(*node);
  } else if constexpr (requires { node.has_value(); }) {
    return node.has_value() ? span_of(*node) : SourceSpan();
  } else if constexpr (requires { node.span(); }) {
    return node.span();
  } else {
    return node.span;
  }
}

// A postfix `--`, which glues to a following ">" when minified.
inline bool is_postfix_decrement(const kuv_ast::Expr& e) {
  const auto* update = std::get_if<kuv_ast::UpdateExpr>(&e);
  return update != nullptr && !update->prefix && update->op == kuv_ast::UpdateOp::MinusMinus;
}

// A decorator call whose first argument is an object literal: that literal
// prints as the attribute's labelled arguments.
inline bool has_object_lit_first_arg(const kuv_ast::Expr& expr) {
  const auto* call = std::get_if<kuv_ast::CallExpr>(&expr);
  if (call == nullptr || call->args.empty()) return false;
  const kuv_ast::ExprOrSpread& first = call->args.front();
  return !first.spread && first.expr->kind() == kuv_ast::Expr::Kind::Object;
}

// Number text without its digit separators.
inline std::string without_underscores(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '_') out += c;
  }
  return out;
}

// Whether a string's source text escapes a backslash: its value's
// backslashes are then characters, never lone surrogate markers.
inline bool has_escaped_backslash(std::string_view raw) {
  return raw.find("\\\\") != std::string_view::npos;
}

// An internal failure: "failed to handle: <what>".
inline std::unexpected<kuv_common::Error> unhandled(std::string_view what) {
  return kuv_common::fail("failed to handle: " + std::string(what));
}

template <class E>
kuv_common::Result<void> modifier(E& e, std::string_view text) {
  KUV_CODEGEN_TRY(e.keyword(text));
  return e.space();
}

template <class E>
kuv_common::Result<void> write_comment(E& e, const kuv_common::SourceComment& c) {
  KUV_CODEGEN_TRY(e.srcmap(c.span.lo));
  if (c.kind == kuv_common::CommentKind::Block) {
    std::string scratch;
    KUV_CODEGEN_TRY(e.writer->write_comment("/*"));
    KUV_CODEGEN_TRY(e.writer->write_comment(unnested_comment_text(c.text.view(), scratch)));
    if (c.span.hi.value > 2) KUV_CODEGEN_TRY(e.writer->add_srcmap(c.span.hi - 2));
    KUV_CODEGEN_TRY(e.writer->write_comment("*/"));
    return e.formatting_space();
  }
  KUV_CODEGEN_TRY(e.writer->write_comment("//"));
  KUV_CODEGEN_TRY(e.writer->write_comment(c.text.view()));
  KUV_CODEGEN_TRY(e.srcmap(c.span.hi));
  return e.writer->write_line();
}

template <class E>
kuv_common::Result<void> declare_keyword(E& e, bool declare) {
  if (!declare) return {};
  KUV_CODEGEN_TRY(e.keyword("declare"));
  return e.space();
}

// The printer of a binding or destructuring pattern, the kinds patterns and
// function-type parameters share.
template <class E, class T>
kuv_common::Result<void> emit_pattern_kind(E& e, const T& p) {
  if constexpr (std::is_same_v<T, kuv_ast::BindingIdent>) {
    return e.emit_binding_ident(p);
  } else if constexpr (std::is_same_v<T, kuv_ast::ArrayPat>) {
    return e.emit_array_pat(p);
  } else if constexpr (std::is_same_v<T, kuv_ast::RestPat>) {
    return e.emit_rest_pat(p);
  } else {
    static_assert(std::is_same_v<T, kuv_ast::ObjectPat>);
    return e.emit_object_pat(p);
  }
}

// The prologue most statements share: flush a deferred ";", the leading
// comments of the start, the start position.
template <class E>
kuv_common::Result<void> prologue(E& e, SourceSpan span, bool commit, bool leading, bool position) {
  if (commit) KUV_CODEGEN_TRY(e.writer->commit_pending_semi());
  if (leading) KUV_CODEGEN_TRY(e.emit_leading_comments(span.lo, false));
  if (position) KUV_CODEGEN_TRY(e.srcmap(span.lo));
  return {};
}

// ":", a formatting space and the annotation, when there is one.
template <class E>
kuv_common::Result<void> type_ann_suffix(
    E& e, const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& ann) {
  if (!ann) return {};
  KUV_CODEGEN_TRY(e.punct(":"));
  KUV_CODEGEN_TRY(e.formatting_space());
  return e.emit_ts_type_ann(**ann);
}

// The type parameters and the parameters in parentheses of a call,
// construct or method signature.
template <class E>
kuv_common::Result<void> signature_params(
    E& e, SourceSpan span, const std::optional<kuv_ast::Box<kuv_ast::TsTypeParamDecl>>& type_params,
    const std::vector<kuv_ast::TsFnParam>& params) {
  if (type_params) KUV_CODEGEN_TRY(e.emit_ts_type_param_decl(**type_params));
  KUV_CODEGEN_TRY(e.punct("("));
  KUV_CODEGEN_TRY(e.emit_list(span, params, kTsCommaList));
  return e.punct(")");
}

// The key of a signature: a computed key in brackets, otherwise the key expression.
template <class E>
kuv_common::Result<void> signature_key(E& e, const kuv_ast::Expr& key, bool computed) {
  if (!computed) return e.emit_expr(key);
  KUV_CODEGEN_TRY(e.punct("["));
  KUV_CODEGEN_TRY(e.emit_expr(key));
  return e.punct("]");
}

// A "+" or "-" modifier of a mapped type; nothing for the bare form.
template <class E>
kuv_common::Result<void> plus_minus(E& e, kuv_ast::TruePlusMinus modifier) {
  if (modifier == kuv_ast::TruePlusMinus::Plus) return e.punct("+");
  if (modifier == kuv_ast::TruePlusMinus::Minus) return e.punct("-");
  return {};
}

// "<" type arguments ">" after a callee, when there are any.
template <class E>
kuv_common::Result<void> emit_type_args(
    E& e, const std::optional<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>>& type_args) {
  if (!type_args) return {};
  const auto& inst = **type_args;
  KUV_CODEGEN_TRY(e.emit_leading_comments(inst.span.lo, false));
  KUV_CODEGEN_TRY(e.punct("<"));
  KUV_CODEGEN_TRY(e.emit_list(inst.span, inst.params, kTypeArgsFormat));
  return e.punct(">");
}

// A template between backquotes, its pieces as their raw text and each
// interpolated expression between `open_hole` and `close_hole`.
template <class E>
kuv_common::Result<void> emit_backquoted_template(E& e, const kuv_ast::Tpl& tpl,
                                                  std::string_view open_hole,
                                                  std::string_view close_hole) {
  KUV_CODEGEN_TRY(e.emit_leading_comments(tpl.span.lo, false));
  KUV_CODEGEN_TRY(e.srcmap(tpl.span.lo));
  KUV_CODEGEN_TRY(e.punct("`"));
  for (size_t i = 0; i < tpl.quasis.size(); ++i) {
    const auto& quasi = tpl.quasis[i];
    KUV_CODEGEN_TRY(e.srcmap(quasi.span.lo));
    KUV_CODEGEN_TRY(e.writer->write_str_lit(SourceSpan(), quasi.raw.view()));
    KUV_CODEGEN_TRY(e.srcmap(quasi.span.hi));
    if (i < tpl.exprs.size()) {
      KUV_CODEGEN_TRY(e.punct(open_hole));
      KUV_CODEGEN_TRY(e.emit_expr(*tpl.exprs[i]));
      KUV_CODEGEN_TRY(e.punct(close_hole));
    }
  }
  KUV_CODEGEN_TRY(e.punct("`"));
  return e.srcmap(tpl.span.hi);
}

}  // namespace kuv_codegen
