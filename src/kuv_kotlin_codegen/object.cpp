#include <algorithm>
#include <string>

#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_utils/stmt_utils.hpp"

// Object literals and property names. An object literal becomes an anonymous
// object extending a JSON class, with one `var` per entry; inside a
// decorator call's first argument only its entries are written, as named
// arguments.
namespace kuv_kotlin_codegen {

namespace {

// Positions from this value up are reserved and have no source text.
constexpr uint32_t kReservedPositions = 0xFFFEFFFF;

bool is_real(SourceSpan span) { return !span.is_dummy() && span.lo.value < kReservedPositions; }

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
  KUV_KT_TRY(emit_leading_comments(obj.span.lo, false));
  KUV_KT_TRY(srcmap(obj.span.lo));
  if (decorator_call_object_args) {
    KUV_KT_TRY(emit_list(obj.span, obj.props, kDecoratorArgs));
  } else if (obj.props.empty()) {
    KUV_KT_TRY(writer->write_str(config.json_class_name + "()"));
  } else {
    const std::string cls =
        obj.super_class ? std::string(obj.super_class->view()) : config.json_class_name;
    KUV_KT_TRY(writer->write_str("object : " + cls + "() "));
    KUV_KT_TRY(punct("{"));
    if (!config.minify) KUV_KT_TRY(writer->write_line());
    const bool outer_props = std::exchange(in_object_lit_props, true);
    const bool outer_has_type = std::exchange(object_lit_has_type, obj.super_class.has_value());
    KUV_KT_TRY(
        emit_list(obj.span, obj.props, config.minify ? kObjectEntriesMinified : kObjectEntries));
    in_object_lit_props = outer_props;
    object_lit_has_type = outer_has_type;
    if (!config.minify) KUV_KT_TRY(writer->write_line());
    KUV_KT_TRY(punct("}"));
  }
  return srcmap(obj.span.hi);
}

Res Emitter::emit_prop_or_spread(const kuv_ast::PropOrSpread& prop) {
  if (const auto* spread = std::get_if<kuv_ast::SpreadElement>(&prop)) {
    return emit_spread_element(*spread);
  }
  return emit_prop(*std::get<kuv_ast::Box<kuv_ast::Prop>>(prop));
}

Res Emitter::emit_prop(const kuv_ast::Prop& prop) {
  return std::visit(
      [&](const auto& p) -> Res {
        using T = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<T, kuv_ast::Ident>) {
          return emit_shorthand_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::KeyValueProp>) {
          return emit_key_value_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::AssignProp>) {
          return emit_assign_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::GetterProp>) {
          return emit_getter_prop(p);
        } else if constexpr (std::is_same_v<T, kuv_ast::SetterProp>) {
          return emit_setter_prop(p);
        } else {
          return emit_method_prop(p);
        }
      },
      prop.base());
}

Res Emitter::emit_shorthand_prop(const kuv_ast::Ident& prop) { return emit_ident(prop); }

Res Emitter::emit_key_value_prop(const kuv_ast::KeyValueProp& prop) {
  const SourceSpan key = prop.key.span();
  const SourceSpan value = prop.value->span();
  KUV_KT_TRY(emit_leading_comments(std::min(key.lo, value.hi), false));
  const bool key_real = is_real(key);
  const bool value_real = is_real(value);
  if (key_real) KUV_KT_TRY(writer->add_srcmap(key.lo));
  if (in_object_lit_props) {
    if (object_lit_has_type) {
      KUV_KT_TRY(punct("override"));
      KUV_KT_TRY(space());
    }
    KUV_KT_TRY(punct("var"));
    KUV_KT_TRY(space());
    if (const auto* str = std::get_if<kuv_ast::Str>(&prop.key)) {
      // A string key names the property: in backticks unless it can be
      // written as a name (`emit_ident` adds them for keywords and "$").
      const bool name = kuv_utils::is_valid_ident(str->value);
      if (name) {
        KUV_KT_TRY(emit_ident(kuv_ast::Ident{.span = SourceSpan(), .sym = str->value}));
      } else {
        KUV_KT_TRY(emit_name_text(str->value.view(), true));
      }
    } else {
      KUV_KT_TRY(emit_prop_name(prop.key));
    }
  } else {
    KUV_KT_TRY(emit_prop_name(prop.key));
  }
  if (key_real && !value_real) KUV_KT_TRY(writer->add_srcmap(key.hi));
  if (decorator_call_object_args || in_object_lit_props) {
    KUV_KT_TRY(formatting_space());
    KUV_KT_TRY(punct("="));
  } else {
    KUV_KT_TRY(punct(":"));
  }
  KUV_KT_TRY(formatting_space());
  if (!key_real && value_real) KUV_KT_TRY(writer->add_srcmap(value.lo));
  return emit_expr(*prop.value);
}

