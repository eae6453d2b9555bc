// A request's work as the host's worker thread runs it, up to the text it
// answers with: what every request that reads JSON options and writes a
// file answers, and the single-file compile requests' work itself.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/output.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_common/env.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv {

enum class FailureKind : uint8_t {
  // The options text does not read as the request's options.
  InvalidOptions,
  // Anything else: loading, compiling, writing, internal failures.
  Failed,
};

struct RequestFailure {
  FailureKind kind;
  std::string message;
};

// The result as JSON text (`{"filename":...,"deps":[...]}`), or why not.
using RequestOutcome = std::expected<std::string, RequestFailure>;

template <class Options>
using ReadOptions = std::expected<Options, OptionsError> (*)(std::string_view);

// `Compiler::to_kotlin` or `Compiler::to_swift`.
template <class Options>
using CompileFile = kuv_common::Result<KuvResult> (Compiler::*)(
    const kuv_common::SourceFileEntry&, decltype(Options::input), decltype(Options::output),
    kuv_common::DiagnosticHandler&, kuv_common::CommentStore*, ReplaceGate);

// A single-file compile request's work: the options read with `read`, the
// file loaded through the compiler's registry (so it arrives preprocessed
// for the instance's platform, and is released when the request ends), then
// `compile` under a diagnostics capture, its outputs replacing their
// destinations once `may_replace` allows.
template <class Options>
RequestOutcome compile_request(Compiler& compiler, std::string_view options_text,
                               ReadOptions<Options> read, CompileFile<Options> compile,
                               ReplaceGate may_replace) {
  // Names this request interns (its options' among them) may be released
  // once it has ended.
  kuv_common::InternScope interning;
  auto options = read(options_text);
  if (!options) {
    return std::unexpected(RequestFailure{FailureKind::InvalidOptions, options.error().message});
  }
  if (options->output.no_color) kuv_common::env::set("NO_COLOR", "1");

  RequestFiles files(compiler);
  auto file = files.load_file(options->input.filename);
  if (!file) return std::unexpected(RequestFailure{FailureKind::Failed, file.error().render()});

  kuv_common::CommentStore* comments = options->input.comments ? &compiler.comments() : nullptr;
  auto result = util::run_with_diagnostics(
      compiler.source_registry(), util::HandlerOpts{}, [&](kuv_common::DiagnosticHandler& handler) {
        return (compiler.*compile)(**file, std::move(options->input), std::move(options->output),
                                   handler, comments, may_replace);
      });
  if (!result) return std::unexpected(RequestFailure{FailureKind::Failed, result.error().render()});
  return result->to_json();
}

}  // namespace kuv
