// The work of one `toKotlin` or `toSwift` request on one file, step by step:
// parse, the target's pass chain (with the single-file step before it that
// keeps class bodies' reads off member names), print (positions recorded), the source map
// (names collected, map built), and the tree's release. Files are not
// written: that cost is the disk's.
//
// Reports MB/s of source text over the five steps, each step's CPU time in
// milliseconds per file, and `chain_print_vs_parse`: the time of the
// chain plus the print divided by the time of the parse of the same input
// (at most 1 means compiling costs no more than parsing).
//
// Inputs: one generated module of the given size in KiB (16 KiB stands for
// a typical source file, 4 MiB for a large one), and where the tree lives:
// 1 in regions of the request's own, abandoned at the end as a request does,
// 0 in the thread's regions, released node by node.
#include <benchmark/benchmark.h>
#include <time.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_support.hpp"
#include "dialect_input.hpp"
#include "kuv/chains.hpp"
#include "kuv/compiler.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_transforms/ident_collector.hpp"

namespace {

// The steps are timed in the thread's CPU time: on a busy machine a step
// that loses the processor for a while would otherwise be charged for it.
struct Clock {
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
};

double seconds_since(double start) { return Clock::now() - start; }

// One request's steps on the generated input: `transform` runs the
// target's chain over the module (given the source text, whose words the
// request looks for first), `print` is the target's print step.
template <class Transform>
void measure_request(benchmark::State& state, const char* platform, bool allow_bare_imports,
                     Transform transform, kuv::Compiler::PrintStep print) {
  const std::string text = kuv_bench::make_dialect_input(static_cast<size_t>(state.range(0)) << 10);
  auto compiler = kuv::make_compiler(platform);
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  flags.allow_import_without_specifiers = allow_bare_imports;
  const bool own_regions = state.range(1) != 0;
  double parse_s = 0, chain_s = 0, print_s = 0, map_s = 0, release_s = 0;
  size_t map_bytes = 0;
  for (auto _ : state) {
    std::optional<kuv_ast::TreeRegions> regions;
    if (own_regions) regions.emplace();
    // The file is registered and released per request, as the host does.
    kuv::RequestFiles files(*compiler);
    auto file =
        files.add_file(kuv_common::FileName::real("bench/input.kuv"), kuv_common::SharedStr(text));
    if (!file) {
      state.SkipWithError(file.error().render().c_str());
      break;
    }

    auto t = Clock::now();
    auto module =
        kuv::util::run_with_diagnostics(compiler->source_registry(), kuv::util::HandlerOpts{},
                                        [&](kuv_common::DiagnosticHandler& handler) {
                                          return compiler->parse(**file, handler, nullptr, flags);
                                        });
    parse_s += seconds_since(t);
    if (!module) {
      state.SkipWithError(module.error().render().c_str());
      break;
    }

    t = Clock::now();
    auto transformed = transform(*compiler, *module, text);
    chain_s += seconds_since(t);
    if (!transformed) {
      state.SkipWithError(transformed.error().render().c_str());
      break;
    }

    t = Clock::now();
    std::vector<kuv_common::SourceMapPosition> positions;
    auto code = ((*compiler).*print)(*module, nullptr, &positions);
    print_s += seconds_since(t);
    if (!code) {
      state.SkipWithError(code.error().render().c_str());
      break;
    }

    t = Clock::now();
    kuv::KuvSourceMapConfig config;
    config.names = kuv_transforms::collect_ident_names(*module);
    config.source_file_name = "bench/input.kuv";
    auto map = [&] {
      kuv_common::HygieneScope hygiene(compiler->globals());
      return kuv_common::build_source_map(*compiler->source_registry(), positions, config);
    }();
    map_s += seconds_since(t);
    if (!map) {
      state.SkipWithError(map.error().render().c_str());
      break;
    }
    map_bytes = map->size();
    benchmark::DoNotOptimize(code->data());
    benchmark::DoNotOptimize(map->data());

    t = Clock::now();
    if (regions) {
      regions->abandon(std::move(*module));
      regions.reset();
    } else {
      kuv_ast::Module released = std::move(*module);
    }
    release_s += seconds_since(t);
  }
  const auto n = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
  if (n > 0) {
    state.counters["parse_ms"] = parse_s / n * 1e3;
    state.counters["chain_ms"] = chain_s / n * 1e3;
    state.counters["print_ms"] = print_s / n * 1e3;
    state.counters["map_ms"] = map_s / n * 1e3;
    state.counters["release_ms"] = release_s / n * 1e3;
    state.counters["map_KiB"] = static_cast<double>(map_bytes) / 1024.0;
  }
  if (parse_s > 0) state.counters["chain_print_vs_parse"] = (chain_s + print_s) / parse_s;
  kuv_bench::report_peak_memory(state);
}

void BM_ToKotlinWork(benchmark::State& state) {
  measure_request(
      state, "APP-ANDROID", false,
      [](kuv::Compiler& compiler, kuv_ast::Module& module, std::string_view text) {
        auto options = kuv::for_single_file(kuv::OutputKotlinOptions());
        options.words =
            kuv_visit::SourceWords::of(text, options.imports, kuv_kotlin_transforms::chain_words());
        if (auto kept = compiler.keep_reads_off_members(module, options.words); !kept) return kept;
        return compiler.transform_kotlin(module, "io.kuv.bench", std::move(options));
      },
      &kuv::Compiler::print_kotlin);
}

void BM_ToSwiftWork(benchmark::State& state) {
  measure_request(
      state, "APP-IOS", true,
      [](kuv::Compiler& compiler, kuv_ast::Module& module, std::string_view text) {
        auto options = kuv::for_single_file(kuv::OutputSwiftOptions());
        options.words =
            kuv_visit::SourceWords::of(text, options.imports, kuv_swift_transforms::chain_words());
        if (auto kept = compiler.keep_reads_off_members(module, options.words); !kept) return kept;
        return compiler.transform_swift(module, std::move(options));
      },
      &kuv::Compiler::print_swift);
}

BENCHMARK(BM_ToKotlinWork)
    ->ArgsProduct({{16, 4096}, {0, 1}})
    ->ArgNames({"KiB", "own_regions"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToSwiftWork)
    ->ArgsProduct({{16, 4096}, {0, 1}})
    ->ArgNames({"KiB", "own_regions"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
