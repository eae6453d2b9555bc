#include <string>

#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"

// Identifiers and literals.
namespace kuv_kotlin_codegen {

Res Emitter::emit_name_text(std::string_view name, bool backticks) {
  if (backticks) KUV_CODEGEN_TRY(punct("`"));
  std::string repaired;
  KUV_CODEGEN_TRY(writer->write_symbol(SourceSpan(), handle_invalid_unicodes(name, repaired)));
  if (backticks) KUV_CODEGEN_TRY(punct("`"));
  return {};
}

Res Emitter::emit_ident(const kuv_ast::Ident& ident) {
  KUV_CODEGEN_TRY(emit_leading_comments(ident.span.lo, false));
  KUV_CODEGEN_TRY(writer->commit_pending_semi());
  KUV_CODEGEN_TRY(srcmap(ident.span.lo));
  const std::string_view name = ident.sym.view();
  // A leading "$" would start a template, and Kotlin's hard keywords cannot
  // be names: both are written in backticks.
  return emit_name_text(name, name.starts_with('$') || is_kotlin_hard_keyword(name));
}

Res Emitter::emit_str_lit(const kuv_ast::Str& str) {
  KUV_CODEGEN_TRY(writer->commit_pending_semi());
  KUV_CODEGEN_TRY(emit_leading_comments(str.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(str.span.lo));
  // The text is always rebuilt from the value (directives included), so it
  // is a Kotlin literal holding exactly the source's string. The lexer keeps
  // a lone surrogate escape as its escape text in the value; without an
  // escaped backslash in the source every backslash of the value is such a
  // marker, otherwise every backslash is a character of its own.
  const std::string_view value = str.value.view();
  const bool plain = str.raw && has_escaped_backslash(str.raw->view());
  std::string quoted = plain ? get_double_quoted(value) : get_quoted_utf16(value, config.target);
  if (config.ascii_only) quoted = ascii_only_escapes(quoted);
  return writer->write_str_lit(SourceSpan(), quoted);
}

Res Emitter::emit_null(const kuv_ast::Null& lit) { return writer->write_keyword(lit.span, "null"); }

Res Emitter::emit_regex(const kuv_ast::Regex& regex) {
  KUV_CODEGEN_TRY(srcmap(regex.span.lo));
  // The pattern is text in which a backslash is a backslash: the regular
  // expression engine reads its escapes.
  std::string quoted = get_double_quoted(regex.exp.view());
  if (config.ascii_only) quoted = ascii_only_escapes(quoted);
  KUV_CODEGEN_TRY(writer->write_str_lit(regex.span, quoted));
  KUV_CODEGEN_TRY(punct(".toRegex("));
  bool first = true;
  for (const char flag : regex.flags.view()) {
    std::string_view option;
    switch (flag) {
      case 'i':
        option = "IGNORE_CASE";
        break;
      case 'm':
        option = "MULTILINE";
        break;
      case 's':
        option = "DOT_MATCHES_ALL";
        break;
      default:
        // `u` (Kotlin's patterns are always Unicode-aware), `g`, `y`, `d`
        // and the rest have no option.
        continue;
    }
    if (first) {
      KUV_CODEGEN_TRY(punct("mutableSetOf("));
    } else {
      KUV_CODEGEN_TRY(punct(","));
      KUV_CODEGEN_TRY(formatting_space());
    }
    first = false;
    KUV_CODEGEN_TRY(punct("RegexOption."));
    KUV_CODEGEN_TRY(punct(option));
  }
  if (!first) KUV_CODEGEN_TRY(punct(")"));
  return punct(")");
}

}  // namespace kuv_kotlin_codegen
