#include <string>

#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"

// Identifiers and literals.
namespace kuv_kotlin_codegen {

// A string's value as a Kotlin string literal.
std::string Emitter::quoted_string(std::string_view value, bool plain) const {
  std::string quoted = plain ? get_double_quoted(value) : get_quoted_utf16(value, config.target);
  if (config.ascii_only) quoted = ascii_only_escapes(quoted);
  return quoted;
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
