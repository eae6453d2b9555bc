// The dead-branch remover beside the parse of the same input: about 2 MB of
// the generated dialect module the parse and print benchmarks use. Both
// report MB/s of source text. Each remover iteration runs over a freshly
// parsed and resolved module, as the bundle loader hands it over; only the
// remover's own walk is timed (manual time), so the ratio of the two
// figures is what the remover adds to a module's load beside its parse.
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
#include "kuv_transforms_optimization/simplify/branch.hpp"

namespace {

std::optional<kuv_ast::Module> parse_dialect(const kuv_common::SourceFileEntry& file) {
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), nullptr, errors);
  if (!module || !errors.empty()) return std::nullopt;
  return std::move(*module);
}

struct Input {
  std::string text;
  kuv_common::SourceFileEntry file;
  explicit Input(benchmark::State& state)
      : text(kuv_bench::make_dialect_input(static_cast<size_t>(state.range(0)) << 20)),
        file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
             kuv_common::BytePosition(1)) {}
};

void BM_ParseDialect(benchmark::State& state) {
  Input input(state);
  for (auto _ : state) {
    auto module = parse_dialect(input.file);
    if (!module) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    benchmark::DoNotOptimize(module->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.text.size()));
}

void BM_DeadBranchRemover(benchmark::State& state) {
  Input input(state);
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope guard(globals);
  size_t changed = 0;
  for (auto _ : state) {
    auto module = parse_dialect(input.file);
    if (!module) {
      state.SkipWithError("the generated input did not parse cleanly");
      break;
    }
    const auto unresolved = kuv_common::HygieneMark::fresh();
    kuv_transforms_base::resolver::resolver(unresolved, kuv_common::HygieneMark::fresh(), false)
        .visit_mut_module(*module);
    const auto start = std::chrono::steady_clock::now();
    auto pass = kuv_transforms_optimization::dead_branch_remover(unresolved);
    pass.visit_mut_module_items(module->body);
    const auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    changed += pass.changed ? 1 : 0;
    benchmark::DoNotOptimize(module->body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(input.text.size()));
  state.counters["changed_runs"] = static_cast<double>(changed);
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_ParseDialect)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeadBranchRemover)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
