// `toKotlin(options, signal)`: compiles the file the options name into one
// Kotlin file (and its source map, when asked) and resolves with the result
// record as JSON, or rejects with the rendered diagnostics or error chain.
#include "kuv/options.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_binding_node/compilers.hpp"
#include "kuv_binding_node/registry.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_common/env.hpp"

namespace kuv_binding_node {
namespace {

TaskOutcome compute_kotlin(kuv::Compiler& compiler, const std::string& options_text) {
  auto options = kuv::read_kotlin_options(options_text);
  if (!options) return TaskOutcome::failure(Status::InvalidArg, options.error().message);
  if (options->output.no_color) kuv_common::env::set("NO_COLOR", "1");

  // The file is read through the instance's loader, so it arrives
  // preprocessed for Android; it and its comments are released when this
  // request ends.
  kuv::RequestFiles files(compiler);
  auto file = files.load_file(options->input.filename);
  if (!file) return TaskOutcome::failure(Status::GenericFailure, file.error().render());

  kuv_common::CommentStore* comments = options->input.comments ? &compiler.comments() : nullptr;
  auto result = kuv::util::run_with_diagnostics(
      compiler.source_registry(), kuv::util::HandlerOpts{},
      [&](kuv_common::DiagnosticHandler& handler) {
        return compiler.to_kotlin(**file, std::move(options->input), std::move(options->output),
                                  handler, comments);
      });
  if (!result) return TaskOutcome::failure(Status::GenericFailure, result.error().render());
  return TaskOutcome::success(result->to_json());
}

napi_value to_kotlin(napi_env env, napi_callback_info info) {
  size_t argc = 2;
  napi_value argv[2] = {nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  auto options = arg_buffer(env, argv[0], "options");
  if (!options) return nullptr;
  auto signal = arg_signal(env, argv[1]);
  if (!signal) return nullptr;
  auto compiler = get_compiler("APP-ANDROID");
  return queue_task(
      env, "toKotlin",
      [compiler, text = kuv::decode_utf8_lossy(*options)] {
        return compute_kotlin(*compiler, text);
      },
      *signal);
}

KUV_EXPORT_TASK_CLASS("KotlinTask");
KUV_EXPORT_FUNCTION("toKotlin", to_kotlin);

}  // namespace
}  // namespace kuv_binding_node
