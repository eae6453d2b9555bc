#include "kuv_kotlin_codegen/emitter.hpp"

// Type annotations and type declarations. The pass chain has already turned
// the dialect's type names into Kotlin's; what is left here is the Kotlin
// spelling of keyword, array, function and nullable types. Types Kotlin has
// no counterpart for (conditional, mapped, indexed access, operators,
// predicates, import types) keep their TypeScript form.
namespace kuv_kotlin_codegen {

namespace {

// The common part of call, construct and method signatures: type parameters,
// the parameters in parentheses, the return annotation.
Res signature_tail(Emitter& e, SourceSpan span,
                   const std::optional<kuv_ast::Box<kuv_ast::TsTypeParamDecl>>& type_params,
                   const std::vector<kuv_ast::TsFnParam>& params,
                   const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann) {
  if (type_params) KUV_CODEGEN_TRY(e.emit_ts_type_param_decl(**type_params));
  KUV_CODEGEN_TRY(e.punct("("));
  KUV_CODEGEN_TRY(e.emit_list(span, params, kTsCommaList));
  KUV_CODEGEN_TRY(e.punct(")"));
  return type_ann_suffix(e, type_ann);
}

}  // namespace

Res Emitter::emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& type) {
  KUV_CODEGEN_TRY(emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(punct("\"\"\""));
  for (size_t i = 0; i < type.quasis.size(); ++i) {
    KUV_CODEGEN_TRY(emit_quasi(type.quasis[i]));
    if (i < type.types.size()) {
      KUV_CODEGEN_TRY(punct("${"));
      KUV_CODEGEN_TRY(emit_ts_type(*type.types[i]));
      KUV_CODEGEN_TRY(punct("}"));
    }
  }
  return punct("\"\"\"");
}

Res Emitter::emit_ts_call_signature_decl(const kuv_ast::TsCallSignatureDecl& sig) {
  KUV_CODEGEN_TRY(emit_leading_comments(sig.span.lo, false));
  return signature_tail(*this, sig.span, sig.type_params, sig.params, sig.type_ann);
}

Res Emitter::emit_ts_construct_signature_decl(const kuv_ast::TsConstructSignatureDecl& sig) {
  KUV_CODEGEN_TRY(emit_leading_comments(sig.span.lo, false));
  KUV_CODEGEN_TRY(keyword("new"));
  KUV_CODEGEN_TRY(space());
  return signature_tail(*this, sig.span, sig.type_params, sig.params, sig.type_ann);
}

Res Emitter::emit_ts_getter_signature(const kuv_ast::TsGetterSignature& sig) {
  KUV_CODEGEN_TRY(emit_leading_comments(sig.span.lo, false));
  KUV_CODEGEN_TRY(keyword("get"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(emit_expr(*sig.key));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(punct(")"));
  return type_ann_suffix(*this, sig.type_ann);
}

Res Emitter::emit_ts_setter_signature(const kuv_ast::TsSetterSignature& sig) {
  KUV_CODEGEN_TRY(emit_leading_comments(sig.span.lo, false));
  KUV_CODEGEN_TRY(keyword("set"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(emit_expr(*sig.key));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_ts_fn_param(sig.param));
  return punct(")");
}

Res Emitter::emit_ts_method_signature(const kuv_ast::TsMethodSignature& sig) {
  KUV_CODEGEN_TRY(emit_leading_comments(sig.span.lo, false));
  if (sig.readonly) {
    KUV_CODEGEN_TRY(keyword("readonly"));
    KUV_CODEGEN_TRY(space());
  }
  KUV_CODEGEN_TRY(keyword("fun"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(signature_key(*this, *sig.key, sig.computed));
  if (sig.optional) KUV_CODEGEN_TRY(punct("?"));
  return signature_tail(*this, sig.span, sig.type_params, sig.params, sig.type_ann);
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
  KUV_CODEGEN_TRY(emit_ident(std::get<kuv_ast::Ident>(*left)));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    KUV_CODEGEN_TRY(punct("."));
    KUV_CODEGEN_TRY(emit_ident((*it)->right));
  }
  return {};
}

Res Emitter::emit_ts_module_block(const kuv_ast::TsModuleBlock& block) {
  KUV_CODEGEN_TRY(emit_leading_comments(block.span.lo, false));
  KUV_CODEGEN_TRY(punct("{"));
  KUV_CODEGEN_TRY(writer->increase_indent());
  for (const auto& item : block.body) {
    KUV_CODEGEN_TRY(writer->write_line());
    KUV_CODEGEN_TRY(emit_module_item(item));
    KUV_CODEGEN_TRY(emit_trailing_comments_of_pos(item.span().hi, true));
  }
  KUV_CODEGEN_TRY(writer->write_line());
  KUV_CODEGEN_TRY(emit_leading_comments(block.span.hi, true));
  KUV_CODEGEN_TRY(writer->decrease_indent());
  return punct("}");
}

// A dotted namespace name (`namespace a.b {}`) nests one declaration in the
// body of the other; Kotlin has no such form.
Res Emitter::emit_ts_ns_decl(const kuv_ast::TsNamespaceDecl& /*decl*/) {
  return not_implemented("emit_ts_ns_decl");
}

}  // namespace kuv_kotlin_codegen
