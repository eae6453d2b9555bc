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

// Positions from this value up are reserved and have no source text.
constexpr uint32_t kReservedPositions = 0xFFFEFFFF;

bool is_real(SourceSpan span) { return !span.is_dummy() && span.lo.value < kReservedPositions; }

constexpr ListFormat kSingleLine = ListFormat::PadInsideBrackets | ListFormat::SpaceBetweenItems |
                                   ListFormat::CommaSeparated | ListFormat::CurlyBrackets |
                                   ListFormat::NoPadIfEmpty |
                                   ListFormat::DropTrailingCommaWhenMinified;
constexpr ListFormat kMultiLine = kSingleLine | ListFormat::EachOnOwnLine | ListFormat::IndentItems;

}  // namespace

Res Emitter::emit_object_lit(const kuv_ast::ObjectLit& obj) {
  KUV_SW_TRY(emit_leading_comments(obj.span.lo, false));
  KUV_SW_TRY(srcmap(obj.span.lo));
  if (decorator_object_arg) {
    KUV_SW_TRY(emit_list(obj.span, obj.props, kSingleLine));
    return srcmap(obj.span.hi);
  }
  KUV_SW_TRY(writer->write_str(config.json_class_name));
  KUV_SW_TRY(punct("(["));
  if (config.minify) {
    KUV_SW_TRY(emit_list(obj.span, obj.props, kSingleLine));
  } else if (!obj.props.empty() || !is_empty_comments(obj.span, comments.get())) {
    KUV_SW_TRY(writer->write_line());
    KUV_SW_TRY(emit_list(obj.span, obj.props, kMultiLine));
    KUV_SW_TRY(writer->write_line());
  }
  // An empty Swift dictionary is "[:]".
  if (obj.props.empty()) KUV_SW_TRY(punct(":"));
  KUV_SW_TRY(punct("])"));
  return srcmap(obj.span.hi);
}

Res Emitter::emit_array_lit(const kuv_ast::ArrayLit& expr) {
  KUV_SW_TRY(punct("["));
  ListFormat format = ListFormat::KeepSourceLines | ListFormat::CommaSeparated |
                      ListFormat::IndentItems | ListFormat::SpaceBetweenItems |
                      ListFormat::SquareBrackets;
  if (!expr.elems.empty() && !expr.elems.back()) format |= ListFormat::AlwaysTrailingComma;
  KUV_SW_TRY(emit_list(expr.span, expr.elems, format));
  return punct("]");
}

Res Emitter::emit_shorthand_prop(const kuv_ast::Ident& prop) { return emit_ident(prop); }

Res Emitter::emit_key_value_prop(const kuv_ast::KeyValueProp& prop) {
  const SourceSpan key = prop.key.span();
  const SourceSpan value = prop.value->span();
  KUV_SW_TRY(emit_leading_comments(std::min(key.lo, value.hi), false));
  const bool key_real = is_real(key);
  const bool value_real = is_real(value);
  if (key_real) KUV_SW_TRY(writer->add_srcmap(key.lo));
  const auto kind = prop.key.kind();
  const bool quoted = !decorator_object_arg && kind != kuv_ast::PropName::Kind::Str &&
                      kind != kuv_ast::PropName::Kind::Computed;
  if (quoted) KUV_SW_TRY(punct("\""));
  KUV_SW_TRY(emit_prop_name(prop.key));
  if (quoted) KUV_SW_TRY(punct("\""));
  if (key_real && !value_real) KUV_SW_TRY(writer->add_srcmap(key.hi));
  if (decorator_object_arg) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(punct("="));
  } else {
    KUV_SW_TRY(punct(":"));
  }
  KUV_SW_TRY(formatting_space());
  if (!key_real && value_real) KUV_SW_TRY(writer->add_srcmap(value.lo));
  return emit_expr(*prop.value);
}

Res Emitter::emit_getter_prop(const kuv_ast::GetterProp& prop) {
  KUV_SW_TRY(emit_leading_comments(prop.span.lo, false));
  KUV_SW_TRY(srcmap(prop.span.lo));
  KUV_SW_TRY(keyword("get"));
  const bool bare_key = prop.key.kind() == kuv_ast::PropName::Kind::Str ||
                        prop.key.kind() == kuv_ast::PropName::Kind::Computed;
  KUV_SW_TRY(bare_key ? formatting_space() : space());
  KUV_SW_TRY(emit_prop_name(prop.key));
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(punct(")"));
  KUV_SW_TRY(formatting_space());
  if (prop.body) return emit_block_stmt(*prop.body);
  return {};
}

Res Emitter::emit_setter_prop(const kuv_ast::SetterProp& prop) {
  KUV_SW_TRY(emit_leading_comments(prop.span.lo, false));
  KUV_SW_TRY(srcmap(prop.span.lo));
  KUV_SW_TRY(keyword("set"));
  const bool bare_key = prop.key.kind() == kuv_ast::PropName::Kind::Str ||
                        prop.key.kind() == kuv_ast::PropName::Kind::Computed;
  KUV_SW_TRY(bare_key ? formatting_space() : space());
  KUV_SW_TRY(emit_prop_name(prop.key));
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_pat(*prop.param));
  KUV_SW_TRY(punct(")"));
  // No blank before a setter's body.
  if (prop.body) return emit_block_stmt(*prop.body);
  return {};
}

Res Emitter::emit_method_prop(const kuv_ast::MethodProp& prop) {
  const kuv_ast::Function& fn = *prop.function;
  KUV_SW_TRY(emit_leading_comments(fn.span.lo, false));
  KUV_SW_TRY(srcmap(fn.span.lo));
  if (fn.is_generator) KUV_SW_TRY(punct("*"));
  KUV_SW_TRY(emit_prop_name(prop.key));
  KUV_SW_TRY(formatting_space());
  return emit_fn_trailing(fn);
}

// The printers both emitters share.
#include "kuv_utils/printer_object.inc"

}  // namespace kuv_swift_codegen
