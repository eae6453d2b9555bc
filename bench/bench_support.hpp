// Helpers shared by the benchmarks.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace kuv_bench {

// Peak resident memory of the whole process so far, in MiB. The figure only
// grows, so it is most telling for the benchmark that runs last or alone
// (--benchmark_filter).
inline double peak_rss_mib() {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) {
    return 0.0;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

inline void report_peak_memory(benchmark::State& state) {
  // Every thread reports the same process figure: average, do not sum.
  state.counters["peak_rss_MiB"] =
      benchmark::Counter(peak_rss_mib(), benchmark::Counter::kAvgThreads);
}

}  // namespace kuv_bench