Res Emitter::emit_assign_prop(const kuv_ast::AssignProp& prop) {
  const BytePosition lo = std::min(prop.key.span.lo, prop.value->span().hi);
  KUV_KT_TRY(emit_leading_comments(lo, false));
  KUV_KT_TRY(srcmap(lo));
  KUV_KT_TRY(emit_ident(prop.key));
  KUV_KT_TRY(punct("="));
  return emit_expr(*prop.value);
}

Res Emitter::emit_getter_prop(const kuv_ast::GetterProp& prop) {
  KUV_KT_TRY(emit_leading_comments(prop.span.lo, false));
  KUV_KT_TRY(srcmap(prop.span.lo));
  KUV_KT_TRY(keyword("get"));
  const bool bare_key = prop.key.kind() == kuv_ast::PropName::Kind::Str ||
                        prop.key.kind() == kuv_ast::PropName::Kind::Computed;
  if (!config.minify || !bare_key) KUV_KT_TRY(space());
  KUV_KT_TRY(emit_prop_name(prop.key));
  KUV_KT_TRY(formatting_space());
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(punct(")"));
  KUV_KT_TRY(formatting_space());
  if (prop.body) return emit_block_stmt(*prop.body);
  return {};
}

Res Emitter::emit_setter_prop(const kuv_ast::SetterProp& prop) {
  KUV_KT_TRY(emit_leading_comments(prop.span.lo, false));
  KUV_KT_TRY(srcmap(prop.span.lo));
  KUV_KT_TRY(keyword("set"));
  const bool bare_key = prop.key.kind() == kuv_ast::PropName::Kind::Str ||
                        prop.key.kind() == kuv_ast::PropName::Kind::Computed;
  if (!config.minify || !bare_key) KUV_KT_TRY(space());
  KUV_KT_TRY(emit_prop_name(prop.key));
  KUV_KT_TRY(formatting_space());
  KUV_KT_TRY(punct("("));
  KUV_KT_TRY(emit_pat(*prop.param));
  KUV_KT_TRY(punct(")"));
  if (prop.body) return emit_block_stmt(*prop.body);
  return {};
}

Res Emitter::emit_method_prop(const kuv_ast::MethodProp& prop) {
  const kuv_ast::Function& fn = *prop.function;
  KUV_KT_TRY(emit_leading_comments(fn.span.lo, false));
  KUV_KT_TRY(srcmap(fn.span.lo));
  if (fn.is_async) {
    KUV_KT_TRY(keyword("suspend"));
    KUV_KT_TRY(space());
  }
  if (fn.is_generator) KUV_KT_TRY(punct("*"));
  if (fn.type_params) {
    KUV_KT_TRY(emit_ts_type_param_decl(**fn.type_params));
    KUV_KT_TRY(space());
  }
  KUV_KT_TRY(emit_prop_name(prop.key));
  KUV_KT_TRY(formatting_space());
  return emit_fn_trailing(fn);
}

Res Emitter::emit_prop_name(const kuv_ast::PropName& name) {
  return std::visit(
      [&](const auto& n) -> Res {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, kuv_ast::Ident>) {
          return emit_ident(n);
        } else if constexpr (std::is_same_v<T, kuv_ast::Str>) {
          return emit_str_lit(n);
        } else if constexpr (std::is_same_v<T, kuv_ast::Number>) {
          return emit_number(n);
        } else if constexpr (std::is_same_v<T, kuv_ast::ComputedPropName>) {
          return emit_computed_prop_name(n);
        } else {
          return emit_big_int(n);
        }
      },
      name.base());
}

Res Emitter::emit_computed_prop_name(const kuv_ast::ComputedPropName& name) {
  KUV_KT_TRY(srcmap(name.span.lo));
  KUV_KT_TRY(punct("["));
  KUV_KT_TRY(emit_expr(*name.expr));
  KUV_KT_TRY(punct("]"));
  return srcmap(name.span.hi);
}

Res Emitter::emit_spread_element(const kuv_ast::SpreadElement& spread) {
  const SourceSpan expr = spread.expr->span();
  const BytePosition lo = std::min(spread.dot3_token.lo, expr.hi);
  const BytePosition hi = std::max(spread.dot3_token.lo, expr.hi);
  if (comments) KUV_KT_TRY(emit_leading_comments(lo, false));
  KUV_KT_TRY(srcmap(lo));
  KUV_KT_TRY(punct("..."));
  KUV_KT_TRY(emit_expr(*spread.expr));
  return srcmap(hi);
}

}  // namespace kuv_kotlin_codegen
