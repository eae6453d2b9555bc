// The single-file compile requests (`toKotlin`, `toSwift`): each compiles the
// file its options name into one output file (and its source map, when
// asked) and resolves with the result record as JSON, or rejects with the
// rendered diagnostics or error chain. They differ only in the compiler
// instance, the options record and the compile operation.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "kuv/compiler.hpp"
#include "kuv/request.hpp"
#include "kuv_binding_node/task.hpp"

namespace kuv_binding_node {

// The outcome of a request's work as its promise takes it: options that do
// not read reject with InvalidArg, every other failure with GenericFailure.
inline TaskOutcome task_outcome(kuv::RequestOutcome outcome) {
  if (outcome) return TaskOutcome::success(std::move(*outcome));
  const Status status = outcome.error().kind == kuv::FailureKind::InvalidOptions
                            ? Status::InvalidArg
                            : Status::GenericFailure;
  return TaskOutcome::failure(status, std::move(outcome.error().message));
}

// A compile request's work on a worker thread. The outputs replace their
// destinations only if the request is still wanted then; once they start
// to, they are replaced whatever comes, though an abort still rejects.
template <class Options>
TaskOutcome compute_compile(kuv::Compiler& compiler, const std::string& options_text,
                            kuv::ReadOptions<Options> read, kuv::CompileFile<Options> compile) {
  return task_outcome(
      kuv::compile_request<Options>(compiler, options_text, read, compile, &commit_outcome));
}

using ComputeCompile = TaskOutcome (*)(kuv::Compiler& compiler, const std::string& options_text);

// The size in bytes of the source file a request's options name, read
// before the request is queued to choose where its work runs; none when the
// options do not read or the file cannot be looked at (the request then
// fails quickly wherever it runs).
template <class Options>
std::optional<size_t> compile_source_bytes(const std::string& options_text,
                                           kuv::ReadOptions<Options> read) {
  kuv_common::InternScope interning;
  auto options = read(options_text);
  if (!options) return std::nullopt;
  struct stat st;
  if (::stat(options->input.filename.c_str(), &st) != 0) return std::nullopt;
  return static_cast<size_t>(st.st_size);
}

using SourceBytes = std::optional<size_t> (*)(const std::string& options_text);

// A compile request's call entry: `(options: Buffer, signal?)` on the
// compiler instance of `platform`; queues `compute` and returns its promise.
// With `source_bytes`, a request for a short source may run on the calling
// thread (see compile_task.cpp); without it, always on a worker.
napi_value queue_compile(napi_env env, napi_callback_info info, const char* name,
                         const char* platform, ComputeCompile compute,
                         SourceBytes source_bytes = nullptr);

}  // namespace kuv_binding_node
