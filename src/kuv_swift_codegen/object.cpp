#include <algorithm>
#include <string>

#include "kuv_swift_codegen/emitter.hpp"

// Object and array literals and property names. An object literal becomes a
// call of the JSON-object class with a Swift dictionary literal, one entry
// per line, the keys as strings; inside a decorator call whose first
// argument is an object literal only its entries are written, as labelled
// arguments. Array literals keep their shape, one element per line.
namespace kuv_swift_codegen {

namespace {

constexpr ListFormat kSingleLine =
    ListFormat::PadInsideBrackets | ListFormat::SpaceBetweenItems | ListFormat::CommaSeparated |
    ListFormat::Braces | ListFormat::NoPadIfEmpty | ListFormat::DropTrailingCommaWhenMinified;
constexpr ListFormat kMultiLine = kSingleLine | ListFormat::MultiLine | ListFormat::IndentItems;

}  // namespace

Res Emitter::emit_object_lit(const kuv_ast::ObjectLit& obj) {
  KUV_CODEGEN_TRY(emit_leading_comments(obj.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(obj.span.lo));
  if (decorator_object_arg) {
    KUV_CODEGEN_TRY(emit_list(obj.span, obj.props, kSingleLine));
    return srcmap(obj.span.hi);
  }
  KUV_CODEGEN_TRY(writer->write_str(config.json_class_name));
  KUV_CODEGEN_TRY(punct("(["));
  if (config.minify) {
    KUV_CODEGEN_TRY(emit_list(obj.span, obj.props, kSingleLine));
  } else if (!obj.props.empty() || !is_empty_comments(obj.span, comments.get())) {
    KUV_CODEGEN_TRY(writer->write_line());
    KUV_CODEGEN_TRY(emit_list(obj.span, obj.props, kMultiLine));
    KUV_CODEGEN_TRY(writer->write_line());
  }
  // An empty Swift dictionary is "[:]".
  if (obj.props.empty()) KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(punct("])"));
  return srcmap(obj.span.hi);
}

Res Emitter::emit_entry_key(const kuv_ast::PropName& key) {
  const auto kind = key.kind();
  const bool quoted = !decorator_object_arg && kind != kuv_ast::PropName::Kind::Str &&
                      kind != kuv_ast::PropName::Kind::Computed;
  return quoted ? emit_quoted_key(key) : emit_prop_name(key);
}

Res Emitter::emit_quoted_key(const kuv_ast::PropName& key) {
  KUV_CODEGEN_TRY(punct("\""));
  // Inside the quotes a keyword is plain text.
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&key)) {
    KUV_CODEGEN_TRY(emit_member_ident(*ident));
  } else {
    KUV_CODEGEN_TRY(emit_prop_name(key));
  }
  return punct("\"");
}

}  // namespace kuv_swift_codegen
