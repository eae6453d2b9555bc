// `getTargetTriple`: the triple of the build target, fixed when the add-on is
// compiled (KUV_TARGET_TRIPLE comes from the build, derived from the
// compiler's own target).
#include "kuv_binding_node/registry.hpp"

namespace kuv_binding_node {
namespace {

napi_value get_target_triple(napi_env env, napi_callback_info) {
  napi_value result = nullptr;
  if (napi_create_string_utf8(env, KUV_TARGET_TRIPLE, NAPI_AUTO_LENGTH, &result) != napi_ok) {
    throw_error(env, "GenericFailure", "failed to create the target triple string");
    return nullptr;
  }
  return result;
}

KUV_EXPORT_FUNCTION("getTargetTriple", get_target_triple);

}  // namespace
}  // namespace kuv_binding_node
