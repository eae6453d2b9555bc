// How the loading of a whole program scales with the pool: a bundler with
// the request's real loader and caching resolver loads a generated program
// of 1,000 modules from its entry (read, parse, clean-up pipeline, imports
// resolved, analysed), on 1, 2, 4 and 8 pool threads. Only the load is
// timed; linking and printing are not part of it.
//
// Each iteration loads the program once at every thread count, one after
// the other, so that a machine that gets busier slows all of them alike and
// the speed-ups compare loads made under the same conditions. Every load
// gets a bundler, a loader and a resolver of its own, as a request does:
// nothing is answered from the previous load's scope or resolution cache.
//
// Reports, in milliseconds of wall-clock time per load: `ms_1t`, `ms_2t`,
// `ms_4t`, `ms_8t`; `speedup_2t`, `speedup_4t`, `speedup_8t`, the one-thread
// time divided by the time on that many threads; `cpu_ms_<n>t`, the CPU
// time of all the process's threads during the load (what grows beyond
// `cpu_ms_1t` goes to locks, page faults and idle workers waiting for jobs,
// not to loading); `loads_per_module_<n>t`,
// the files the loader was asked for per module (above 1 when two jobs
// reaching one module at once both load it); `cores`, the processors
// the machine reports, and `cpus_usable`, those this process may run on
// (a speed-up beyond that count is not to be expected); `modules`,
// `cycles` and `source_MiB`, the shape and size of the program. The time column is the sum of the
// four loads.
//
// Inputs: the program is generated from a fixed seed into a scratch folder
// (removed at the end): an entry, 40 shared utility modules that most
// modules import, and feature modules in ten folders linked as chains,
// diamonds (a module reached on two paths) and a few two-module import
// cycles. Every module exports a function that each of its importers calls.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.hpp"
#include "dialect_input.hpp"
#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/resolver.hpp"
#include "kuv_binding_node/bundle_swift.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_node_bundler/loaders.hpp"

namespace {

namespace fs = std::filesystem;
namespace par = kuv_common::parallel;

constexpr size_t kModules = 1000;
constexpr size_t kUtilities = 40;
constexpr size_t kFeatureFolders = 10;
constexpr uint64_t kSeed = 0x6b75766c6f616431;  // fixed: every run loads the same program

// A small generator of our own rather than a standard distribution, whose
// results differ between standard libraries: the program must be the same
// everywhere.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    // splitmix64
    uint64_t z = (state_ += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
  }
  // In [0, n).
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
  bool chance(size_t percent) { return below(100) < percent; }

 private:
  uint64_t state_;
};

// The shape of the program: which modules each module imports, by index.
// Module 0 is the entry, 1..kUtilities the utilities, the rest the
// feature modules.
struct Graph {
  std::vector<std::vector<size_t>> imports = std::vector<std::vector<size_t>>(kModules);
  size_t cycles = 0;

  void add(size_t from, size_t to) {
    auto& list = imports[from];
    if (from != to && std::find(list.begin(), list.end(), to) == list.end()) list.push_back(to);
  }
};

bool is_utility(size_t i) { return i >= 1 && i <= kUtilities; }

Graph make_graph(Rng& rng) {
  Graph graph;
  constexpr size_t first_feature = kUtilities + 1;
  // Utilities: leaves, or short chains of up to four (u0 -> u1 -> u2 -> u3).
  for (size_t i = 1; i <= kUtilities; ++i) {
    if ((i - 1) % 4 != 3) graph.add(i, i + 1);
  }
  // Feature modules hang off an earlier one, which keeps every module
  // reachable from the entry: often the one just before (chains), otherwise
  // one a little further back (a wide tree that the pool can spread).
  for (size_t i = first_feature; i < kModules; ++i) {
    size_t parent = 0;
    if (i > first_feature) {
      parent = rng.chance(30) ? i - 1 : i - 1 - rng.below(std::min<size_t>(i - first_feature, 48));
    }
    graph.add(parent, i);
  }
  // Diamonds: a second importer of a module not far ahead.
  for (size_t i = first_feature; i < kModules; ++i) {
    if (rng.chance(35)) {
      const size_t target = i + 1 + rng.below(40);
      if (target < kModules) graph.add(i, target);
    }
  }
  // Shared utilities: most feature modules import one to three of them, the
  // first few much more often than the rest.
  for (size_t i = first_feature; i < kModules; ++i) {
    const size_t count = rng.below(4);
    for (size_t k = 0; k < count; ++k) {
      const size_t u = rng.chance(50) ? rng.below(6) : rng.below(kUtilities);
      graph.add(i, 1 + u);
    }
  }
  // The entry starts every chain of utilities itself, so that each is
  // reached whatever the features import.
  for (size_t i = 1; i <= kUtilities; i += 4) graph.add(0, i);
  // A few cycles: a module importing one of its importers back.
  for (size_t i = first_feature + 50; i < kModules && graph.cycles < 6; i += 150) {
    for (size_t parent = first_feature; parent < i; ++parent) {
      const auto& list = graph.imports[parent];
      if (std::find(list.begin(), list.end(), i) != list.end()) {
        graph.add(i, parent);
        ++graph.cycles;
        break;
      }
    }
  }
  return graph;
}

