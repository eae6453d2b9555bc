#include "kuv_swift_codegen/emitter.hpp"

// Type annotations, protocols and protocol members. The pass chain has
// already turned most library type names into Swift's; what is left here is
// the Swift spelling of keyword, array, function and optional types and of
// interfaces (protocols). Types Swift has no counterpart for (conditional,
// mapped, indexed access, operators, predicates, import types) keep their
// TypeScript form.
namespace kuv_swift_codegen {

namespace {

// Parameters of function types and signatures, type parameters.
constexpr uint32_t kTsCommaList = ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems;

std::string_view keyword_type_text(kuv_ast::TsKeywordTypeKind kind) {
  using K = kuv_ast::TsKeywordTypeKind;
  switch (kind) {
    case K::TsAnyKeyword:
      return "Any";
    case K::TsUnknownKeyword:
      return "unknown";
    case K::TsNumberKeyword:
      return "NSNumber";
    case K::TsObjectKeyword:
      return "object";
    case K::TsBooleanKeyword:
      return "Bool";
    case K::TsBigIntKeyword:
      return "bigint";
    case K::TsStringKeyword:
      return "String";
    case K::TsSymbolKeyword:
      return "symbol";
    case K::TsVoidKeyword:
      return "Void";
    case K::TsUndefinedKeyword:
      return "undefined";
    case K::TsNullKeyword:
      return "nil";
    case K::TsNeverKeyword:
      return "never";
    case K::TsIntrinsicKeyword:
      return "intrinsic";
  }
  return "Any";
}

// ":", a formatting space and the annotation, when there is one.
Res type_ann_suffix(Emitter& e, const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& ann) {
  if (!ann) return {};
  KUV_SW_TRY(e.punct(":"));
  KUV_SW_TRY(e.formatting_space());
  return e.emit_ts_type_ann(**ann);
}

// The key of a signature: a computed key in brackets, otherwise the key expression.
Res signature_key(Emitter& e, const kuv_ast::Expr& key, bool computed) {
  if (!computed) return e.emit_expr(key);
  KUV_SW_TRY(e.punct("["));
  KUV_SW_TRY(e.emit_expr(key));
  return e.punct("]");
}

// The type parameters and the parameters in parentheses of a call,
// construct or method signature.
Res signature_params(Emitter& e, SourceSpan span,
                     const std::optional<kuv_ast::Box<kuv_ast::TsTypeParamDecl>>& type_params,
                     const std::vector<kuv_ast::TsFnParam>& params) {
  if (type_params) KUV_SW_TRY(e.emit_ts_type_param_decl(**type_params));
  KUV_SW_TRY(e.punct("("));
  KUV_SW_TRY(e.emit_list(span, params, kTsCommaList));
  return e.punct(")");
}

// The members of an interface body or type literal, each ending with ";"
// and on its own line.
Res type_element_list(Emitter& e, const std::vector<kuv_ast::TsTypeElement>& members) {
  KUV_SW_TRY(e.formatting_line());
  if (members.empty()) return {};
  if (!e.config.minify) KUV_SW_TRY(e.writer->increase_indent());
  bool first = true;
  for (const auto& member : members) {
    if (!first) KUV_SW_TRY(e.formatting_line());
    first = false;
    KUV_SW_TRY(e.emit_ts_type_element(member));
    KUV_SW_TRY(e.writer->write_semi(std::nullopt));
  }
  if (!e.config.minify) KUV_SW_TRY(e.writer->decrease_indent());
  return e.formatting_line();
}

// A "+" or "-" modifier of a mapped type; nothing for the bare form.
Res plus_minus(Emitter& e, kuv_ast::TruePlusMinus modifier) {
  if (modifier == kuv_ast::TruePlusMinus::Plus) return e.punct("+");
  if (modifier == kuv_ast::TruePlusMinus::Minus) return e.punct("-");
  return {};
}

}  // namespace

Res Emitter::emit_ts_type_ann(const kuv_ast::TsTypeAnn& ann) {
  KUV_SW_TRY(emit_leading_comments(ann.span.lo, false));
  return emit_ts_type(*ann.type_ann);
}

Res Emitter::emit_ts_type(const kuv_ast::TsType& type) {
  return std::visit(
      [&](const auto& t) -> Res {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, kuv_ast::TsKeywordType>) {
          return emit_ts_keyword_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsThisType>) {
          return emit_ts_this_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsFnOrConstructorType>) {
          return emit_ts_fn_or_constructor_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeRef>) {
          return emit_ts_type_ref(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeQuery>) {
          return emit_ts_type_query(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeLit>) {
          return emit_ts_type_lit(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsArrayType>) {
          return emit_ts_array_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTupleType>) {
          return emit_ts_tuple_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsOptionalType>) {
          return emit_ts_optional_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsRestType>) {
          return emit_ts_rest_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsUnionOrIntersectionType>) {
          return emit_ts_union_or_intersection_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsConditionalType>) {
          return emit_ts_conditional_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsInferType>) {
          return emit_ts_infer_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsParenthesizedType>) {
          return emit_ts_parenthesized_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypeOperator>) {
          return emit_ts_type_operator(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsIndexedAccessType>) {
          return emit_ts_indexed_access_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsMappedType>) {
          return emit_ts_mapped_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsLitType>) {
          return emit_ts_lit_type(t);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsTypePredicate>) {
          return emit_ts_type_predicate(t);
        } else {
          return emit_ts_import_type(t);
        }
      },
      type.base());
}

Res Emitter::emit_ts_keyword_type(const kuv_ast::TsKeywordType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  return writer->write_keyword(type.span, keyword_type_text(type.kind));
}

Res Emitter::emit_ts_this_type(const kuv_ast::TsThisType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  return writer->write_keyword(type.span, "self");
}

Res Emitter::emit_ts_fn_or_constructor_type(const kuv_ast::TsFnOrConstructorType& type) {
  if (const auto* fn = std::get_if<kuv_ast::TsFnType>(&type)) return emit_ts_fn_type(*fn);
  return emit_ts_constructor_type(std::get<kuv_ast::TsConstructorType>(type));
}

Res Emitter::emit_ts_fn_type(const kuv_ast::TsFnType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  if (type.type_params) KUV_SW_TRY(emit_ts_type_param_decl(**type.type_params));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_list(type.span, type.params, kTsCommaList));
  KUV_SW_TRY(punct(")"));
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("->"));
  KUV_SW_TRY(formatting_space());
  return emit_ts_type_ann(*type.type_ann);
}

Res Emitter::emit_ts_constructor_type(const kuv_ast::TsConstructorType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(keyword("new"));
  KUV_SW_TRY(space());
  if (type.type_params) KUV_SW_TRY(emit_ts_type_param_decl(**type.type_params));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_list(type.span, type.params, kTsCommaList));
  KUV_SW_TRY(punct(")"));
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("=>"));
  KUV_SW_TRY(formatting_space());
  return emit_ts_type_ann(*type.type_ann);
}

