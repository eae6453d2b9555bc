#include <algorithm>

#include "kuv_kotlin_codegen/emitter.hpp"

// Patterns. A binding name carries its Kotlin type after ":", with "?" after
// the type for an optional binding; destructuring keeps its TypeScript form
// (the passes remove it before a module reaches Kotlin).
namespace kuv_kotlin_codegen {

Res Emitter::emit_binding_ident(const kuv_ast::BindingIdent& ident) {
  KUV_CODEGEN_TRY(emit_ident(ident.id));
  if (!ident.type_ann) return {};
  KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(emit_leading_comments((*ident.type_ann)->span.lo, false));
  KUV_CODEGEN_TRY(emit_ts_type(*(*ident.type_ann)->type_ann));
  if (ident.id.optional) return punct("?");
  return {};
}

Res Emitter::emit_key_value_pat_prop(const kuv_ast::KeyValuePatProp& prop) {
  const SourceSpan key = prop.key.span();
  const SourceSpan value = prop.value->span();
  const BytePosition lo = std::min(key.lo, value.hi);
  KUV_CODEGEN_TRY(emit_leading_comments(lo, false));
  KUV_CODEGEN_TRY(srcmap(lo));
  KUV_CODEGEN_TRY(emit_prop_name(prop.key));
  KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(emit_pat(*prop.value));
  KUV_CODEGEN_TRY(formatting_space());
  return srcmap(std::max(key.hi, value.hi));
}

Res Emitter::emit_ts_fn_param(const kuv_ast::TsFnParam& param) {
  return std::visit([&](const auto& p) { return emit_pattern_kind(*this, p); }, param.base());
}

}  // namespace kuv_kotlin_codegen
