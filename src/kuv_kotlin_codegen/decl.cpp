#include "kuv_kotlin_codegen/emitter.hpp"

// Declarations.
namespace kuv_kotlin_codegen {

Res Emitter::emit_decl(const kuv_ast::Decl& /*decl*/) {
  return unhandled("Decl: no Kotlin printer yet");
}

Res Emitter::emit_fn_decl(const kuv_ast::FnDecl& /*decl*/) {
  return unhandled("FnDecl: no Kotlin printer yet");
}

Res Emitter::emit_var_decl(const kuv_ast::VarDecl& /*decl*/) {
  return unhandled("VarDecl: no Kotlin printer yet");
}

Res Emitter::emit_var_decl_inner(const kuv_ast::VarDecl& /*decl*/) {
  return unhandled("VarDecl: no Kotlin printer yet");
}

Res Emitter::emit_var_declarator(const kuv_ast::VarDeclarator& /*declarator*/) {
  return unhandled("VarDeclarator: no Kotlin printer yet");
}

Res Emitter::emit_ts_type_alias_decl(const kuv_ast::TsTypeAliasDecl& /*decl*/) {
  return unhandled("TsTypeAliasDecl: no Kotlin printer yet");
}

Res Emitter::emit_ts_enum_decl(const kuv_ast::TsEnumDecl& /*decl*/) {
  return unhandled("TsEnumDecl: no Kotlin printer yet");
}

Res Emitter::emit_ts_enum_members(const kuv_ast::TsEnumDecl& /*decl*/) {
  return unhandled("TsEnumDecl: no Kotlin printer yet");
}

Res Emitter::emit_ts_enum_member(const kuv_ast::TsEnumMember& /*member*/) {
  return unhandled("TsEnumMember: no Kotlin printer yet");
}

Res Emitter::emit_ts_module_decl(const kuv_ast::TsModuleDecl& /*decl*/) {
  return unhandled("TsModuleDecl: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