Res Emitter::emit_ts_type_ref(const kuv_ast::TsTypeRef& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  // The Nullable pass's marker: `Nullable<T>` is Kotlin's `T?`.
  if (const auto* name = std::get_if<kuv_ast::Ident>(&type.type_name);
      name != nullptr && name->sym.view() == "Nullable" && type.type_params &&
      (*type.type_params)->params.size() == 1) {
    KUV_SW_TRY(emit_ts_type(*(*type.type_params)->params.front()));
    return punct("?");
  }
  KUV_SW_TRY(emit_ts_entity_name(type.type_name));
  if (!type.type_params) return {};
  const auto& args = **type.type_params;
  KUV_SW_TRY(punct("<"));
  KUV_SW_TRY(emit_list(args.span, args.params, kTypeArgsFormat));
  return punct(">");
}

Res Emitter::emit_ts_type_query(const kuv_ast::TsTypeQuery& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(keyword("typeof"));
  KUV_SW_TRY(space());
  return emit_ts_type_query_expr(type.expr_name);
}

Res Emitter::emit_ts_type_query_expr(const kuv_ast::TsTypeQueryExpr& expr) {
  if (const auto* name = std::get_if<kuv_ast::TsEntityName>(&expr)) {
    return emit_ts_entity_name(*name);
  }
  return emit_ts_import_type(std::get<kuv_ast::TsImportType>(expr));
}

