// The pool's overheads: what a job of parallel_map costs beyond its own work
// (a map of trivial jobs, from outside the pool as a request's worker calls
// it, and nested inside a job), a fork-join, and installing the bundler's
// job state around a job. Per job: the time column divided by the items.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "kuv_bundler/job_state.hpp"
#include "kuv_common/parallel.hpp"

namespace {

namespace par = kuv_common::parallel;

std::vector<int> items(int64_t count) {
  std::vector<int> out(static_cast<size_t>(count));
  std::iota(out.begin(), out.end(), 0);
  return out;
}

void configure(const benchmark::State& state) {
  par::set_thread_count(static_cast<size_t>(state.range(1)));
}

// From a thread outside the pool: the hand-off there and back is included.
void BM_ParallelMapFromOutside(benchmark::State& state) {
  configure(state);
  const auto list = items(state.range(0));
  for (auto _ : state) {
    auto out = par::parallel_map(list, [](int i) { return i + 1; });
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParallelMapFromOutside)
    ->ArgsProduct({{16, 1024, 65536}, {1, 4, 8}})
    ->UseRealTime();

// Inside a job, as the bundler's nested maps run.
void BM_ParallelMapNested(benchmark::State& state) {
  configure(state);
  const auto list = items(state.range(0));
  for (auto _ : state) {
    auto out = par::fork_join(
        [&] { return par::parallel_map(list, [](int i) { return i + 1; }); }, [] { return 0; });
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParallelMapNested)->ArgsProduct({{1024, 65536}, {4, 8}})->UseRealTime();

void BM_ForkJoinNested(benchmark::State& state) {
  configure(state);
  for (auto _ : state) {
    auto out = par::fork_join(
        [] {
          int sum = 0;
          for (int i = 0; i < 1024; ++i) sum += par::fork_join([] { return 1; }, [] { return 1; })->first;
          return sum;
        },
        [] { return 0; });
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_ForkJoinNested)->ArgsProduct({{0}, {4}})->UseRealTime();

// Capturing the bundler's state once and installing it around a job, with a
// request's state installed as a job sees it.
void BM_JobStateInstall(benchmark::State& state) {
  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals hygiene;
  kuv_common::HygieneScope hygiene_scope(hygiene);
  kuv_common::DiagnosticHandler handler;
  kuv_common::HandlerScope handler_scope(handler);
  kuv_transforms_base::helpers::Helpers helpers;
  kuv_transforms_base::helpers::HelpersScope helpers_scope(helpers);
  const auto captured = kuv_bundler::JobState::capture();
  for (auto _ : state) {
    kuv_bundler::JobState::Scope scope(captured);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_JobStateInstall);

}  // namespace
