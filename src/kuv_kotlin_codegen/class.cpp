#include "kuv_kotlin_codegen/emitter.hpp"

// Classes and members.
namespace kuv_kotlin_codegen {

Res Emitter::emit_class_decl_inner(const kuv_ast::ClassDecl& /*decl*/, bool /*skip_decorators*/) {
  return unhandled("ClassDecl: no Kotlin printer yet");
}

Res Emitter::emit_class_expr(const kuv_ast::ClassExpr& /*expr*/) {
  return unhandled("ClassExpr: no Kotlin printer yet");
}

Res Emitter::emit_class_trailing(const kuv_ast::Class& /*cls*/) {
  return unhandled("Class: no Kotlin printer yet");
}

Res Emitter::emit_class_member(const kuv_ast::ClassMember& /*member*/) {
  return unhandled("ClassMember: no Kotlin printer yet");
}

Res Emitter::emit_constructor(const kuv_ast::Constructor& /*ctor*/) {
  return unhandled("Constructor: no Kotlin printer yet");
}

Res Emitter::emit_class_method(const kuv_ast::ClassMethod& /*method*/) {
  return unhandled("ClassMethod: no Kotlin printer yet");
}

Res Emitter::emit_private_method(const kuv_ast::PrivateMethod& /*method*/) {
  return unhandled("PrivateMethod: no Kotlin printer yet");
}

Res Emitter::emit_class_prop(const kuv_ast::ClassProp& /*prop*/) {
  return unhandled("ClassProp: no Kotlin printer yet");
}

Res Emitter::emit_private_prop(const kuv_ast::PrivateProp& /*prop*/) {
  return unhandled("PrivateProp: no Kotlin printer yet");
}

Res Emitter::emit_static_block(const kuv_ast::StaticBlock& /*block*/) {
  return unhandled("StaticBlock: no Kotlin printer yet");
}

Res Emitter::emit_param_or_ts_param_prop(const kuv_ast::ParamOrTsParamProp& /*param*/) {
  return unhandled("ParamOrTsParamProp: no Kotlin printer yet");
}

Res Emitter::emit_ts_param_prop(const kuv_ast::TsParamProp& /*param*/) {
  return unhandled("TsParamProp: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
