#include <string>

#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_swift_codegen/emitter.hpp"

// Identifiers and literals.
namespace kuv_swift_codegen {

Res Emitter::emit_ident(const kuv_ast::Ident& ident) {
  KUV_CODEGEN_TRY(emit_leading_comments(ident.span.lo, false));
  KUV_CODEGEN_TRY(writer->commit_pending_semi());
  KUV_CODEGEN_TRY(srcmap(ident.span.lo));
  const std::string_view name = ident.sym.view();
  if (name == "AnyEquatable") return punct("any Equatable");
  // A keyword cannot be a declared name or a bare reference.
  const bool backticks = is_swift_keyword(name);
  if (backticks) KUV_CODEGEN_TRY(punct("`"));
  std::string repaired;
  KUV_CODEGEN_TRY(writer->write_symbol(SourceSpan(), handle_invalid_unicodes(name, repaired)));
  if (backticks) KUV_CODEGEN_TRY(punct("`"));
  return {};
}

Res Emitter::emit_member_ident(const kuv_ast::Ident& ident) {
  KUV_CODEGEN_TRY(emit_leading_comments(ident.span.lo, false));
  KUV_CODEGEN_TRY(writer->commit_pending_semi());
  KUV_CODEGEN_TRY(srcmap(ident.span.lo));
  const std::string_view name = ident.sym.view();
  if (name == "AnyEquatable") return punct("any Equatable");
  std::string repaired;
  return writer->write_symbol(SourceSpan(), handle_invalid_unicodes(name, repaired));
}

Res Emitter::emit_str_lit(const kuv_ast::Str& str) {
  KUV_CODEGEN_TRY(writer->commit_pending_semi());
  KUV_CODEGEN_TRY(emit_leading_comments(str.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(str.span.lo));
  const std::string_view value = str.value.view();
  // The text is always rebuilt from the value (directives included, whose
  // raw text may hold escapes Swift refuses), so it is a Swift literal
  // holding exactly the source's string. The lexer keeps a lone surrogate
  // escape as its escape text in the value; without an escaped backslash in
  // the source every backslash of the value is such a marker, otherwise
  // every backslash is a character of its own.
  const bool plain = str.raw && has_escaped_backslash(str.raw->view());
  const std::string quoted = plain ? get_double_quoted(value, config.ascii_only)
                                   : get_quoted_utf16(value, config.target, config.ascii_only);
  return writer->write_str_lit(SourceSpan(), quoted);
}

Res Emitter::emit_null(const kuv_ast::Null& lit) { return writer->write_keyword(lit.span, "nil"); }

Res Emitter::emit_regex(const kuv_ast::Regex& regex) {
  KUV_CODEGEN_TRY(srcmap(regex.span.lo));
  KUV_CODEGEN_TRY(punct("/"));
  KUV_CODEGEN_TRY(writer->write_str(regex.exp.view()));
  KUV_CODEGEN_TRY(punct("/"));
  return writer->write_str(regex.flags.view());
}

}  // namespace kuv_swift_codegen
