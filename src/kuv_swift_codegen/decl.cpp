#include "kuv_swift_codegen/emitter.hpp"

// Declarations: functions, variables, type aliases, enums and module
// declarations here; classes and interfaces go to their own printers.
namespace kuv_swift_codegen {

Res Emitter::emit_fn_decl(const kuv_ast::FnDecl& decl) {
  const kuv_ast::Function& fn = *decl.function;
  KUV_CODEGEN_TRY(emit_leading_comments(fn.span.lo, false));
  KUV_CODEGEN_TRY(writer->commit_pending_semi());
  KUV_CODEGEN_TRY(srcmap(fn.span.lo));
  for (const auto& decorator : fn.decorators) {
    if (!is_ignore_decorator(decorator)) KUV_CODEGEN_TRY(emit_decorator(decorator));
  }
  KUV_CODEGEN_TRY(declare_keyword(*this, decl.declare));
  KUV_CODEGEN_TRY(keyword("func"));
  if (fn.is_generator) {
    KUV_CODEGEN_TRY(punct("*"));
    KUV_CODEGEN_TRY(formatting_space());
  } else {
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
  KUV_CODEGEN_TRY(emit_ident(decl.id));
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
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(punct("="));
  KUV_CODEGEN_TRY(formatting_space());
  return emit_expr(**member.init);
}

}  // namespace kuv_swift_codegen
