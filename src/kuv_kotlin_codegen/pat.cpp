#include "kuv_kotlin_codegen/emitter.hpp"

// Patterns. A binding name carries its Kotlin type after ":", with "?" after
// the type for an optional binding; destructuring keeps its TypeScript form
// (the passes remove it before a module reaches Kotlin).
namespace kuv_kotlin_codegen {

Res Emitter::emit_ts_fn_param(const kuv_ast::TsFnParam& param) {
  return std::visit([&](const auto& p) { return emit_pattern_kind(*this, p); }, param.base());
}

}  // namespace kuv_kotlin_codegen
