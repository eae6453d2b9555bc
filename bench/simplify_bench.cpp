// Throughput of the expression simplifier beside the parse of the same
// input, and the scope resolver's beside it: the benchmark corpus
// (bench/corpus.js), file by file, or the generated dialect module when the
// corpus has not been built. Each iteration parses every file, resolves it
// and simplifies it, as the bundle loader does, timing the three steps apart
// on the same trees; the tree's release is not timed.
//
// The reported time and MB/s are the simplifier's. The counters put each
// pass beside the parse of the same iterations: `simplify_vs_parse` and
// `resolve_vs_parse` are the passes' times over the parse's, so a noisy
// machine slows all three alike and the ratios hold.
#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "dialect_input.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_transforms_optimization/simplify/expr.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The texts to load, registered as the loader registers a file.
struct Inputs {
  std::vector<kuv_common::SourceFileEntry> files;
  int64_t bytes = 0;
};

Inputs inputs() {
  std::vector<std::string> texts = kuv_bench::read_bench_corpus();
  if (texts.empty()) texts.push_back(kuv_bench::make_dialect_input(size_t{2} << 20));
  Inputs in;
  in.files.reserve(texts.size());
  for (const std::string& text : texts) {
    in.bytes += static_cast<int64_t>(text.size());
    in.files.emplace_back(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                          kuv_common::BytePosition(1));
  }
  return in;
}

void BM_SimplifyBesideParse(benchmark::State& state) {
  const Inputs in = inputs();
  const std::vector<kuv_common::SourceFileEntry>& files = in.files;
  const int64_t bytes = in.bytes;
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope guard(globals);
  Clock::duration parse{}, resolve{}, simplify{};
  for (auto _ : state) {
    Clock::duration simplify_here{};
    for (const kuv_common::SourceFileEntry& file : files) {
      std::vector<kuv_parser::Error> errors;
      const Clock::time_point t0 = Clock::now();
      auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                     kuv_ast::EsVersion::latest(), nullptr, errors);
      const Clock::time_point t1 = Clock::now();
      if (!module) {
        state.SkipWithError("an input file did not parse");
        return;
      }
      const kuv_common::HygieneMark unresolved = kuv_common::HygieneMark::fresh();
      kuv_transforms_base::resolver::resolver(unresolved, kuv_common::HygieneMark::fresh(), false)
          .visit_mut_module(*module);
      const Clock::time_point t2 = Clock::now();
      kuv_transforms_optimization::expr_simplifier(unresolved).visit_mut_module_items(module->body);
      const Clock::time_point t3 = Clock::now();
      benchmark::DoNotOptimize(module->body.data());
      parse += t1 - t0;
      resolve += t2 - t1;
      simplify_here += t3 - t2;
    }
    simplify += simplify_here;
    state.SetIterationTime(std::chrono::duration<double>(simplify_here).count());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
  const double parse_s = std::chrono::duration<double>(parse).count();
  if (parse_s > 0) {
    state.counters["simplify_vs_parse"] = std::chrono::duration<double>(simplify).count() / parse_s;
    state.counters["resolve_vs_parse"] = std::chrono::duration<double>(resolve).count() / parse_s;
    state.counters["parse_MB/s"] =
        static_cast<double>(bytes) * static_cast<double>(state.iterations()) / parse_s / 1e6;
  }
  state.counters["files"] = static_cast<double>(files.size());
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_SimplifyBesideParse)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
