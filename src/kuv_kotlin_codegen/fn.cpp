#include "kuv_kotlin_codegen/emitter.hpp"

// Functions, parameters and decorators.
namespace kuv_kotlin_codegen {

Res Emitter::emit_fn_expr(const kuv_ast::FnExpr& /*expr*/) {
  return unhandled("FnExpr: no Kotlin printer yet");
}

Res Emitter::emit_fn_trailing(const kuv_ast::Function& /*fn*/) {
  return unhandled("Function: no Kotlin printer yet");
}

Res Emitter::emit_param(const kuv_ast::Param& /*param*/) {
  return unhandled("Param: no Kotlin printer yet");
}

Res Emitter::emit_decorator(const kuv_ast::Decorator& /*decorator*/) {
  return unhandled("Decorator: no Kotlin printer yet");
}

Res Emitter::emit_private_name(const kuv_ast::PrivateName& /*name*/) {
  return unhandled("PrivateName: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
