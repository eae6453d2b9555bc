/*
 * Writes member names, string values, `nil` and regex literals, leaving escaping to the quoting
 * helpers and output to the writer.
 */
#include <string>

#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_swift_codegen/emitter.hpp"

// Identifiers and literals.
namespace kuv_swift_codegen {

Res Emitter::emit_member_ident(const kuv_ast::Ident& ident) {
  KUV_CODEGEN_TRY(emit_name_start(ident));
  const std::string_view name = ident.sym.view();
  // This one name is respelled as two words, so it bypasses `emit_name_text`.
  if (name == "AnyEquatable") return punct("any Equatable");
  return emit_name_text(name, false);
}

// A string's value as a Swift string literal.
std::string Emitter::quoted_string(std::string_view value, bool plain) const {
  return plain ? get_double_quoted(value, config.ascii_only)
               : get_quoted_utf16(value, config.target, config.ascii_only);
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
