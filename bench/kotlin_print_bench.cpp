// Throughput of the Kotlin printer: the generated dialect module of
// print_bench_input.hpp printed by the emitter alone, with source positions
// recorded as the compiler's print step does when a source map is wanted.
// Reports MB/s of source text, and `print_vs_parse`: the time of one print
// divided by the time of one parse of the same input (below 1 means printing
// is the cheaper step).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kuv_kotlin_codegen/emitter.hpp"
#include "print_bench_input.hpp"

namespace {

kuv_common::Result<void> print(const kuv_bench::Input& in, const kuv_ast::Module& module,
                               std::shared_ptr<kuv_common::CommentStore> comments,
                               std::string& out) {
  std::vector<kuv_kotlin_codegen::PositionEntry> positions;
  kuv_kotlin_codegen::Emitter emitter(
      kuv_kotlin_codegen::Config{}, in.registry, std::move(comments),
      std::make_unique<kuv_kotlin_codegen::KotlinWriter>(out, &positions));
  return kuv_kotlin_codegen::print_module(emitter, module, true);
}

void BM_PrintKotlin(benchmark::State& state) { kuv_bench::run_print_benchmark(state, print); }

BENCHMARK(BM_PrintKotlin)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
