// The single-file compile requests (`toKotlin`, `toSwift`): each compiles the
// file its options name into one output file (and its source map, when
// asked) and resolves with the result record as JSON, or rejects with the
// rendered diagnostics or error chain. They differ only in the compiler
// instance, the options record and the compile operation.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_binding_node/task.hpp"
#include "kuv_common/env.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_binding_node {

template <class Options>
using ReadOptions = std::expected<Options, kuv::OptionsError> (*)(std::string_view);

template <class Options>
using CompileFile = kuv::Result<kuv::KuvResult> (kuv::Compiler::*)(
    const kuv_common::SourceFileEntry&, decltype(Options::input), decltype(Options::output),
    kuv_common::DiagnosticHandler&, kuv_common::CommentStore*, kuv::ReplaceGate);

// A compile request's work on a worker thread.
template <class Options>
TaskOutcome compute_compile(kuv::Compiler& compiler, const std::string& options_text,
                            ReadOptions<Options> read, CompileFile<Options> compile) {
  // Names this request interns (its options' among them) may be released
  // once it has ended.
  kuv_common::InternScope interning;
  auto options = read(options_text);
  if (!options) return TaskOutcome::failure(Status::InvalidArg, options.error().message);
  if (options->output.no_color) kuv_common::env::set("NO_COLOR", "1");

  // The file is read through the instance's loader, so it arrives
  // preprocessed for the instance's platform; it and its comments are
  // released when this request ends.
  kuv::RequestFiles files(compiler);
  auto file = files.load_file(options->input.filename);
  if (!file) return TaskOutcome::failure(Status::GenericFailure, file.error().render());

  kuv_common::CommentStore* comments = options->input.comments ? &compiler.comments() : nullptr;
  auto result = kuv::util::run_with_diagnostics(
      compiler.source_registry(), kuv::util::HandlerOpts{},
      [&](kuv_common::DiagnosticHandler& handler) {
        // The outputs replace their destinations only if the request is
        // still wanted then, and once they start to, an abort comes too late.
        return (compiler.*compile)(**file, std::move(options->input), std::move(options->output),
                                   handler, comments, &commit_outcome);
      });
  if (!result) return TaskOutcome::failure(Status::GenericFailure, result.error().render());
  return TaskOutcome::success(result->to_json());
}

using ComputeCompile = TaskOutcome (*)(kuv::Compiler& compiler, const std::string& options_text);

// A compile request's call entry: `(options: Buffer, signal?)` on the
// compiler instance of `platform`; queues `compute` and returns its promise.
napi_value queue_compile(napi_env env, napi_callback_info info, const char* name,
                         const char* platform, ComputeCompile compute);

}  // namespace kuv_binding_node
