#include "kuv_kotlin_codegen/emitter.hpp"

// Type annotations and type declarations.
namespace kuv_kotlin_codegen {

Res Emitter::emit_ts_type_ann(const kuv_ast::TsTypeAnn& /*ann*/) {
  return unhandled("TsTypeAnn: no Kotlin printer yet");
}

Res Emitter::emit_ts_type(const kuv_ast::TsType& /*type*/) {
  return unhandled("TsType: no Kotlin printer yet");
}

Res Emitter::emit_ts_keyword_type(const kuv_ast::TsKeywordType& /*type*/) {
  return unhandled("TsKeywordType: no Kotlin printer yet");
}

Res Emitter::emit_ts_this_type(const kuv_ast::TsThisType& /*type*/) {
  return unhandled("TsThisType: no Kotlin printer yet");
}

Res Emitter::emit_ts_fn_or_constructor_type(const kuv_ast::TsFnOrConstructorType& /*type*/) {
  return unhandled("TsFnOrConstructorType: no Kotlin printer yet");
}

Res Emitter::emit_ts_fn_type(const kuv_ast::TsFnType& /*type*/) {
  return unhandled("TsFnType: no Kotlin printer yet");
}

Res Emitter::emit_ts_constructor_type(const kuv_ast::TsConstructorType& /*type*/) {
  return unhandled("TsConstructorType: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_ref(const kuv_ast::TsTypeRef& /*type*/) {
  return unhandled("TsTypeRef: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_query(const kuv_ast::TsTypeQuery& /*type*/) {
  return unhandled("TsTypeQuery: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_query_expr(const kuv_ast::TsTypeQueryExpr& /*expr*/) {
  return unhandled("TsTypeQueryExpr: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_lit(const kuv_ast::TsTypeLit& /*type*/) {
  return unhandled("TsTypeLit: no Kotlin printer yet");
}

Res Emitter::emit_ts_array_type(const kuv_ast::TsArrayType& /*type*/) {
  return unhandled("TsArrayType: no Kotlin printer yet");
}

Res Emitter::emit_ts_tuple_type(const kuv_ast::TsTupleType& /*type*/) {
  return unhandled("TsTupleType: no Kotlin printer yet");
}

Res Emitter::emit_ts_tuple_element(const kuv_ast::TsTupleElement& /*elem*/) {
  return unhandled("TsTupleElement: no Kotlin printer yet");
}

Res Emitter::emit_ts_optional_type(const kuv_ast::TsOptionalType& /*type*/) {
  return unhandled("TsOptionalType: no Kotlin printer yet");
}

Res Emitter::emit_ts_rest_type(const kuv_ast::TsRestType& /*type*/) {
  return unhandled("TsRestType: no Kotlin printer yet");
}

Res Emitter::emit_ts_union_or_intersection_type(
    const kuv_ast::TsUnionOrIntersectionType& /*type*/) {
  return unhandled("TsUnionOrIntersectionType: no Kotlin printer yet");
}

Res Emitter::emit_ts_union_type(const kuv_ast::TsUnionType& /*type*/) {
  return unhandled("TsUnionType: no Kotlin printer yet");
}

Res Emitter::emit_ts_intersection_type(const kuv_ast::TsIntersectionType& /*type*/) {
  return unhandled("TsIntersectionType: no Kotlin printer yet");
}

Res Emitter::emit_ts_conditional_type(const kuv_ast::TsConditionalType& /*type*/) {
  return unhandled("TsConditionalType: no Kotlin printer yet");
}

Res Emitter::emit_ts_infer_type(const kuv_ast::TsInferType& /*type*/) {
  return unhandled("TsInferType: no Kotlin printer yet");
}

Res Emitter::emit_ts_parenthesized_type(const kuv_ast::TsParenthesizedType& /*type*/) {
  return unhandled("TsParenthesizedType: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_operator(const kuv_ast::TsTypeOperator& /*type*/) {
  return unhandled("TsTypeOperator: no Kotlin printer yet");
}

Res Emitter::emit_ts_indexed_access_type(const kuv_ast::TsIndexedAccessType& /*type*/) {
  return unhandled("TsIndexedAccessType: no Kotlin printer yet");
}

Res Emitter::emit_ts_mapped_type(const kuv_ast::TsMappedType& /*type*/) {
  return unhandled("TsMappedType: no Kotlin printer yet");
}

Res Emitter::emit_ts_lit_type(const kuv_ast::TsLitType& /*type*/) {
  return unhandled("TsLitType: no Kotlin printer yet");
}

Res Emitter::emit_ts_tpl_lit_type(const kuv_ast::TsTplLitType& /*type*/) {
  return unhandled("TsTplLitType: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_predicate(const kuv_ast::TsTypePredicate& /*type*/) {
  return unhandled("TsTypePredicate: no Kotlin printer yet");
}

Res Emitter::emit_ts_import_type(const kuv_ast::TsImportType& /*type*/) {
  return unhandled("TsImportType: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_element(const kuv_ast::TsTypeElement& /*elem*/) {
  return unhandled("TsTypeElement: no Kotlin printer yet");
}

Res Emitter::emit_ts_call_signature_decl(const kuv_ast::TsCallSignatureDecl& /*sig*/) {
  return unhandled("TsCallSignatureDecl: no Kotlin printer yet");
}

Res Emitter::emit_ts_construct_signature_decl(const kuv_ast::TsConstructSignatureDecl& /*sig*/) {
  return unhandled("TsConstructSignatureDecl: no Kotlin printer yet");
}

Res Emitter::emit_ts_property_signature(const kuv_ast::TsPropertySignature& /*sig*/) {
  return unhandled("TsPropertySignature: no Kotlin printer yet");
}

Res Emitter::emit_ts_getter_signature(const kuv_ast::TsGetterSignature& /*sig*/) {
  return unhandled("TsGetterSignature: no Kotlin printer yet");
}

Res Emitter::emit_ts_setter_signature(const kuv_ast::TsSetterSignature& /*sig*/) {
  return unhandled("TsSetterSignature: no Kotlin printer yet");
}

Res Emitter::emit_ts_method_signature(const kuv_ast::TsMethodSignature& /*sig*/) {
  return unhandled("TsMethodSignature: no Kotlin printer yet");
}

Res Emitter::emit_ts_index_signature(const kuv_ast::TsIndexSignature& /*sig*/) {
  return unhandled("TsIndexSignature: no Kotlin printer yet");
}

Res Emitter::emit_ts_interface_decl(const kuv_ast::TsInterfaceDecl& /*decl*/) {
  return unhandled("TsInterfaceDecl: no Kotlin printer yet");
}

Res Emitter::emit_ts_interface_body(const kuv_ast::TsInterfaceBody& /*body*/) {
  return unhandled("TsInterfaceBody: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_param_decl(const kuv_ast::TsTypeParamDecl& /*decl*/) {
  return unhandled("TsTypeParamDecl: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_param(const kuv_ast::TsTypeParam& /*param*/) {
  return unhandled("TsTypeParam: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_param_instantiation(const kuv_ast::TsTypeParamInstantiation& /*inst*/) {
  return unhandled("TsTypeParamInstantiation: no Kotlin printer yet");
}

Res Emitter::emit_ts_expr_with_type_args(const kuv_ast::TsExprWithTypeArgs& /*expr*/) {
  return unhandled("TsExprWithTypeArgs: no Kotlin printer yet");
}

Res Emitter::emit_ts_entity_name(const kuv_ast::TsEntityName& /*name*/) {
  return unhandled("TsEntityName: no Kotlin printer yet");
}

Res Emitter::emit_ts_qualified_name(const kuv_ast::TsQualifiedName& /*name*/) {
  return unhandled("TsQualifiedName: no Kotlin printer yet");
}

Res Emitter::emit_ts_this_type_or_ident(const kuv_ast::TsThisTypeOrIdent& /*node*/) {
  return unhandled("TsThisTypeOrIdent: no Kotlin printer yet");
}

Res Emitter::emit_ts_module_ref(const kuv_ast::TsModuleRef& /*ref*/) {
  return unhandled("TsModuleRef: no Kotlin printer yet");
}

Res Emitter::emit_ts_external_module_ref(const kuv_ast::TsExternalModuleRef& /*ref*/) {
  return unhandled("TsExternalModuleRef: no Kotlin printer yet");
}

Res Emitter::emit_ts_ns_body(const kuv_ast::TsNamespaceBody& /*body*/) {
  return unhandled("TsNamespaceBody: no Kotlin printer yet");
}

Res Emitter::emit_ts_module_block(const kuv_ast::TsModuleBlock& /*block*/) {
  return unhandled("TsModuleBlock: no Kotlin printer yet");
}

Res Emitter::emit_ts_ns_decl(const kuv_ast::TsNamespaceDecl& /*decl*/) {
  return unhandled("TsNamespaceDecl: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
