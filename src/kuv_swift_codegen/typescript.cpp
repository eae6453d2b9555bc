#include "kuv_swift_codegen/emitter.hpp"

// Type annotations, protocols and protocol members. The pass chain has
// already turned most library type names into Swift's; what is left here is
// the Swift spelling of keyword, array, function and optional types and of
// interfaces (protocols). Types Swift has no counterpart for (conditional,
// mapped, indexed access, operators, predicates, import types) keep their
// TypeScript form.
namespace kuv_swift_codegen {

Res Emitter::emit_tpl_lit_type_open() {
  KUV_CODEGEN_TRY(punct("\"\"\""));
  return writer->write_line();
}

Res Emitter::emit_tpl_lit_type_close() {
  KUV_CODEGEN_TRY(writer->write_line());
  // The closing delimiter at column 0.
  const size_t indent = writer->get_indent();
  writer->set_indent(0);
  KUV_CODEGEN_TRY(punct("\"\"\""));
  writer->set_indent(indent);
  return {};
}

Res Emitter::emit_ts_call_signature_decl(const kuv_ast::TsCallSignatureDecl& sig) {
  KUV_CODEGEN_TRY(emit_leading_comments(sig.span.lo, false));
  KUV_CODEGEN_TRY(signature_params(*this, sig.span, sig.type_params, sig.params));
  if (!sig.type_ann) return {};
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(space());
  return emit_ts_type_ann(**sig.type_ann);
}

Res Emitter::emit_ts_construct_signature_decl(const kuv_ast::TsConstructSignatureDecl& sig) {
  KUV_CODEGEN_TRY(emit_leading_comments(sig.span.lo, false));
  KUV_CODEGEN_TRY(keyword("new"));
  KUV_CODEGEN_TRY(signature_params(*this, sig.span, std::nullopt, sig.params));
  if (!sig.type_ann) return {};
  KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(space());
  return emit_ts_type_ann(**sig.type_ann);
}

Res Emitter::emit_getter_signature_type(
    const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann) {
  if (!type_ann) return {};
  KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(formatting_space());
  return emit_ts_type(*(*type_ann)->type_ann);
}

Res Emitter::emit_method_signature_type(
    const std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>& type_ann) {
  if (!type_ann) return {};
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(punct("->"));
  KUV_CODEGEN_TRY(formatting_space());
  return emit_ts_type_ann(**type_ann);
}

Res Emitter::emit_ts_module_block(const kuv_ast::TsModuleBlock& block) {
  KUV_CODEGEN_TRY(emit_leading_comments(block.span.lo, false));
  KUV_CODEGEN_TRY(punct("{"));
  KUV_CODEGEN_TRY(writer->increase_indent());
  if (block.body.empty()) KUV_CODEGEN_TRY(formatting_line());
  for (const auto& item : block.body) {
    KUV_CODEGEN_TRY(formatting_line());
    KUV_CODEGEN_TRY(emit_module_item(item));
  }
  KUV_CODEGEN_TRY(emit_leading_comments(block.span.lo, false));
  KUV_CODEGEN_TRY(writer->decrease_indent());
  return punct("}");
}

// A dotted namespace name (`namespace a.b {}`) nests one declaration in the
// body of the other, which the Swift printer does not write.
Res Emitter::emit_ts_ns_decl(const kuv_ast::TsNamespaceDecl& /*decl*/) {
  KUV_CODEGEN_TRY(punct("{"));
  KUV_CODEGEN_TRY(writer->increase_indent());
  return not_implemented("emit_ts_ns_decl");
}

}  // namespace kuv_swift_codegen
