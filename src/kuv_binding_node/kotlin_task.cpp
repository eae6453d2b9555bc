// `toKotlin(options, signal)`: compiles the file the options name into one
// Kotlin file (and its source map, when asked), on the Android instance.
#include "kuv_binding_node/compile_task.hpp"
#include "kuv_binding_node/registry.hpp"

namespace kuv_binding_node {
namespace {

TaskOutcome compute_kotlin(kuv::Compiler& compiler, const std::string& options_text) {
  return compute_compile(compiler, options_text, kuv::read_kotlin_options,
                         &kuv::Compiler::to_kotlin);
}

std::optional<size_t> kotlin_source_bytes(const std::string& options_text) {
  return compile_source_bytes(options_text, kuv::read_kotlin_options);
}

napi_value to_kotlin(napi_env env, napi_callback_info info) {
  return queue_compile(env, info, "toKotlin", "APP-ANDROID", compute_kotlin, kotlin_source_bytes);
}

KUV_EXPORT_TASK_CLASS("KotlinTask");
KUV_EXPORT_FUNCTION("toKotlin", to_kotlin);

}  // namespace
}  // namespace kuv_binding_node
