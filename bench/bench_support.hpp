// Helpers shared by the benchmarks.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The benchmark corpus that bench/corpus.js builds in the cache folder (real
// TypeScript rewritten to the dialect): the text of every `.ts` file in path
// order, or nothing when the corpus has not been built. The cache folder is
// found as scripts/cache_dir.sh finds it.
inline std::vector<std::string> read_bench_corpus() {
  namespace fs = std::filesystem;
  fs::path cache;
  if (const char* dir = std::getenv("KUV_CACHE_DIR"); dir && *dir) {
    cache = dir;
  } else if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) {
    cache = fs::path(xdg) / "kuv";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    cache = fs::path(home) / ".cache" / "kuv";
  } else {
    return {};
  }
  const fs::path corpus = cache / "bench" / "corpus";
  std::error_code ec;
  if (!fs::exists(corpus / "summary.json", ec)) return {};
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(corpus, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".ts") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> texts;
  texts.reserve(paths.size());
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    texts.push_back(std::move(text).str());
  }
  return texts;
}

}  // namespace kuv_bench
