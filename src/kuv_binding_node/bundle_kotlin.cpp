// `bundleKotlin(options, signal)`: compiles the entry the options name, with
// what it imports, into one Kotlin file (and its source map, when asked), on
// the Android instance.
#include "kuv_binding_node/bundle_task.hpp"
#include "kuv_binding_node/registry.hpp"

namespace kuv_binding_node {
namespace {

napi_value bundle_kotlin(napi_env env, napi_callback_info info) {
  return queue_compile(env, info, "bundleKotlin", "APP-ANDROID",
                       compute_bundle<kuv_node_bundler::bundle_kotlin>);
}

KUV_EXPORT_TASK_CLASS("BundleKotlinTask");
KUV_EXPORT_FUNCTION("bundleKotlin", bundle_kotlin);

}  // namespace
}  // namespace kuv_binding_node
