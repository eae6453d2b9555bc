// The work of one bundle request against that of one single-file request on
// the same entry, per target: each iteration runs the single-file request's
// work (options read, file loaded, compiled, written) and then the bundle
// request's (options read twice, entry loaded, resolved, linked, finished,
// printed, written), as the host's worker threads run them, on the compiler
// instance of the target's platform.
//
// Reports each request's time in milliseconds and `bundle_vs_single`, the
// bundle's time divided by the single file's: what a bundle of one entry
// costs more for its loading, linking and finishing. Timed on the clock,
// not in the thread's CPU time, since the bundle hands parts of its work to
// jobs of the process's pool, which may run on another thread; each pair
// runs back to back, so that a busy machine slows both alike. The calling
// thread's CPU time is reported beside (`single_caller_ms`,
// `bundle_caller_ms`): what the clock shows beyond it is time spent waiting,
// for the pool's jobs or for a core.
//
// Inputs: one generated module of the given size in KiB (16 KiB stands for a
// typical source file), written to a scratch folder.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "bench_support.hpp"
#include "dialect_input.hpp"
#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/request.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_node_bundler/bundle.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"

namespace {

double seconds_of(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A request's time on the clock and on the calling thread.
struct Stopwatch {
  double wall = 0, caller = 0;

  template <class F>
  auto time(F&& request) {
    const double wall_start = seconds_of(CLOCK_MONOTONIC);
    const double caller_start = seconds_of(CLOCK_THREAD_CPUTIME_ID);
    auto outcome = request();
    caller += seconds_of(CLOCK_THREAD_CPUTIME_ID) - caller_start;
    wall += seconds_of(CLOCK_MONOTONIC) - wall_start;
    return outcome;
  }
};

using Bundle = kuv::RequestOutcome (*)(kuv::Compiler&, std::string_view,
                                       std::unique_ptr<kuv_bundler::Hook>, kuv::ReplaceGate);

// A scratch folder with the entry src/index.kuv, removed at the end.
class Scratch {
 public:
  explicit Scratch(const std::string& text)
      : dir_(std::filesystem::temp_directory_path() /
             ("kuv_bundle_bench_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_ / "src");
    std::ofstream(dir_ / "src" / "index.kuv") << text;
  }
  ~Scratch() { std::filesystem::remove_all(dir_); }

  // The options of a request that writes into out-<kind>/ with its map.
  std::string options(std::string_view kind, std::string_view extname) const {
    auto json = [](const std::filesystem::path& path) {
      std::string out;
      kuv_common::append_json_string(out, path.string());
      return out;
    };
    const std::string out = "out-" + std::string(kind);
    return "{\"input\":{\"root\":" + json(dir_ / "src") +
           ",\"filename\":" + json(dir_ / "src" / "index.kuv") +
           "},\"output\":{\"outDir\":" + json(dir_ / out) +
           ",\"sourceMap\":" + json(dir_ / (out + "-map")) + ",\"extname\":\"" +
           std::string(extname) + "\",\"package\":\"io.kuv.bench\"}}";
  }

 private:
  std::filesystem::path dir_;
};

template <class Options>
void measure(benchmark::State& state, const char* platform, const char* extname,
             kuv::ReadOptions<Options> read, kuv::CompileFile<Options> compile, Bundle bundle) {
  const Scratch scratch(kuv_bench::make_dialect_input(static_cast<size_t>(state.range(0)) << 10));
  const std::string single_options = scratch.options("single", extname);
  const std::string bundle_options = scratch.options("bundle", extname);
  auto compiler = kuv::make_compiler(platform);
  Stopwatch single_time, bundle_time;
  for (auto _ : state) {
    auto single = single_time.time([&] {
      return kuv::compile_request<Options>(*compiler, single_options, read, compile, nullptr);
    });
    if (!single) {
      state.SkipWithError(single.error().message.c_str());
      break;
    }

    auto outcome = bundle_time.time([&] {
      return bundle(*compiler, bundle_options, std::make_unique<kuv_node_bundler::ImportMetaHook>(),
                    nullptr);
    });
    if (!outcome) {
      state.SkipWithError(outcome.error().message.c_str());
      break;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["single_ms"] = single_time.wall / n * 1e3;
    state.counters["bundle_ms"] = bundle_time.wall / n * 1e3;
    state.counters["single_caller_ms"] = single_time.caller / n * 1e3;
    state.counters["bundle_caller_ms"] = bundle_time.caller / n * 1e3;
  }
  if (single_time.wall > 0)
    state.counters["bundle_vs_single"] = bundle_time.wall / single_time.wall;
  kuv_bench::report_peak_memory(state);
}

void BM_BundleVsSingleFileKotlin(benchmark::State& state) {
  measure<kuv::KotlinOptions>(state, "APP-ANDROID", "kt", kuv::read_kotlin_options,
                              &kuv::Compiler::to_kotlin, kuv_node_bundler::bundle_kotlin);
}

void BM_BundleVsSingleFileSwift(benchmark::State& state) {
  measure<kuv::SwiftOptions>(state, "APP-IOS", "swift", kuv::read_swift_options,
                             &kuv::Compiler::to_swift, kuv_node_bundler::bundle_swift);
}

BENCHMARK(BM_BundleVsSingleFileKotlin)
    ->Arg(16)
    ->Arg(256)
    ->ArgName("KiB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BundleVsSingleFileSwift)
    ->Arg(16)
    ->Arg(256)
    ->ArgName("KiB")
    ->Unit(benchmark::kMillisecond);

}  // namespace