// Where module i lives, relative to the source folder, without extension.
std::string module_path(size_t i) {
  if (i == 0) return "main";
  if (is_utility(i)) return "util/u" + std::to_string(i - 1);
  return "feature" + std::to_string(i % kFeatureFolders) + "/m" + std::to_string(i);
}

// The exported function of module i: utilities `f<k>`, features `g<i>`.
std::string export_name(size_t i) {
  if (is_utility(i)) return "f" + std::to_string(i - 1);
  return "g" + std::to_string(i);
}

// A relative import of `to` from the module `from`, always starting with
// "./" or "../" so that it is never taken for a package.
std::string specifier(size_t from, size_t to) {
  const fs::path from_dir = fs::path(module_path(from)).parent_path();
  std::string relative = fs::path(module_path(to)).lexically_relative(from_dir).generic_string();
  if (!relative.starts_with("../")) relative = "./" + relative;
  return relative;
}

std::string module_text(const Graph& graph, size_t i, Rng& rng) {
  std::string text;
  const auto& imports = graph.imports[i];
  for (size_t dep : imports) {
    text += "import { " + export_name(dep) + " } from '" + specifier(i, dep) + "';\n";
  }
  text += "\n";
  // The module's own code, about 1.5 to 4.5 KiB of it: what makes a load
  // cost something to parse and clean up.
  const size_t target = 1536 + rng.below(3072);
  for (size_t chunk = 0; text.size() < target; ++chunk) {
    kuv_bench::append_dialect_chunk(text, i * 7 + chunk);
  }
  if (i == 0) {
    text += "function main(): number {\n  let result = 0;\n";
    for (size_t dep : imports) text += "  result += " + export_name(dep) + "(result);\n";
    text += "  return result;\n}\nmain();\n";
    return text;
  }
  // Every import is used, and the export is what the importers call.
  const std::string own = export_name(i);
  text += "export function " + own + "(x: number): number {\n";
  text += "  let acc: number = x + " + std::to_string(i) + ";\n";
  for (size_t dep : imports) {
    text += "  if (acc > 0) { acc = acc + " + export_name(dep) + "(acc - 1); }\n";
  }
  text += "  return acc;\n}\n";
  return text;
}

// The generated program in a scratch folder, removed at the end.
class Program {
 public:
  Program() {
    const fs::path base = fs::weakly_canonical(fs::temp_directory_path());
    root_ = base / ("kuv_module_graph_bench_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    Rng rng(kSeed);
    const Graph graph = make_graph(rng);
    cycles_ = graph.cycles;
    for (size_t i = 0; i < kModules; ++i) {
      const fs::path path = root_ / "src" / (module_path(i) + ".kuv");
      fs::create_directories(path.parent_path());
      const std::string text = module_text(graph, i, rng);
      bytes_ += text.size();
      std::ofstream(path, std::ios::binary) << text;
      paths_.insert(path.lexically_normal().string());
    }
  }
  ~Program() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  std::string entry() const { return (root_ / "src" / "main.kuv").string(); }
  const std::set<std::string>& paths() const { return paths_; }
  size_t bytes() const { return bytes_; }
  size_t cycles() const { return cycles_; }

  kuv::KotlinOptions loader_options() const {
    kuv::KotlinOptions options;
    options.input.root = (root_ / "src").string();
    options.input.filename = entry();
    return options;
  }

 private:
  fs::path root_;
  std::set<std::string> paths_;
  size_t bytes_ = 0;
  size_t cycles_ = 0;
};

// The request's loader, counting the files it is asked for: two jobs that
// reach one module on two paths at once may both load it, and that
// repeated work grows with the threads.
class CountingLoader final : public kuv_bundler::Load {
 public:
  explicit CountingLoader(std::unique_ptr<kuv_bundler::Load> inner) : inner_(std::move(inner)) {}
  kuv::Result<kuv_bundler::LoadedModule> load(const kuv_common::FileName& name) const override {
    loads_.fetch_add(1, std::memory_order_relaxed);
    return inner_->load(name);
  }
  size_t loads() const { return loads_.load(std::memory_order_relaxed); }

