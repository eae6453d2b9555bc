// `toSwift(options, signal)`: compiles the file the options name into one
// Swift file (and its source map, when asked), on the iOS instance.
#include "kuv_binding_node/compile_task.hpp"
#include "kuv_binding_node/registry.hpp"

namespace kuv_binding_node {
namespace {

TaskOutcome compute_swift(kuv::Compiler& compiler, const std::string& options_text) {
  return compute_compile(compiler, options_text, kuv::read_swift_options, &kuv::Compiler::to_swift);
}

std::optional<size_t> swift_source_bytes(const std::string& options_text) {
  return compile_source_bytes(options_text, kuv::read_swift_options);
}

napi_value to_swift(napi_env env, napi_callback_info info) {
  return queue_compile(env, info, "toSwift", "APP-IOS", compute_swift, swift_source_bytes);
}

KUV_EXPORT_TASK_CLASS("SwiftTask");
KUV_EXPORT_FUNCTION("toSwift", to_swift);

}  // namespace
}  // namespace kuv_binding_node
