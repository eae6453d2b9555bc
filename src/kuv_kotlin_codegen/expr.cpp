#include "kuv_kotlin_codegen/emitter.hpp"

// Expressions.
namespace kuv_kotlin_codegen {

Res Emitter::emit_expr(const kuv_ast::Expr& /*expr*/) {
  return unhandled("Expr: no Kotlin printer yet");
}

Res Emitter::emit_this_expr(const kuv_ast::ThisExpr& /*expr*/) {
  return unhandled("ThisExpr: no Kotlin printer yet");
}

Res Emitter::emit_array_lit(const kuv_ast::ArrayLit& /*expr*/) {
  return unhandled("ArrayLit: no Kotlin printer yet");
}

Res Emitter::emit_unary_expr(const kuv_ast::UnaryExpr& /*expr*/) {
  return unhandled("UnaryExpr: no Kotlin printer yet");
}

Res Emitter::emit_update_expr(const kuv_ast::UpdateExpr& /*expr*/) {
  return unhandled("UpdateExpr: no Kotlin printer yet");
}

Res Emitter::emit_bin_expr(const kuv_ast::BinExpr& /*expr*/) {
  return unhandled("BinExpr: no Kotlin printer yet");
}

Res Emitter::emit_bin_expr_trailing(const kuv_ast::BinExpr& /*expr*/) {
  return unhandled("BinExpr: no Kotlin printer yet");
}

Res Emitter::emit_assign_expr(const kuv_ast::AssignExpr& /*expr*/) {
  return unhandled("AssignExpr: no Kotlin printer yet");
}

Res Emitter::emit_member_expr(const kuv_ast::MemberExpr& /*expr*/) {
  return unhandled("MemberExpr: no Kotlin printer yet");
}

Res Emitter::emit_member_prop(const kuv_ast::MemberProp& /*prop*/) {
  return unhandled("MemberProp: no Kotlin printer yet");
}

Res Emitter::emit_super_prop_expr(const kuv_ast::SuperPropExpr& /*expr*/) {
  return unhandled("SuperPropExpr: no Kotlin printer yet");
}

Res Emitter::emit_cond_expr(const kuv_ast::CondExpr& /*expr*/) {
  return unhandled("CondExpr: no Kotlin printer yet");
}

Res Emitter::emit_call_expr(const kuv_ast::CallExpr& /*expr*/) {
  return unhandled("CallExpr: no Kotlin printer yet");
}

Res Emitter::emit_callee(const kuv_ast::Callee& /*callee*/) {
  return unhandled("Callee: no Kotlin printer yet");
}

Res Emitter::emit_new(const kuv_ast::NewExpr& /*expr*/, bool /*standalone*/) {
  return unhandled("NewExpr: no Kotlin printer yet");
}

Res Emitter::emit_seq_expr(const kuv_ast::SeqExpr& /*expr*/) {
  return unhandled("SeqExpr: no Kotlin printer yet");
}

Res Emitter::emit_tpl(const kuv_ast::Tpl& /*tpl*/) {
  return unhandled("Tpl: no Kotlin printer yet");
}

Res Emitter::emit_quasi(const kuv_ast::TplElement& /*quasi*/) {
  return unhandled("TplElement: no Kotlin printer yet");
}

Res Emitter::emit_tagged_tpl(const kuv_ast::TaggedTpl& /*expr*/) {
  return unhandled("TaggedTpl: no Kotlin printer yet");
}

Res Emitter::emit_template_for_tagged_template(const kuv_ast::Tpl& /*tpl*/) {
  return unhandled("Tpl: no Kotlin printer yet");
}

Res Emitter::emit_arrow_expr(const kuv_ast::ArrowExpr& /*expr*/) {
  return unhandled("ArrowExpr: no Kotlin printer yet");
}

Res Emitter::emit_yield_expr(const kuv_ast::YieldExpr& /*expr*/) {
  return unhandled("YieldExpr: no Kotlin printer yet");
}

Res Emitter::emit_meta_prop_expr(const kuv_ast::MetaPropExpr& /*expr*/) {
  return unhandled("MetaPropExpr: no Kotlin printer yet");
}

Res Emitter::emit_await_expr(const kuv_ast::AwaitExpr& /*expr*/) {
  return unhandled("AwaitExpr: no Kotlin printer yet");
}

Res Emitter::emit_paren_expr(const kuv_ast::ParenExpr& /*expr*/) {
  return unhandled("ParenExpr: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_assertion(const kuv_ast::TsTypeAssertion& /*expr*/) {
  return unhandled("TsTypeAssertion: no Kotlin printer yet");
}

Res Emitter::emit_ts_const_assertion(const kuv_ast::TsConstAssertion& /*expr*/) {
  return unhandled("TsConstAssertion: no Kotlin printer yet");
}

Res Emitter::emit_ts_non_null_expr(const kuv_ast::TsNonNullExpr& /*expr*/) {
  return unhandled("TsNonNullExpr: no Kotlin printer yet");
}

Res Emitter::emit_ts_as_expr(const kuv_ast::TsAsExpr& /*expr*/) {
  return unhandled("TsAsExpr: no Kotlin printer yet");
}

Res Emitter::emit_ts_instantiation(const kuv_ast::TsInstantiation& /*expr*/) {
  return unhandled("TsInstantiation: no Kotlin printer yet");
}

Res Emitter::emit_ts_satisfies_expr(const kuv_ast::TsSatisfiesExpr& /*expr*/) {
  return unhandled("TsSatisfiesExpr: no Kotlin printer yet");
}

Res Emitter::emit_opt_chain_expr(const kuv_ast::OptChainExpr& /*expr*/) {
  return unhandled("OptChainExpr: no Kotlin printer yet");
}

Res Emitter::emit_opt_call(const kuv_ast::OptCall& /*call*/) {
  return unhandled("OptCall: no Kotlin printer yet");
}

Res Emitter::emit_invalid(const kuv_ast::Invalid& /*node*/) {
  return unhandled("Invalid: no Kotlin printer yet");
}

Res Emitter::emit_kuv_if_expr(const kuv_ast::IfStmt& /*expr*/, bool /*with_semis*/) {
  return unhandled("IfStmt: no Kotlin printer yet");
}

Res Emitter::emit_expr_or_spread(const kuv_ast::ExprOrSpread& /*arg*/) {
  return unhandled("ExprOrSpread: no Kotlin printer yet");
}

Res Emitter::emit_block_stmt_or_expr(const kuv_ast::BlockStmtOrExpr& /*body*/) {
  return unhandled("BlockStmtOrExpr: no Kotlin printer yet");
}

Res Emitter::emit_pat_or_expr(const kuv_ast::PatOrExpr& /*node*/) {
  return unhandled("PatOrExpr: no Kotlin printer yet");
}

Res Emitter::emit_super(const kuv_ast::Super& /*node*/) {
  return unhandled("Super: no Kotlin printer yet");
}

Res Emitter::emit_import_callee(const kuv_ast::Import& /*node*/) {
  return unhandled("Import: no Kotlin printer yet");
}

Res Emitter::emit_jsx_element(const kuv_ast::JSXElement& /*node*/) {
  return unhandled("JSXElement: no Kotlin printer yet");
}

Res Emitter::emit_jsx_fragment(const kuv_ast::JSXFragment& /*node*/) {
  return unhandled("JSXFragment: no Kotlin printer yet");
}

Res Emitter::emit_jsx_opening_element(const kuv_ast::JSXOpeningElement& /*node*/) {
  return unhandled("JSXOpeningElement: no Kotlin printer yet");
}

Res Emitter::emit_jsx_closing_element(const kuv_ast::JSXClosingElement& /*node*/) {
  return unhandled("JSXClosingElement: no Kotlin printer yet");
}

Res Emitter::emit_jsx_element_name(const kuv_ast::JSXElementName& /*node*/) {
  return unhandled("JSXElementName: no Kotlin printer yet");
}

Res Emitter::emit_jsx_member_expr(const kuv_ast::JSXMemberExpr& /*node*/) {
  return unhandled("JSXMemberExpr: no Kotlin printer yet");
}

Res Emitter::emit_jsx_namespaced_name(const kuv_ast::JSXNamespacedName& /*node*/) {
  return unhandled("JSXNamespacedName: no Kotlin printer yet");
}

Res Emitter::emit_jsx_attr_or_spread(const kuv_ast::JSXAttrOrSpread& /*node*/) {
  return unhandled("JSXAttrOrSpread: no Kotlin printer yet");
}

Res Emitter::emit_jsx_attr(const kuv_ast::JSXAttr& /*node*/) {
  return unhandled("JSXAttr: no Kotlin printer yet");
}

Res Emitter::emit_jsx_attr_value(const kuv_ast::JSXAttrValue& /*node*/) {
  return unhandled("JSXAttrValue: no Kotlin printer yet");
}

Res Emitter::emit_jsx_element_child(const kuv_ast::JSXElementChild& /*node*/) {
  return unhandled("JSXElementChild: no Kotlin printer yet");
}

Res Emitter::emit_jsx_expr_container(const kuv_ast::JSXExprContainer& /*node*/) {
  return unhandled("JSXExprContainer: no Kotlin printer yet");
}

Res Emitter::emit_jsx_empty_expr(const kuv_ast::JSXEmptyExpr& /*node*/) {
  return unhandled("JSXEmptyExpr: no Kotlin printer yet");
}

Res Emitter::emit_jsx_spread_child(const kuv_ast::JSXSpreadChild& /*node*/) {
  return unhandled("JSXSpreadChild: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