 private:
  std::unique_ptr<kuv_bundler::Load> inner_;
  mutable std::atomic<size_t> loads_{0};
};

// The CPU time of every thread of the process, in seconds.
double process_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One load of the whole program, as a bundle request makes it: the time of
// `load_transformed` alone, on the clock and in the CPU time of all
// threads, in seconds, the files loaded, or an error text.
struct LoadOutcome {
  double seconds = 0;
  double cpu_seconds = 0;
  size_t loads = 0;
  std::string error;
};

LoadOutcome load_program(kuv::Compiler& compiler, const Program& program) {
  kuv_common::InternScope interning;
  kuv::RequestFiles files(compiler);
  kuv_bundler::Config config;
  auto loader = std::make_unique<CountingLoader>(std::make_unique<kuv_node_bundler::KuvLoader>(
      compiler, files, program.loader_options(), config.handle_require));
  const CountingLoader& counted = *loader;
  kuv_bundler::Bundler bundler(compiler.globals(), compiler.source_registry(), std::move(loader),
                               kuv::environment_resolver(true, {}, true), std::move(config),
                               std::make_unique<kuv_binding_node::bundle_swift::Hook>());
  const kuv_common::FileName entry = kuv_common::FileName::real(program.entry());

  const double cpu_start = process_cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  auto loaded = bundler.load_transformed(entry, true);
  const auto stop = std::chrono::steady_clock::now();
  const double cpu_stop = process_cpu_seconds();

  LoadOutcome outcome;
  outcome.seconds = std::chrono::duration<double>(stop - start).count();
  outcome.cpu_seconds = cpu_stop - cpu_start;
  outcome.loads = counted.loads();
  if (!loaded) {
    outcome.error = loaded.error().render();
    return outcome;
  }
  if (!*loaded) {
    outcome.error = "the entry loaded as nothing";
    return outcome;
  }
  // Every generated module stored, each once, and nothing else.
  std::set<std::string> stored;
  for (uint32_t id = 0; id < kModules; ++id) {
    auto module = bundler.scope().get_module(kuv_bundler::ModuleId(id));
    if (!module) {
      outcome.error = "module " + std::to_string(id) + " is not stored";
      return outcome;
    }
    stored.insert(fs::path(module->source_file->name().text()).lexically_normal().string());
  }
  if (bundler.scope().get_module(kuv_bundler::ModuleId(kModules))) {
    outcome.error = "more modules stored than the program has";
  } else if (stored != program.paths()) {
    outcome.error = "the modules stored are not the program's files";
  }
  return outcome;
}

size_t usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  return static_cast<size_t>(CPU_COUNT(&set));
}

// Makes the pool of the new size before a timed load does.
void warm_pool(size_t threads) {
  std::vector<size_t> items(threads * 4);
  auto out = par::parallel_map(items, [](size_t i) { return i; });
  benchmark::DoNotOptimize(out);
}

void BM_LoadModuleGraph(benchmark::State& state) {
  constexpr std::array<size_t, 4> kThreads = {1, 2, 4, 8};
  const size_t threads_before = par::thread_count();
  const Program program;
  auto compiler = kuv::make_compiler("APP-ANDROID");

  // Untimed: the files into the page cache, and a first failure reported
  // before anything is measured.
  if (auto first = load_program(*compiler, program); !first.error.empty()) {
    state.SkipWithError(first.error.c_str());
    return;
  }

  std::array<double, kThreads.size()> totals{};
  std::array<double, kThreads.size()> cpu_totals{};
  std::array<size_t, kThreads.size()> loads{};
  for (auto _ : state) {
    double iteration = 0;
    for (size_t k = 0; k < kThreads.size(); ++k) {
      par::set_thread_count(kThreads[k]);
      warm_pool(kThreads[k]);
      const LoadOutcome outcome = load_program(*compiler, program);
      if (!outcome.error.empty()) {
        state.SkipWithError(outcome.error.c_str());
        par::set_thread_count(threads_before);
        return;
      }
      totals[k] += outcome.seconds;
      cpu_totals[k] += outcome.cpu_seconds;
      loads[k] += outcome.loads;
      iteration += outcome.seconds;
    }
    state.SetIterationTime(iteration);
  }
  par::set_thread_count(threads_before);

  const auto n = static_cast<double>(state.iterations());
  if (n > 0) {
    for (size_t k = 0; k < kThreads.size(); ++k) {
      const std::string t = std::to_string(kThreads[k]) + "t";
      state.counters["ms_" + t] = totals[k] / n * 1e3;
      state.counters["cpu_ms_" + t] = cpu_totals[k] / n * 1e3;
      state.counters["loads_per_module_" + t] =
          static_cast<double>(loads[k]) / n / static_cast<double>(kModules);
      if (k > 0 && totals[k] > 0) state.counters["speedup_" + t] = totals[0] / totals[k];
    }
  }
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
  state.counters["cpus_usable"] = static_cast<double>(usable_cpus());
  state.counters["modules"] = static_cast<double>(kModules);
  state.counters["cycles"] = static_cast<double>(program.cycles());
  state.counters["source_MiB"] = static_cast<double>(program.bytes()) / (1024.0 * 1024.0);
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_LoadModuleGraph)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
