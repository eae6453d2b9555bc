#include <algorithm>
#include <string>

#include "kuv_codegen/import_source.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_utils/stmt_utils.hpp"

// Object literals and property names. An object literal becomes an anonymous
// object extending a JSON class, with one `var` per entry; inside a
// decorator call's first argument only its entries are written, as named
// arguments.
namespace kuv_kotlin_codegen {

namespace {

constexpr ListFormat kDecoratorArgs =
    ListFormat::CommaSeparated | ListFormat::PadInsideBrackets | ListFormat::SpaceBetweenItems |
    ListFormat::Braces | ListFormat::NoPadIfEmpty | ListFormat::DropTrailingCommaWhenMinified;
constexpr ListFormat kObjectEntriesMinified =
    ListFormat::LineSeparated | ListFormat::PadInsideBrackets | ListFormat::SpaceBetweenItems |
    ListFormat::Braces | ListFormat::NoPadIfEmpty | ListFormat::DropTrailingCommaWhenMinified;
constexpr ListFormat kObjectEntries =
    kObjectEntriesMinified | ListFormat::MultiLine | ListFormat::IndentItems;

}  // namespace

Res Emitter::emit_object_lit(const kuv_ast::ObjectLit& obj) {
  KUV_CODEGEN_TRY(emit_leading_comments(obj.span.lo, false));
  KUV_CODEGEN_TRY(srcmap(obj.span.lo));
  if (decorator_call_object_args) {
    KUV_CODEGEN_TRY(emit_list(obj.span, obj.props, kDecoratorArgs));
  } else if (obj.props.empty()) {
    KUV_CODEGEN_TRY(writer->write_str(config.json_class_name + "()"));
  } else {
    const std::string cls =
        obj.super_class ? std::string(obj.super_class->view()) : config.json_class_name;
    KUV_CODEGEN_TRY(writer->write_str("object : " + cls + "() "));
    KUV_CODEGEN_TRY(punct("{"));
    if (!config.minify) KUV_CODEGEN_TRY(writer->write_line());
    const bool outer_props = std::exchange(in_object_lit_props, true);
    const bool outer_has_type = std::exchange(object_lit_has_type, obj.super_class.has_value());
    KUV_CODEGEN_TRY(
        emit_list(obj.span, obj.props, config.minify ? kObjectEntriesMinified : kObjectEntries));
    in_object_lit_props = outer_props;
    object_lit_has_type = outer_has_type;
    if (!config.minify) KUV_CODEGEN_TRY(writer->write_line());
    KUV_CODEGEN_TRY(punct("}"));
  }
  return srcmap(obj.span.hi);
}

// Inside an object literal's properties an entry declares a property:
// "override" where the literal carries a type name, then "var".
Res Emitter::emit_entry_key(const kuv_ast::PropName& key) {
  if (!in_object_lit_props) return emit_prop_name(key);
  if (object_lit_has_type) {
    KUV_CODEGEN_TRY(punct("override"));
    KUV_CODEGEN_TRY(space());
  }
  KUV_CODEGEN_TRY(punct("var"));
  KUV_CODEGEN_TRY(space());
  if (const auto* str = std::get_if<kuv_ast::Str>(&key)) {
    // A string key names the property: in backticks unless it can be
    // written as a name (`emit_ident` adds them for keywords and "$").
    const bool name = kuv_utils::is_valid_ident(str->value);
    if (name) {
      KUV_CODEGEN_TRY(emit_ident(kuv_ast::Ident{.span = SourceSpan(), .sym = str->value}));
    } else {
      KUV_CODEGEN_TRY(kuv_codegen::check_backticked_name("the property name", str->value.view(),
                                                         source_registry.get(), str->span.lo));
      KUV_CODEGEN_TRY(emit_name_text(str->value.view(), true));
    }
    return {};
  }
  return emit_prop_name(key);
}

Res Emitter::emit_method_prop_head(const kuv_ast::Function& fn) {
  if (fn.is_async) {
    KUV_CODEGEN_TRY(keyword("suspend"));
    KUV_CODEGEN_TRY(space());
  }
  if (fn.is_generator) KUV_CODEGEN_TRY(punct("*"));
  if (!fn.type_params) return {};
  KUV_CODEGEN_TRY(emit_ts_type_param_decl(**fn.type_params));
  return space();
}

}  // namespace kuv_kotlin_codegen
