// The input of the printer benchmarks: a multi-megabyte generated dialect
// module (declarations, functions, classes, loops, branches, templates,
// object literals, comments) and its parse, timed for the ratio of one print
// to one parse that every printer benchmark reports.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "dialect_input.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv_bench {

struct Input {
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  kuv_common::SourceFile file;
  size_t bytes = 0;
};

inline Input load(size_t mib) {
  Input in;
  const std::string text = make_dialect_input(mib << 20);
  in.bytes = text.size();
  in.file = *in.registry->add_file(kuv_common::FileName::anon(), text);
  return in;
}

inline std::optional<kuv_ast::Module> parse(const Input& in, kuv_common::CommentStore* comments) {
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(*in.file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), comments, errors);
  if (!module || !errors.empty()) return std::nullopt;
  return std::move(*module);
}

// Prints the module into `out` with the given comment store.
using PrintFn = std::function<kuv_common::Result<void>(
    const Input&, const kuv_ast::Module&, std::shared_ptr<kuv_common::CommentStore>, std::string&)>;

// Times `print` on a `state.range(0)` MiB input; reports MB/s of source and
// `print_vs_parse`, the time of one print divided by the time of one parse
// of the same input (below 1 means printing is the cheaper step).
inline void run_print_benchmark(benchmark::State& state, const PrintFn& print) {
  const Input in = load(static_cast<size_t>(state.range(0)));
  // Comments are taken out while printing, so every print gets a fresh
  // store from its own parse; the parses are timed for the ratio.
  double parse_seconds = 0;
  double print_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto comments = std::make_shared<kuv_common::CommentStore>();
    const auto t0 = std::chrono::steady_clock::now();
    auto module = parse(in, comments.get());
    parse_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!module) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    std::string out;
    out.reserve(in.bytes * 2);
    state.ResumeTiming();
    const auto t1 = std::chrono::steady_clock::now();
    auto printed = print(in, *module, comments, out);
    print_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    if (!printed) {
      state.SkipWithError(printed.error().render().c_str());
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(in.bytes));
  if (parse_seconds > 0) state.counters["print_vs_parse"] = print_seconds / parse_seconds;
  report_peak_memory(state);
}

}  // namespace kuv_bench
