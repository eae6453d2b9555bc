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

Res Emitter::emit_assign_prop(const kuv_ast::AssignProp& prop) {
  const BytePosition lo = std::min(prop.key.span.lo, prop.value->span().hi);
  KUV_SW_TRY(emit_leading_comments(lo, false));
  KUV_SW_TRY(srcmap(lo));
  KUV_SW_TRY(emit_ident(prop.key));
  KUV_SW_TRY(punct("="));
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
  KUV_SW_TRY(srcmap(name.span.lo));
  KUV_SW_TRY(punct("["));
  KUV_SW_TRY(emit_expr(*name.expr));
  KUV_SW_TRY(punct("]"));
  return srcmap(name.span.hi);
}

Res Emitter::emit_spread_element(const kuv_ast::SpreadElement& spread) {
  const SourceSpan expr = spread.expr->span();
  const BytePosition lo = std::min(spread.dot3_token.lo, expr.hi);
  const BytePosition hi = std::max(spread.dot3_token.lo, expr.hi);
  if (comments) KUV_SW_TRY(emit_leading_comments(lo, false));
  KUV_SW_TRY(srcmap(lo));
  KUV_SW_TRY(punct("..."));
  KUV_SW_TRY(emit_expr(*spread.expr));
  return srcmap(hi);
}

}  // namespace kuv_swift_codegen
