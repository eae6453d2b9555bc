#include "kuv_kotlin_codegen/emitter.hpp"

// Patterns.
namespace kuv_kotlin_codegen {

Res Emitter::emit_pat(const kuv_ast::Pat& /*pat*/) {
  return unhandled("Pat: no Kotlin printer yet");
}

Res Emitter::emit_binding_ident(const kuv_ast::BindingIdent& /*ident*/) {
  return unhandled("BindingIdent: no Kotlin printer yet");
}

Res Emitter::emit_rest_pat(const kuv_ast::RestPat& /*rest*/) {
  return unhandled("RestPat: no Kotlin printer yet");
}

Res Emitter::emit_array_pat(const kuv_ast::ArrayPat& /*pat*/) {
  return unhandled("ArrayPat: no Kotlin printer yet");
}

Res Emitter::emit_object_pat(const kuv_ast::ObjectPat& /*pat*/) {
  return unhandled("ObjectPat: no Kotlin printer yet");
}

Res Emitter::emit_assign_pat(const kuv_ast::AssignPat& /*pat*/) {
  return unhandled("AssignPat: no Kotlin printer yet");
}

Res Emitter::emit_object_pat_prop(const kuv_ast::ObjectPatProp& /*prop*/) {
  return unhandled("ObjectPatProp: no Kotlin printer yet");
}

Res Emitter::emit_key_value_pat_prop(const kuv_ast::KeyValuePatProp& /*prop*/) {
  return unhandled("KeyValuePatProp: no Kotlin printer yet");
}

Res Emitter::emit_assign_pat_prop(const kuv_ast::AssignPatProp& /*prop*/) {
  return unhandled("AssignPatProp: no Kotlin printer yet");
}

Res Emitter::emit_ts_fn_param(const kuv_ast::TsFnParam& /*param*/) {
  return unhandled("TsFnParam: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
