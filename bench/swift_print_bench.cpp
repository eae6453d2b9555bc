// Throughput of the Swift printer: the generated dialect module of
// print_bench_input.hpp printed by the emitter alone (no pass chain), with
// source positions recorded as the compiler's print step does when a source
// map is wanted. Reports MB/s of source text, and `print_vs_parse`: the time
// of one print divided by the time of one parse of the same input (below 1
// means printing is the cheaper step).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kuv_swift_codegen/emitter.hpp"
#include "print_bench_input.hpp"

namespace {

kuv_common::Result<void> print(const kuv_bench::Input& in, const kuv_ast::Module& module,
                               std::shared_ptr<kuv_common::CommentStore> comments,
                               std::string& out) {
  std::vector<kuv_swift_codegen::OutputPosition> positions;
  kuv_swift_codegen::Emitter emitter(
      kuv_swift_codegen::Config{}, in.registry, std::move(comments),
      std::make_unique<kuv_swift_codegen::SwiftWriter>("\n", out, &positions));
  return kuv_swift_codegen::print_module(emitter, module);
}

void BM_PrintSwift(benchmark::State& state) { kuv_bench::run_print_benchmark(state, print); }

BENCHMARK(BM_PrintSwift)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
