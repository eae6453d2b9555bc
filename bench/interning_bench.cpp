// Interning throughput: words the table already holds (lookup, the common
// case while lexing) and words it has not seen (insertion), in bytes of
// identifier text per second. Insertion runs last: it leaves millions of
// entries behind, which would slow the lookups measured after it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "kuv_common/interned_str.hpp"

namespace {

using kuv_common::InternedStr;

constexpr int kBatch = 10000;

// Identifier-like words of mixed length, unique per (prefix, index).
std::string make_word(uint64_t prefix, int index) {
  static constexpr const char* kStems[] = {"value", "handleClick", "i",        "componentDidMount",
                                           "x",     "userName",    "onUpdate", "tmp"};
  std::string word = kStems[index % 8];
  word += '_';
  word += std::to_string(prefix);
  word += '_';
  word += std::to_string(index);
  return word;
}

std::vector<std::string> make_batch(uint64_t prefix) {
  std::vector<std::string> words;
  words.reserve(kBatch);
  for (int i = 0; i < kBatch; ++i) words.push_back(make_word(prefix, i));
  return words;
}

int64_t total_bytes(const std::vector<std::string>& words) {
  int64_t bytes = 0;
  for (const auto& w : words) bytes += static_cast<int64_t>(w.size());
  return bytes;
}

// Every iteration interns a batch that is already in the table; with several
// threads this also measures contention on the table's locks.
void BM_InternRepeatedWords(benchmark::State& state) {
  static const std::vector<std::string> words = [] {
    auto batch = make_batch(0);
    for (const auto& w : batch) InternedStr{w};
    return batch;
  }();
  const int64_t batch_bytes = total_bytes(words);
  for (auto _ : state) {
    for (const auto& w : words) benchmark::DoNotOptimize(InternedStr(w).entry());
  }
  state.SetBytesProcessed(state.iterations() * batch_bytes);
  state.SetItemsProcessed(state.iterations() * kBatch);
  kuv_bench::report_peak_memory(state);
}
BENCHMARK(BM_InternRepeatedWords)->ThreadRange(1, 8)->UseRealTime();

// Keywords and other well-known words, served from the lock-free table.
void BM_InternWellKnownWords(benchmark::State& state) {
  const std::vector<std::string> words = {"const",  "function", "return", "if",    "this",
                                          "string", "number",   "export", "class", "new"};
  const int64_t batch_bytes = total_bytes(words);
  for (auto _ : state) {
    for (const auto& w : words) benchmark::DoNotOptimize(InternedStr(w).entry());
  }
  state.SetBytesProcessed(state.iterations() * batch_bytes);
  kuv_bench::report_peak_memory(state);
}
BENCHMARK(BM_InternWellKnownWords)->ThreadRange(1, 8)->UseRealTime();

// Every iteration interns a batch of words never seen before. The table keeps
// every entry for the life of the process, so the iteration count is fixed to
// bound the memory this takes.
void BM_InternNewWords(benchmark::State& state) {
  static std::atomic<uint64_t> next_prefix{1};
  int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto words = make_batch(next_prefix.fetch_add(1));
    state.ResumeTiming();
    for (const auto& w : words) benchmark::DoNotOptimize(InternedStr(w).entry());
    bytes += total_bytes(words);
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(state.iterations() * kBatch);
  kuv_bench::report_peak_memory(state);
}
BENCHMARK(BM_InternNewWords)->Iterations(100)->UseRealTime();

}  // namespace
