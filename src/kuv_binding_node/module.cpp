// The module's registration entry: the host calls it once per load.
#include "kuv_binding_node/registry.hpp"

NAPI_MODULE_INIT() {
  if (kuv_binding_node::create_exports(env, exports) != napi_ok) {
    return nullptr;
  }
  return exports;
}
