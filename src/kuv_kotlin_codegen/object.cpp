#include "kuv_kotlin_codegen/emitter.hpp"

// Object literals and property names.
namespace kuv_kotlin_codegen {

Res Emitter::emit_object_lit(const kuv_ast::ObjectLit& /*obj*/) {
  return unhandled("ObjectLit: no Kotlin printer yet");
}

Res Emitter::emit_prop_or_spread(const kuv_ast::PropOrSpread& /*prop*/) {
  return unhandled("PropOrSpread: no Kotlin printer yet");
}

Res Emitter::emit_prop(const kuv_ast::Prop& /*prop*/) {
  return unhandled("Prop: no Kotlin printer yet");
}

Res Emitter::emit_shorthand_prop(const kuv_ast::Ident& /*prop*/) {
  return unhandled("Ident: no Kotlin printer yet");
}

Res Emitter::emit_key_value_prop(const kuv_ast::KeyValueProp& /*prop*/) {
  return unhandled("KeyValueProp: no Kotlin printer yet");
}

Res Emitter::emit_assign_prop(const kuv_ast::AssignProp& /*prop*/) {
  return unhandled("AssignProp: no Kotlin printer yet");
}

Res Emitter::emit_getter_prop(const kuv_ast::GetterProp& /*prop*/) {
  return unhandled("GetterProp: no Kotlin printer yet");
}

Res Emitter::emit_setter_prop(const kuv_ast::SetterProp& /*prop*/) {
  return unhandled("SetterProp: no Kotlin printer yet");
}

Res Emitter::emit_method_prop(const kuv_ast::MethodProp& /*prop*/) {
  return unhandled("MethodProp: no Kotlin printer yet");
}

Res Emitter::emit_prop_name(const kuv_ast::PropName& /*name*/) {
  return unhandled("PropName: no Kotlin printer yet");
}

Res Emitter::emit_computed_prop_name(const kuv_ast::ComputedPropName& /*name*/) {
  return unhandled("ComputedPropName: no Kotlin printer yet");
}

Res Emitter::emit_spread_element(const kuv_ast::SpreadElement& /*spread*/) {
  return unhandled("SpreadElement: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
