// `parse(src, options, signal)`: parses the host's text as a module and
// resolves with the tree's JSON form, or rejects with the rendered
// diagnostics.
#include <algorithm>

#include "kuv/options.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_binding_node/compilers.hpp"
#include "kuv_binding_node/registry.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_common/env.hpp"

namespace kuv_binding_node {
namespace {

// What the work thread keeps between requests for writing results: its
// buffer, so that its pages are not touched for the first time by every
// request, and how large the last result was for its source, so that the
// buffer is sized right the first time.
struct ResultScratch {
  std::string buffer;
  double bytes_per_source_byte = 16;
};

// Results up to this size are written into the kept buffer and copied out
// (the host gets memory of its own: the buffer is written again by the next
// request while the host may still hold the string). A larger result is
// written into memory of its own and handed over as it is, rather than kept
// or copied.
constexpr size_t kKeptResultBytes = size_t{8} << 20;

std::string write_json(const kuv_ast::Module& module, size_t source_bytes) {
  thread_local ResultScratch scratch;
  size_t expected = static_cast<size_t>(static_cast<double>(source_bytes) *
                                        scratch.bytes_per_source_byte * 1.125) +
                    256;
  std::string json;
  if (expected <= kKeptResultBytes) {
    scratch.buffer.clear();
    scratch.buffer.reserve(expected);
    kuv_ast::serialize(module, scratch.buffer);
    json.assign(scratch.buffer);
    // One result far above the usual ones does not stay resident.
    if (scratch.buffer.capacity() > kKeptResultBytes) std::string().swap(scratch.buffer);
  } else {
    json.reserve(expected);
    kuv_ast::serialize(module, json);
  }
  if (source_bytes >= 1024) {
    scratch.bytes_per_source_byte =
        std::clamp(static_cast<double>(json.size()) / static_cast<double>(source_bytes), 1.0, 64.0);
  }
  return json;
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
  return TaskOutcome::success(write_json(*module, src.size()));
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
