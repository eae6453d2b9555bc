#include "kuv_kotlin_codegen/emitter.hpp"

// Declarations: what a function and an enum print of their own in Kotlin;
// the rest of their shape, and variables, aliases and module declarations,
// print in the shared printer.
namespace kuv_kotlin_codegen {

Res Emitter::emit_fn_keyword(const kuv_ast::Function& fn) {
  if (fn.is_async) {
    KUV_CODEGEN_TRY(keyword("suspend"));
    KUV_CODEGEN_TRY(space());
  }
  return keyword("fun");
}

// An enum is an enum class implementing the runtime's enum interface of its
// value type.
Res Emitter::emit_enum_head(const kuv_ast::TsEnumDecl& decl) {
  KUV_CODEGEN_TRY(keyword("class"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(emit_ident(decl.id));
  // The first member decides the value type.
  const bool numeric = decl.members.empty() || !decl.members.front().init || [&] {
    const auto* lit = std::get_if<kuv_ast::Lit>(&**decl.members.front().init);
    return lit != nullptr && std::holds_alternative<kuv_ast::Number>(*lit);
  }();
  return punct(numeric ? "(override val value: Int) : KUVEnumInt"
                       : "(override val value: String) : KUVEnumString");
}

// A member's value as its constructor argument.
Res Emitter::emit_enum_member_value(const kuv_ast::Expr& init) {
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_expr(init));
  return punct(")");
}

}  // namespace kuv_kotlin_codegen
