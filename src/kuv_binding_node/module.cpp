// The module's registration entry: the host calls it once per load (once per
// worker thread that loads us, too).
#include "kuv_binding_node/registry.hpp"

NAPI_MODULE_INIT() {
  try {
    if (kuv_binding_node::create_exports(env, exports) != napi_ok) {
      return nullptr;
    }
  } catch (...) {
    kuv_binding_node::throw_error(env, "GenericFailure", "failed to create the module's exports");
    return nullptr;
  }
  return exports;
}
