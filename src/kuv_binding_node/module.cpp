// The module's registration entry: the host calls it once per load (once per
// worker thread that loads us, too).
#include "kuv_binding_node/registry.hpp"
#include "kuv_common/env.hpp"
#include <mutex>

#include "kuv_common/failure.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_common/source_registry.hpp"

namespace kuv_binding_node {

// Runs once per load, after the exports exist: KUV_DEBUG=1 switches the
// report of internal failures to "Panic: ..." with a backtrace on stdout.
void init() {
  auto debug = kuv_common::env::get("KUV_DEBUG");
  if (debug && kuv_common::is_valid_utf8(*debug) && *debug == "1")
    kuv_common::install_debug_failure_hook();
  // The pool's size is read once, when the first thread loads us: no work
  // can be running then.
  static std::once_flag pool_sized;
  std::call_once(pool_sized, [] { kuv_common::parallel::configure_from_env(); });
}

}  // namespace kuv_binding_node

NAPI_MODULE_INIT() {
  try {
    if (kuv_binding_node::create_exports(env, exports) != napi_ok) {
      return nullptr;
    }
  } catch (...) {
    kuv_binding_node::throw_error(env, "GenericFailure", "failed to create the module's exports");
    return nullptr;
  }
  kuv_binding_node::init();
  return exports;
}
