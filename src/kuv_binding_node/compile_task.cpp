#include "kuv_binding_node/compile_task.hpp"

#include "kuv_binding_node/compilers.hpp"

namespace kuv_binding_node {

napi_value queue_compile(napi_env env, napi_callback_info info, const char* name,
                         const char* platform, ComputeCompile compute) {
  size_t argc = 2;
  napi_value argv[2] = {nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  auto options = arg_buffer(env, argv[0], "options");
  if (!options) return nullptr;
  auto signal = arg_signal(env, argv[1]);
  if (!signal) return nullptr;
  auto compiler = get_compiler(platform);
  return queue_task(
      env, name,
      [compiler, compute, text = kuv::decode_utf8_lossy(*options)] {
        return compute(*compiler, text);
      },
      *signal);
}

}  // namespace kuv_binding_node
