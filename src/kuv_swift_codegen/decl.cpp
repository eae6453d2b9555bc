#include "kuv_swift_codegen/emitter.hpp"

// Declarations: what an enum member's value prints in Swift; the rest of
// functions and enums, and variables, aliases and module declarations, print
// in the shared printer.
namespace kuv_swift_codegen {

// A member's value after " = ".
Res Emitter::emit_enum_member_value(const kuv_ast::Expr& init) {
  KUV_CODEGEN_TRY(formatting_space());
  KUV_CODEGEN_TRY(punct("="));
  KUV_CODEGEN_TRY(formatting_space());
  return emit_expr(init);
}

}  // namespace kuv_swift_codegen
