#include "kuv_binding_node/compile_task.hpp"

#include "kuv_binding_node/compilers.hpp"

namespace kuv_binding_node {
namespace {

// Sources up to this many bytes compile on the calling thread when it has
// nothing else in flight (TaskPlace::CallerWhenIdle). A caller awaiting one
// request after another otherwise pays a worker's wake-up and the outcome's
// way back for each: on a busy machine that hand-off took milliseconds,
// many times a short file's whole compile (read, parse, passes, print, map
// and write). A file at the bound (58 KB of the benchmark corpus) compiles
// with its map in about 4 ms at best, which is how long it holds the host's
// loop; larger files go to a worker. Files up to the bound hold nine tenths
// of the corpus's bytes.
constexpr size_t kCallerSourceBytes = size_t{64} << 10;
// Sources up to this many bytes compile on the calling thread even while
// other requests are in flight, once this thread's requests take every
// worker of the add-on's pool (TaskPlace::Caller): handing such a file to a
// worker costs the calling thread about as much as compiling it.
constexpr size_t kAnyTimeSourceBytes = size_t{4} << 10;

}  // namespace

napi_value queue_compile(napi_env env, napi_callback_info info, const char* name,
                         const char* platform, ComputeCompile compute, SourceBytes source_bytes) {
  size_t argc = 2;
  napi_value argv[2] = {nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  auto options = arg_buffer(env, argv[0], "options");
  if (!options) return nullptr;
  auto signal = arg_signal(env, argv[1]);
  if (!signal) return nullptr;
  auto compiler = get_compiler(platform);
  std::string text = kuv::decode_utf8_lossy(*options);
  TaskPlace place = TaskPlace::Worker;
  // Only a caller that could run the work here pays for the look at its
  // source's size.
  if (source_bytes && caller_runs_tiny_work(*signal)) {
    // A request whose options or file cannot be read fails at once: as
    // short as the shortest source.
    const size_t bytes = source_bytes(text).value_or(0);
    if (bytes <= kCallerSourceBytes && caller_runs_short_work(*signal)) {
      place = TaskPlace::CallerWhenIdle;
    } else if (bytes <= kAnyTimeSourceBytes) {
      place = TaskPlace::Caller;
    }
  }
  return queue_task(
      env, name, [compiler, compute, text = std::move(text)] { return compute(*compiler, text); },
      *signal, place);
}

}  // namespace kuv_binding_node
