#include "kuv_kotlin_codegen/emitter.hpp"

// Identifiers and literals.
namespace kuv_kotlin_codegen {

Res Emitter::emit_ident(const kuv_ast::Ident& /*ident*/) {
  return unhandled("Ident: no Kotlin printer yet");
}

Res Emitter::emit_lit(const kuv_ast::Lit& /*lit*/) {
  return unhandled("Lit: no Kotlin printer yet");
}

Res Emitter::emit_str_lit(const kuv_ast::Str& /*str*/) {
  return unhandled("Str: no Kotlin printer yet");
}

Res Emitter::emit_bool(const kuv_ast::Bool& /*lit*/) {
  return unhandled("Bool: no Kotlin printer yet");
}

Res Emitter::emit_null(const kuv_ast::Null& /*lit*/) {
  return unhandled("Null: no Kotlin printer yet");
}

Res Emitter::emit_number(const kuv_ast::Number& /*num*/) {
  return unhandled("Number: no Kotlin printer yet");
}

Res Emitter::emit_big_int(const kuv_ast::BigInt& /*num*/) {
  return unhandled("BigInt: no Kotlin printer yet");
}

Res Emitter::emit_regex(const kuv_ast::Regex& /*regex*/) {
  return unhandled("Regex: no Kotlin printer yet");
}

Res Emitter::emit_jsx_text(const kuv_ast::JSXText& /*text*/) {
  return unhandled("JSXText: no Kotlin printer yet");
}

}  // namespace kuv_kotlin_codegen
