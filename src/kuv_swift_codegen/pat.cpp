#include "kuv_swift_codegen/emitter.hpp"

// Patterns. A binding name carries its Swift type after ":", with "?" after
// the type for an optional binding; destructuring keeps its TypeScript form,
// object keys in double quotes. Setter parameters (`bare_params`) carry no
// type at all.
namespace kuv_swift_codegen {

Res Emitter::emit_binding_type_gap() {
  if (!escaping_param) return formatting_space();
  KUV_CODEGEN_TRY(punct("@escaping"));
  KUV_CODEGEN_TRY(space());
  escaping_param = false;
  return {};
}

Res Emitter::emit_ts_fn_param(const kuv_ast::TsFnParam& param) {
  KUV_CODEGEN_TRY(punct("_ "));
  return std::visit([&](const auto& p) { return emit_pattern_kind(*this, p); }, param.base());
}

}  // namespace kuv_swift_codegen
