// `bundleSwift(options, signal)`: compiles the entry the options name, with
// what it imports, into one Swift file (and its source map, when asked), on
// the iOS instance.

#include "kuv_binding_node/bundle_task.hpp"
#include "kuv_binding_node/registry.hpp"

namespace kuv_binding_node {
namespace {

napi_value bundle_swift(napi_env env, napi_callback_info info) {
  return queue_compile(env, info, "bundleSwift", "APP-IOS",
                       compute_bundle<kuv_node_bundler::bundle_swift>);
}

KUV_EXPORT_TASK_CLASS("BundleSwiftTask");
KUV_EXPORT_FUNCTION("bundleSwift", bundle_swift);

}  // namespace
}  // namespace kuv_binding_node