Res Emitter::emit_ts_type_lit(const kuv_ast::TsTypeLit& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(punct("{"));
  KUV_SW_TRY(type_element_list(*this, type.members));
  return punct("}");
}

Res Emitter::emit_ts_array_type(const kuv_ast::TsArrayType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(punct("["));
  KUV_SW_TRY(emit_ts_type(*type.elem_type));
  return punct("]");
}

Res Emitter::emit_ts_tuple_type(const kuv_ast::TsTupleType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(punct("["));
  KUV_SW_TRY(emit_list(type.span, type.elem_types, kTsCommaList | ListFormat::IndentItems));
  return punct("]");
}

Res Emitter::emit_ts_tuple_element(const kuv_ast::TsTupleElement& elem) {
  KUV_SW_TRY(emit_leading_comments(elem.span.lo, false));
  if (elem.label) {
    KUV_SW_TRY(emit_pat(*elem.label));
    KUV_SW_TRY(punct(":"));
    KUV_SW_TRY(formatting_space());
  }
  return emit_ts_type(*elem.ty);
}

Res Emitter::emit_ts_optional_type(const kuv_ast::TsOptionalType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(emit_ts_type(*type.type_ann));
  return punct("?");
}

Res Emitter::emit_ts_rest_type(const kuv_ast::TsRestType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(punct("..."));
  return emit_ts_type(*type.type_ann);
}

Res Emitter::emit_ts_union_or_intersection_type(const kuv_ast::TsUnionOrIntersectionType& type) {
  if (const auto* u = std::get_if<kuv_ast::TsUnionType>(&type)) return emit_ts_union_type(*u);
  return emit_ts_intersection_type(std::get<kuv_ast::TsIntersectionType>(type));
}

Res Emitter::emit_ts_union_type(const kuv_ast::TsUnionType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  return emit_list(type.span, type.types, ListFormat::BarSeparated | ListFormat::SpaceBetweenItems);
}

Res Emitter::emit_ts_intersection_type(const kuv_ast::TsIntersectionType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  return emit_list(type.span, type.types,
                   ListFormat::AmpersandSeparated | ListFormat::SpaceBetweenItems);
}

