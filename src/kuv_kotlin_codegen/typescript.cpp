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
  KUV_CODEGEN_TRY(signature_params(e, span, type_params, params));
  return type_ann_suffix(e, type_ann);
}

}  // namespace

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
