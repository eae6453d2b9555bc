// `parse(src, options, signal)`: parses the host's text as a module and
// resolves with the tree's JSON form, or rejects with the rendered
// diagnostics.
#include <algorithm>

#include "kuv/options.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_ast/json_writer.hpp"
#include "kuv_binding_node/compilers.hpp"
#include "kuv_binding_node/registry.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_common/env.hpp"

namespace kuv_binding_node {
namespace {

// Writes the tree's JSON into memory of its own, which the host's string
// then takes over as it is. The buffer is sized from the last result's size
// per source byte on this thread, so that it is rarely moved while written.
TaskOutcome write_json(const kuv_ast::Module& module, size_t source_bytes) {
  thread_local double bytes_per_source_byte = 16;
  const size_t expected =
      static_cast<size_t>(static_cast<double>(source_bytes) * bytes_per_source_byte * 1.125) + 256;
  std::string json;
  json.reserve(expected);
  const kuv_ast::JsonTextInfo info = kuv_ast::serialize_module(module, json);
  if (source_bytes >= 1024) {
    bytes_per_source_byte =
        std::clamp(static_cast<double>(json.size()) / static_cast<double>(source_bytes), 1.0, 64.0);
  }
  return TaskOutcome::success(std::move(json),
                              info.ascii ? TaskOutcome::Ascii::Yes : TaskOutcome::Ascii::No);
}

TaskOutcome compute_parse(kuv::Compiler& compiler, const std::string& src,
                          const std::string& options_text) {
  auto options = kuv::read_parse_options(options_text);
  if (!options) return TaskOutcome::failure(Status::InvalidArg, options.error().message);
  if (options->no_color) kuv_common::env::set("NO_COLOR", "1");

  auto name = options->filename ? kuv_common::FileName::real(*options->filename)
                                : kuv_common::FileName::anon();
  // The file and its comments are released when this request ends.
  kuv::RequestFiles files(compiler);
  auto file = files.add_file(std::move(name), kuv_common::SharedStr(src));
  if (!file) return TaskOutcome::failure(Status::GenericFailure, file.error().render());

  kuv_common::CommentStore* comments = options->comments ? &compiler.comments() : nullptr;
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  flags.allow_import_without_specifiers = options->allow_import_without_specifiers;
  auto module =
      kuv::util::run_with_diagnostics(compiler.source_registry(), kuv::util::HandlerOpts{},
                                      [&](kuv_common::DiagnosticHandler& handler) {
                                        return compiler.parse(**file, handler, comments, flags);
                                      });
  if (!module) return TaskOutcome::failure(Status::GenericFailure, module.error().render());
  return write_json(*module, src.size());
}

napi_value parse(napi_env env, napi_callback_info info) {
  size_t argc = 3;
  napi_value argv[3] = {nullptr, nullptr, nullptr};
  napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  auto src = arg_string(env, argv[0], "src");
  if (!src) return nullptr;
  auto options = arg_buffer(env, argv[1], "options");
  if (!options) return nullptr;
  auto signal = arg_signal(env, argv[2]);
  if (!signal) return nullptr;
  auto compiler = get_compiler("");
  return queue_task(
      env, "parse",
      [compiler, src = std::move(*src), text = kuv::decode_utf8_lossy(*options)] {
        return compute_parse(*compiler, src, text);
      },
      *signal);
}

KUV_EXPORT_TASK_CLASS("ParseTask");
KUV_EXPORT_FUNCTION("parse", parse);

}  // namespace
}  // namespace kuv_binding_node