Res Emitter::emit_ts_conditional_type(const kuv_ast::TsConditionalType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(emit_ts_type(*type.check_type));
  KUV_SW_TRY(space());
  KUV_SW_TRY(keyword("extends"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(emit_ts_type(*type.extends_type));
  KUV_SW_TRY(space());
  KUV_SW_TRY(punct("?"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(emit_ts_type(*type.true_type));
  KUV_SW_TRY(space());
  KUV_SW_TRY(punct(":"));
  KUV_SW_TRY(space());
  return emit_ts_type(*type.false_type);
}

Res Emitter::emit_ts_infer_type(const kuv_ast::TsInferType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(keyword("infer"));
  KUV_SW_TRY(space());
  return emit_ts_type_param(type.type_param);
}

Res Emitter::emit_ts_parenthesized_type(const kuv_ast::TsParenthesizedType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_ts_type(*type.type_ann));
  return punct(")");
}

Res Emitter::emit_ts_type_operator(const kuv_ast::TsTypeOperator& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(keyword(kuv_ast::as_str(type.op)));
  KUV_SW_TRY(space());
  return emit_ts_type(*type.type_ann);
}

Res Emitter::emit_ts_indexed_access_type(const kuv_ast::TsIndexedAccessType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(emit_ts_type(*type.obj_type));
  KUV_SW_TRY(punct("["));
  KUV_SW_TRY(emit_ts_type(*type.index_type));
  return punct("]");
}

Res Emitter::emit_ts_mapped_type(const kuv_ast::TsMappedType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(punct("{"));
  KUV_SW_TRY(writer->write_line());
  KUV_SW_TRY(writer->increase_indent());
  if (type.readonly) {
    KUV_SW_TRY(plus_minus(*this, *type.readonly));
    KUV_SW_TRY(keyword("readonly"));
    KUV_SW_TRY(space());
  }
  KUV_SW_TRY(punct("["));
  const kuv_ast::TsTypeParam& param = type.type_param;
  KUV_SW_TRY(emit_ident(param.name));
  if (param.constraint) {
    KUV_SW_TRY(space());
    KUV_SW_TRY(keyword("in"));
    KUV_SW_TRY(space());
  }
  if (param.default_) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(punct("="));
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(emit_ts_type(**param.default_));
  }
  if (param.constraint) KUV_SW_TRY(emit_ts_type(**param.constraint));
  KUV_SW_TRY(punct("]"));
  if (type.optional) {
    KUV_SW_TRY(plus_minus(*this, *type.optional));
    KUV_SW_TRY(punct("?"));
  }
  KUV_SW_TRY(punct(":"));
  KUV_SW_TRY(space());
  if (type.type_ann) KUV_SW_TRY(emit_ts_type(**type.type_ann));
  KUV_SW_TRY(writer->write_semi(std::nullopt));
  KUV_SW_TRY(writer->write_line());
  KUV_SW_TRY(writer->decrease_indent());
  return punct("}");
}

Res Emitter::emit_ts_lit_type(const kuv_ast::TsLitType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  return std::visit(
      [&](const auto& lit) -> Res {
        using T = std::decay_t<decltype(lit)>;
        if constexpr (std::is_same_v<T, kuv_ast::Number>) {
          return emit_number(lit);
        } else if constexpr (std::is_same_v<T, kuv_ast::Str>) {
          return emit_str_lit(lit);
        } else if constexpr (std::is_same_v<T, kuv_ast::Bool>) {
          return emit_bool(lit);
        } else if constexpr (std::is_same_v<T, kuv_ast::BigInt>) {
          return emit_big_int(lit);
        } else {
          return emit_ts_tpl_lit_type(lit);
        }
      },
      type.lit.base());
}

Res Emitter::emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(punct("\"\"\""));
  KUV_SW_TRY(writer->write_line());
  for (size_t i = 0; i < type.quasis.size(); ++i) {
    KUV_SW_TRY(emit_quasi(type.quasis[i]));
    if (i < type.types.size()) {
      KUV_SW_TRY(punct("${"));
      KUV_SW_TRY(emit_ts_type(*type.types[i]));
      KUV_SW_TRY(punct("}"));
    }
  }
  KUV_SW_TRY(writer->write_line());
  // The closing delimiter at column 0.
  const size_t indent = writer->get_indent();
  writer->set_indent(0);
  KUV_SW_TRY(punct("\"\"\""));
  writer->set_indent(indent);
  return {};
}

Res Emitter::emit_ts_type_predicate(const kuv_ast::TsTypePredicate& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  if (type.asserts) {
    KUV_SW_TRY(keyword("asserts"));
    KUV_SW_TRY(space());
  }
  KUV_SW_TRY(emit_ts_this_type_or_ident(type.param_name));
  if (!type.type_ann) return {};
  KUV_SW_TRY(space());
  KUV_SW_TRY(keyword("is"));
  KUV_SW_TRY(space());
  return emit_ts_type_ann(**type.type_ann);
}

Res Emitter::emit_ts_import_type(const kuv_ast::TsImportType& type) {
  KUV_SW_TRY(emit_leading_comments(type.span.lo, false));
  KUV_SW_TRY(keyword("import"));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_str_lit(type.arg));
  KUV_SW_TRY(punct(")"));
  if (type.qualifier) {
    KUV_SW_TRY(punct("."));
    KUV_SW_TRY(emit_ts_entity_name(*type.qualifier));
  }
  if (!type.type_args) return {};
  return emit_ts_type_param_instantiation(**type.type_args);
}

