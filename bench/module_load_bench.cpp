// What a bundle pays per module before linking, against what a single-file
// request pays for the same file: the loader's load (read through the
// preprocessing registry, parse, the clean-up pipeline) plus the resolution
// of the module's imports through the request's caching resolver, beside a
// whole `toKotlin` request on the file (options read, compiled, written).
//
// Reports, in milliseconds of the thread's CPU time per module: `load_ms`,
// `resolve_cached_ms` (every import answered from the warm cache),
// `resolve_uncached_ms` (the same through a fresh cache, for scale: each
// request starts with one) and `to_kotlin_ms`; `load_resolve_vs_to_kotlin`,
// the load with the cached resolution divided by the request (at most 1:
// loading a module costs no more than compiling it), and
// `resolve_cached_share`, the cached resolution's part of the load with it.
//
// Inputs: one generated module of the given size in KiB (16 KiB stands for a
// typical source file) that imports eight modules: six beside it, a
// directory's index file and a file of a package under node_modules.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "dialect_input.hpp"
#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/request.hpp"
#include "kuv/resolver.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_node_bundler/loaders.hpp"

namespace {

double cpu_now() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

const std::vector<std::string> kImports = {
    "./dep0", "./dep1", "./dep2", "./dep3", "./dep4", "./dep5", "./lib", "pkg/sub",
};

// A project with src/index.kuv and the files its imports name; removed at
// the end.
class Project {
 public:
  explicit Project(const std::string& body)
      : dir_(std::filesystem::temp_directory_path() /
             ("kuv_module_load_bench_" + std::to_string(::getpid()))) {
    std::string text;
    for (size_t i = 0; i < kImports.size(); ++i) {
      text += "import { d" + std::to_string(i) + " } from '" + kImports[i] + "';\n";
    }
    text += body;
    write("src/index.kuv", text);
    for (int i = 0; i < 6; ++i)
      write("src/dep" + std::to_string(i) + ".kuv", "export let d = 1;\n");
    write("src/lib/index.kuv", "export let d = 1;\n");
    write("node_modules/pkg/package.json", "{\"name\": \"pkg\", \"main\": \"main.kuv\"}\n");
    write("node_modules/pkg/sub.kuv", "export let d = 1;\n");
  }
  ~Project() { std::filesystem::remove_all(dir_); }

  std::string entry() const { return (dir_ / "src" / "index.kuv").string(); }

  std::string to_kotlin_options() const {
    auto json = [](const std::filesystem::path& path) {
      std::string out;
      kuv_common::append_json_string(out, path.string());
      return out;
    };
    return "{\"input\":{\"root\":" + json(dir_ / "src") + ",\"filename\":" + json(entry()) +
           "},\"output\":{\"outDir\":" + json(dir_ / "out") +
           ",\"extname\":\"kt\",\"package\":\"io.kuv.bench\"}}";
  }

  kuv::KotlinOptions loader_options() const {
    kuv::KotlinOptions options;
    options.input.root = (dir_ / "src").string();
    options.input.filename = entry();
    return options;
  }

 private:
  void write(const std::string& relative, const std::string& text) {
    const auto path = dir_ / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  std::filesystem::path dir_;
};

// Every import resolved; false when one fails.
bool resolve_all(const kuv_loader::Resolve& resolver, const kuv_common::FileName& base) {
  for (const std::string& specifier : kImports) {
    auto file = resolver.resolve(base, specifier);
    if (!file) return false;
    benchmark::DoNotOptimize(file->text().data());
  }
  return true;
}

void BM_ModuleLoadVsToKotlin(benchmark::State& state) {
  const Project project(kuv_bench::make_dialect_input(static_cast<size_t>(state.range(0)) << 10));
  const std::string to_kotlin_options = project.to_kotlin_options();
  const kuv_common::FileName entry = kuv_common::FileName::real(project.entry());
  auto compiler = kuv::make_compiler("APP-ANDROID");
  const auto warm = kuv::environment_resolver(true, {}, true);
  if (!resolve_all(*warm, entry)) {
    state.SkipWithError("an import of the generated module does not resolve");
    return;
  }

  double load_s = 0, cached_s = 0, uncached_s = 0, to_kotlin_s = 0;
  for (auto _ : state) {
    double t = cpu_now();
    auto compiled = kuv::compile_request<kuv::KotlinOptions>(
        *compiler, to_kotlin_options, kuv::read_kotlin_options, &kuv::Compiler::to_kotlin, nullptr);
    to_kotlin_s += cpu_now() - t;
    if (!compiled) {
      state.SkipWithError(compiled.error().message.c_str());
      break;
    }

    {
      // As a bundle request loads: its own files, the compiler's globals
      // installed on the loading thread, the module released with it.
      kuv_common::InternScope interning;
      kuv::RequestFiles files(*compiler);
      kuv_common::HygieneScope hygiene(compiler->globals());
      const kuv_node_bundler::KuvLoader loader(*compiler, files, project.loader_options(), false);
      t = cpu_now();
      auto loaded = loader.load(entry);
      load_s += cpu_now() - t;
      if (!loaded) {
        state.SkipWithError(loaded.error().render().c_str());
        break;
      }
    }

    t = cpu_now();
    const bool cached = resolve_all(*warm, entry);
    cached_s += cpu_now() - t;

    const auto fresh = kuv::environment_resolver(true, {}, true);
    t = cpu_now();
    const bool uncached = resolve_all(*fresh, entry);
    uncached_s += cpu_now() - t;
    if (!cached || !uncached) {
      state.SkipWithError("an import stopped resolving");
      break;
    }
  }
  const auto n = static_cast<double>(state.iterations());
  if (n > 0) {
    state.counters["load_ms"] = load_s / n * 1e3;
    state.counters["resolve_cached_ms"] = cached_s / n * 1e3;
    state.counters["resolve_uncached_ms"] = uncached_s / n * 1e3;
    state.counters["to_kotlin_ms"] = to_kotlin_s / n * 1e3;
  }
  if (to_kotlin_s > 0)
    state.counters["load_resolve_vs_to_kotlin"] = (load_s + cached_s) / to_kotlin_s;
  if (load_s + cached_s > 0)
    state.counters["resolve_cached_share"] = cached_s / (load_s + cached_s);
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_ModuleLoadVsToKotlin)
    ->Arg(16)
    ->Arg(256)
    ->ArgName("KiB")
    ->Unit(benchmark::kMillisecond);

}  // namespace
