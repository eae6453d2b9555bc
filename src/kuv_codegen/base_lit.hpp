// Literal printers both targets share.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"
#include "kuv_common/big_int.hpp"

namespace kuv_codegen {

template <class Derived>
Res EmitterBase<Derived>::emit_bool(const kuv_ast::Bool& lit) {
  return derived().writer->write_keyword(lit.span, lit.value ? "true" : "false");
}

template <class Derived>
Res EmitterBase<Derived>::emit_big_int(const kuv_ast::BigInt& num) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(num.span.lo, false));
  if (config.minify) {
    static const kuv_common::BigIntValue kBound =
        *kuv_common::BigIntValue::parse("10000000000000000", 10);
    static const kuv_common::BigIntValue kNegBound = kBound.negated();
    std::string text;
    if (num.value.compare(kBound) >= 0 || num.value.compare(kNegBound) <= 0) {
      text = num.value.is_negative() ? "-0x" : "0x";
      // Hexadecimal from the 32-bit digits, most significant first.
      const auto digits = num.value.to_u32_digits();
      char buf[16];
      for (size_t k = digits.size(); k-- > 0;) {
        std::snprintf(buf, sizeof buf, k + 1 == digits.size() ? "%x" : "%08x", digits[k]);
        text += buf;
      }
    } else {
      text = num.value.to_string();
    }
    KUV_CODEGEN_TRY(derived().writer->write_lit(num.span, text));
    return derived().writer->write_lit(num.span, "n");
  }
  if (num.raw) {
    const std::string_view raw = num.raw->view();
    if (config.target < kuv_ast::EsVersion::Es2021 && raw.find('_') != std::string_view::npos) {
      return derived().writer->write_str_lit(num.span, without_underscores(raw));
    }
    return derived().writer->write_str_lit(num.span, raw);
  }
  KUV_CODEGEN_TRY(derived().writer->write_lit(num.span, num.value.to_string()));
  return derived().writer->write_lit(num.span, "n");
}

template <class Derived>
Res EmitterBase<Derived>::emit_number(const kuv_ast::Number& num) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(num.span.lo, false));
  if (std::isinf(num.value)) return derived().emit_infinity(num);
  if (config.minify) {
    return derived().writer->write_str_lit(num.span, Derived::minified_number(num.value));
  }
  if (num.raw) {
    const std::string_view raw = num.raw->view();
    if (config.target < kuv_ast::EsVersion::Es2021 && raw.find('_') != std::string_view::npos) {
      return derived().writer->write_str_lit(num.span, without_underscores(raw));
    }
    return derived().writer->write_str_lit(num.span, raw);
  }
  return derived().writer->write_str_lit(num.span, plain_decimal(num.value));
}

// A literal of any kind, after its leading comments.
template <class Derived>
Res EmitterBase<Derived>::emit_lit(const kuv_ast::Lit& lit) {
  KUV_CODEGEN_TRY(derived().emit_leading_comments(lit.span().lo, false));
  return std::visit(
      [&](const auto& l) -> Res {
        using T = std::decay_t<decltype(l)>;
        if constexpr (std::is_same_v<T, kuv_ast::Str>) {
          return derived().emit_str_lit(l);
        } else if constexpr (std::is_same_v<T, kuv_ast::Bool>) {
          return derived().emit_bool(l);
        } else if constexpr (std::is_same_v<T, kuv_ast::Null>) {
          return derived().emit_null(l);
        } else if constexpr (std::is_same_v<T, kuv_ast::Number>) {
          return derived().emit_number(l);
        } else if constexpr (std::is_same_v<T, kuv_ast::BigInt>) {
          return derived().emit_big_int(l);
        } else if constexpr (std::is_same_v<T, kuv_ast::Regex>) {
          return derived().emit_regex(l);
        } else {
          return derived().emit_jsx_text(l);
        }
      },
      lit.base());
}

template <class Derived>
Res EmitterBase<Derived>::emit_str_lit(const kuv_ast::Str& str) {
  KUV_CODEGEN_TRY(derived().writer->commit_pending_semi());
  KUV_CODEGEN_TRY(derived().emit_leading_comments(str.span.lo, false));
  KUV_CODEGEN_TRY(derived().srcmap(str.span.lo));
  // The text is always rebuilt from the value (directives included, whose
  // raw text may hold escapes the target refuses), so it is a literal
  // holding exactly the source's string. The lexer keeps a lone surrogate
  // escape as its escape text in the value; without an escaped backslash in
  // the source every backslash of the value is such a marker, otherwise
  // every backslash is a character of its own.
  const bool plain = str.raw && has_escaped_backslash(str.raw->view());
  return derived().writer->write_str_lit(SourceSpan(),
                                         derived().quoted_string(str.value.view(), plain));
}

}  // namespace kuv_codegen