Res Emitter::emit_ts_type_element(const kuv_ast::TsTypeElement& elem) {
  return std::visit(
      [&](const auto& e) -> Res {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, kuv_ast::TsCallSignatureDecl>) {
          return emit_ts_call_signature_decl(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsConstructSignatureDecl>) {
          return emit_ts_construct_signature_decl(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsPropertySignature>) {
          return emit_ts_property_signature(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsGetterSignature>) {
          return emit_ts_getter_signature(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsSetterSignature>) {
          return emit_ts_setter_signature(e);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsMethodSignature>) {
          return emit_ts_method_signature(e);
        } else {
          return emit_ts_index_signature(e);
        }
      },
      elem.base());
}

Res Emitter::emit_ts_call_signature_decl(const kuv_ast::TsCallSignatureDecl& sig) {
  KUV_SW_TRY(emit_leading_comments(sig.span.lo, false));
  KUV_SW_TRY(signature_params(*this, sig.span, sig.type_params, sig.params));
  if (!sig.type_ann) return {};
  KUV_SW_TRY(space());
  KUV_SW_TRY(punct(":"));
  KUV_SW_TRY(space());
  return emit_ts_type_ann(**sig.type_ann);
}

Res Emitter::emit_ts_construct_signature_decl(const kuv_ast::TsConstructSignatureDecl& sig) {
  KUV_SW_TRY(emit_leading_comments(sig.span.lo, false));
  KUV_SW_TRY(keyword("new"));
  KUV_SW_TRY(signature_params(*this, sig.span, std::nullopt, sig.params));
  if (!sig.type_ann) return {};
  KUV_SW_TRY(punct(":"));
  KUV_SW_TRY(space());
  return emit_ts_type_ann(**sig.type_ann);
}

Res Emitter::emit_ts_property_signature(const kuv_ast::TsPropertySignature& sig) {
  KUV_SW_TRY(emit_leading_comments(sig.span.lo, false));
  if (sig.readonly) {
    KUV_SW_TRY(keyword("readonly"));
    KUV_SW_TRY(space());
  }
  KUV_SW_TRY(keyword("var"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(signature_key(*this, *sig.key, sig.computed));
  if (sig.optional) KUV_SW_TRY(punct("?"));
  if (sig.type_params) KUV_SW_TRY(emit_ts_type_param_decl(**sig.type_params));
  KUV_SW_TRY(type_ann_suffix(*this, sig.type_ann));
  if (!sig.init) return {};
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("="));
  KUV_SW_TRY(formatting_space());
  return emit_expr(**sig.init);
}

Res Emitter::emit_ts_getter_signature(const kuv_ast::TsGetterSignature& sig) {
  KUV_SW_TRY(keyword("get"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(emit_expr(*sig.key));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(punct(")"));
  if (!sig.type_ann) return {};
  KUV_SW_TRY(punct(":"));
  KUV_SW_TRY(formatting_space());
  return emit_ts_type(*(*sig.type_ann)->type_ann);
}

Res Emitter::emit_ts_setter_signature(const kuv_ast::TsSetterSignature& sig) {
  KUV_SW_TRY(keyword("set"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(emit_expr(*sig.key));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_ts_fn_param(sig.param));
  return punct(")");
}

Res Emitter::emit_ts_method_signature(const kuv_ast::TsMethodSignature& sig) {
  KUV_SW_TRY(emit_leading_comments(sig.span.lo, false));
  if (sig.readonly) {
    KUV_SW_TRY(keyword("readonly"));
    KUV_SW_TRY(space());
  }
  KUV_SW_TRY(writer->write_str("func"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(signature_key(*this, *sig.key, sig.computed));
  if (sig.optional) KUV_SW_TRY(punct("?"));
  KUV_SW_TRY(signature_params(*this, sig.span, sig.type_params, sig.params));
  if (!sig.type_ann) return {};
  KUV_SW_TRY(formatting_space());
  KUV_SW_TRY(punct("->"));
  KUV_SW_TRY(formatting_space());
  return emit_ts_type_ann(**sig.type_ann);
}

Res Emitter::emit_ts_index_signature(const kuv_ast::TsIndexSignature& sig) {
  KUV_SW_TRY(emit_leading_comments(sig.span.lo, false));
  if (sig.readonly) {
    KUV_SW_TRY(keyword("readonly"));
    KUV_SW_TRY(formatting_space());
  }
  KUV_SW_TRY(punct("["));
  KUV_SW_TRY(emit_list(sig.span, sig.params, kTsCommaList));
  KUV_SW_TRY(punct("]"));
  return type_ann_suffix(*this, sig.type_ann);
}

Res Emitter::emit_ts_interface_decl(const kuv_ast::TsInterfaceDecl& decl) {
  KUV_SW_TRY(emit_leading_comments(decl.span.lo, false));
  if (decl.declare) {
    KUV_SW_TRY(keyword("declare"));
    KUV_SW_TRY(space());
  }
  KUV_SW_TRY(keyword("protocol"));
  KUV_SW_TRY(space());
  KUV_SW_TRY(emit_ident(decl.id));
  if (decl.type_params) KUV_SW_TRY(emit_ts_type_param_decl(**decl.type_params));
  if (!decl.extends.empty()) {
    KUV_SW_TRY(space());
    KUV_SW_TRY(keyword("extends"));
    KUV_SW_TRY(space());
    KUV_SW_TRY(emit_heritage_list(decl.extends));
  }
  KUV_SW_TRY(formatting_space());
  return emit_ts_interface_body(decl.body);
}

Res Emitter::emit_ts_interface_body(const kuv_ast::TsInterfaceBody& body) {
  KUV_SW_TRY(emit_leading_comments(body.span.lo, false));
  KUV_SW_TRY(punct("{"));
  KUV_SW_TRY(type_element_list(*this, body.body));
  return punct("}");
}

Res Emitter::emit_ts_type_param_decl(const kuv_ast::TsTypeParamDecl& decl) {
  KUV_SW_TRY(emit_leading_comments(decl.span.lo, false));
  KUV_SW_TRY(punct("<"));
  KUV_SW_TRY(emit_list(decl.span, decl.params, kTsCommaList));
  return punct(">");
}

Res Emitter::emit_ts_type_param(const kuv_ast::TsTypeParam& param) {
  KUV_SW_TRY(emit_leading_comments(param.span.lo, false));
  if (param.is_const) {
    KUV_SW_TRY(keyword("const"));
    KUV_SW_TRY(space());
  }
  if (param.is_in) {
    KUV_SW_TRY(keyword("in"));
    KUV_SW_TRY(space());
  }
  if (param.is_out) {
    KUV_SW_TRY(keyword("out"));
    KUV_SW_TRY(space());
  }
  KUV_SW_TRY(emit_ident(param.name));
  if (param.constraint) {
    KUV_SW_TRY(space());
    KUV_SW_TRY(keyword(":"));
    KUV_SW_TRY(space());
    KUV_SW_TRY(emit_ts_type(**param.constraint));
  }
  if (param.default_) {
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(punct("="));
    KUV_SW_TRY(formatting_space());
    KUV_SW_TRY(emit_ts_type(**param.default_));
  }
  return {};
}

Res Emitter::emit_ts_type_param_instantiation(const kuv_ast::TsTypeParamInstantiation& inst) {
  KUV_SW_TRY(emit_leading_comments(inst.span.lo, false));
  KUV_SW_TRY(punct("<"));
  KUV_SW_TRY(emit_list(inst.span, inst.params, kTypeArgsFormat));
  return punct(">");
}

Res Emitter::emit_ts_expr_with_type_args(const kuv_ast::TsExprWithTypeArgs& expr) {
  KUV_SW_TRY(emit_leading_comments(expr.span.lo, false));
  KUV_SW_TRY(emit_expr(*expr.expr));
  if (!expr.type_args) return {};
  return emit_ts_type_param_instantiation(**expr.type_args);
}

Res Emitter::emit_ts_entity_name(const kuv_ast::TsEntityName& name) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&name)) return emit_ident(*ident);
  return emit_ts_qualified_name(*std::get<kuv_ast::Box<kuv_ast::TsQualifiedName>>(name));
}

Res Emitter::emit_ts_qualified_name(const kuv_ast::TsQualifiedName& name) {
  // Dotted names nest to the left: print the chain from the innermost
  // qualifier outwards without recursing once per dot.
  std::vector<const kuv_ast::TsQualifiedName*> chain{&name};
  const kuv_ast::TsEntityName* left = &name.left;
  while (const auto* q = std::get_if<kuv_ast::Box<kuv_ast::TsQualifiedName>>(left)) {
    chain.push_back(&**q);
    left = &(*q)->left;
  }
  KUV_SW_TRY(emit_leading_comments(name.span().lo, false));
  KUV_SW_TRY(emit_ident(std::get<kuv_ast::Ident>(*left)));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    KUV_SW_TRY(punct("."));
    KUV_SW_TRY(emit_member_ident((*it)->right));
  }
  return {};
}

Res Emitter::emit_ts_this_type_or_ident(const kuv_ast::TsThisTypeOrIdent& node) {
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&node)) return emit_ident(*ident);
  return emit_ts_this_type(std::get<kuv_ast::TsThisType>(node));
}

Res Emitter::emit_ts_module_ref(const kuv_ast::TsModuleRef& ref) {
  if (const auto* name = std::get_if<kuv_ast::TsEntityName>(&ref)) {
    return emit_ts_entity_name(*name);
  }
  return emit_ts_external_module_ref(std::get<kuv_ast::TsExternalModuleRef>(ref));
}

Res Emitter::emit_ts_external_module_ref(const kuv_ast::TsExternalModuleRef& ref) {
  KUV_SW_TRY(emit_leading_comments(ref.span.lo, false));
  KUV_SW_TRY(keyword("require"));
  KUV_SW_TRY(punct("("));
  KUV_SW_TRY(emit_str_lit(ref.expr));
  return punct(")");
}

Res Emitter::emit_ts_ns_body(const kuv_ast::TsNamespaceBody& body) {
  if (const auto* block = std::get_if<kuv_ast::TsModuleBlock>(&body)) {
    return emit_ts_module_block(*block);
  }
  return emit_ts_ns_decl(std::get<kuv_ast::TsNamespaceDecl>(body));
}

Res Emitter::emit_ts_module_block(const kuv_ast::TsModuleBlock& block) {
  KUV_SW_TRY(emit_leading_comments(block.span.lo, false));
  KUV_SW_TRY(punct("{"));
  KUV_SW_TRY(writer->increase_indent());
  if (block.body.empty()) KUV_SW_TRY(formatting_line());
  for (const auto& item : block.body) {
    KUV_SW_TRY(formatting_line());
    KUV_SW_TRY(emit_module_item(item));
  }
  KUV_SW_TRY(emit_leading_comments(block.span.lo, false));
  KUV_SW_TRY(writer->decrease_indent());
  return punct("}");
}

// A dotted namespace name (`namespace a.b {}`) nests one declaration in the
// body of the other, which the Swift printer does not write.
Res Emitter::emit_ts_ns_decl(const kuv_ast::TsNamespaceDecl& /*decl*/) {
  KUV_SW_TRY(punct("{"));
  KUV_SW_TRY(writer->increase_indent());
  return not_implemented("emit_ts_ns_decl");
}

}  // namespace kuv_swift_codegen
