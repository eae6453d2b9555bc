#include "kuv_kotlin_codegen/emitter.hpp"

// Declarations: functions, variables, type aliases, enums and module
// declarations here; classes and interfaces go to their own printers.
namespace kuv_kotlin_codegen {

Res Emitter::emit_fn_decl(const kuv_ast::FnDecl& decl) {
  const kuv_ast::Function& fn = *decl.function;
  KUV_CODEGEN_TRY(emit_leading_comments(fn.span.lo, false));
  KUV_CODEGEN_TRY(writer->commit_pending_semi());
  KUV_CODEGEN_TRY(srcmap(fn.span.lo));
  for (const auto& decorator : fn.decorators) {
    if (!is_ignore_decorator(decorator)) KUV_CODEGEN_TRY(emit_decorator(decorator));
  }
  KUV_CODEGEN_TRY(declare_keyword(*this, decl.declare));
  if (fn.is_async) {
    KUV_CODEGEN_TRY(keyword("suspend"));
    KUV_CODEGEN_TRY(space());
  }
  KUV_CODEGEN_TRY(keyword("fun"));
  if (fn.is_generator) {
    KUV_CODEGEN_TRY(punct("*"));
    KUV_CODEGEN_TRY(formatting_space());
  } else {
    KUV_CODEGEN_TRY(space());
  }
  // Kotlin puts type parameters before the name.
  if (fn.type_params) {
    KUV_CODEGEN_TRY(emit_ts_type_param_decl(**fn.type_params));
    KUV_CODEGEN_TRY(space());
  }
  KUV_CODEGEN_TRY(emit_ident(decl.ident));
  return emit_fn_trailing(fn);
}

Res Emitter::emit_ts_enum_decl(const kuv_ast::TsEnumDecl& decl) {
  KUV_CODEGEN_TRY(emit_leading_comments(decl.span.lo, false));
  KUV_CODEGEN_TRY(declare_keyword(*this, decl.declare));
  if (decl.is_const) {
    KUV_CODEGEN_TRY(keyword("const"));
    KUV_CODEGEN_TRY(space());
  }
  KUV_CODEGEN_TRY(keyword("enum"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(keyword("class"));
  KUV_CODEGEN_TRY(space());
  KUV_CODEGEN_TRY(emit_ident(decl.id));
  // The first member decides the value type.
  const bool numeric = decl.members.empty() || !decl.members.front().init || [&] {
    const auto* lit = std::get_if<kuv_ast::Lit>(&**decl.members.front().init);
    return lit != nullptr && std::holds_alternative<kuv_ast::Number>(*lit);
  }();
  KUV_CODEGEN_TRY(punct(numeric ? "(override val value: Int) : KUVEnumInt"
                                : "(override val value: String) : KUVEnumString"));
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(punct("{"));
  KUV_CODEGEN_TRY(emit_ts_enum_members(decl));
  return punct("}");
}

Res Emitter::emit_ts_enum_member(const kuv_ast::TsEnumMember& member) {
  KUV_CODEGEN_TRY(emit_leading_comments(member.span.lo, false));
  if (const auto* ident = std::get_if<kuv_ast::Ident>(&member.id)) {
    KUV_CODEGEN_TRY(emit_ident(*ident));
  } else {
    KUV_CODEGEN_TRY(emit_str_lit(std::get<kuv_ast::Str>(member.id)));
  }
  if (!member.init) return {};
  KUV_CODEGEN_TRY(punct("("));
  KUV_CODEGEN_TRY(emit_expr(**member.init));
  return punct(")");
}

}  // namespace kuv_kotlin_codegen
