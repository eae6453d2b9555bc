#include "kuv_swift_codegen/emitter.hpp"

// Type annotations, protocols and protocol members. The pass chain has
// already turned most library type names into Swift's; what is left here is
// the Swift spelling of keyword, array, function and optional types and of
// interfaces (protocols). Types Swift has no counterpart for (conditional,
// mapped, indexed access, operators, predicates, import types) keep their
// TypeScript form.
namespace kuv_swift_codegen {

namespace {

// The type parameters and the parameters in parentheses of a call,
// construct or method signature.
Res signature_params(Emitter& e, SourceSpan span,
                     const std::optional<kuv_ast::Box<kuv_ast::TsTypeParamDecl>>& type_params,
                     const std::vector<kuv_ast::TsFnParam>& params) {
  if (type_params) KUV_CODEGEN_TRY(e.emit_ts_type_param_decl(**type_params));
  KUV_CODEGEN_TRY(e.punct("("));
  KUV_CODEGEN_TRY(e.emit_list(span, params, kTsCommaList));
  return e.punct(")");
}

}  // namespace

Res Emitter::emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& type) {
  KUV_CODEGEN_TRY(emit_leading_comments(type.span.lo, false));
  KUV_CODEGEN_TRY(punct("\"\"\""));
  KUV_CODEGEN_TRY(writer->write_line());
  for (size_t i = 0; i < type.quasis.size(); ++i) {
    KUV_CODEGEN_TRY(emit_quasi(type.quasis[i]));
    if (i < type.types.size()) {
      KUV_CODEGEN_TRY(punct("${"));
      KUV_CODEGEN_TRY(emit_ts_type(*type.types[i]));
      KUV_CODEGEN_TRY(punct("}"));
    }
  }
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

Res Emitter::emit_ts_getter_signature(const kuv_ast::TsGetterSignature& sig) {
  KUV_CODEGEN_TRY(keyword("get"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(emit_expr(*sig.key));
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(punct(")"));
  if (!sig.type_ann) return {};
  KUV_CODEGEN_TRY(punct(":"));
  KUV_CODEGEN_TRY(formatting_space());
  return emit_ts_type(*(*sig.type_ann)->type_ann);
}

Res Emitter::emit_ts_setter_signature(const kuv_ast::TsSetterSignature& sig) {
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
  KUV_CODEGEN_TRY(writer->write_str("func"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(signature_key(*this, *sig.key, sig.computed));
  if (sig.optional) KUV_CODEGEN_TRY(punct("?"));
  KUV_CODEGEN_TRY(signature_params(*this, sig.span, sig.type_params, sig.params));
  if (!sig.type_ann) return {};
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(punct("->"));
  KUV_CODEGEN_TRY(formatting_space());
  return emit_ts_type_ann(**sig.type_ann);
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
  KUV_CODEGEN_TRY(emit_leading_comments(name.span().lo, false));
  KUV_CODEGEN_TRY(emit_ident(std::get<kuv_ast::Ident>(*left)));
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    KUV_CODEGEN_TRY(punct("."));
    KUV_CODEGEN_TRY(emit_member_ident((*it)->right));
  }
  return {};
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
