// How the loading of a whole program scales with the pool: a bundler with
// the request's real loader and caching resolver loads a generated program
// of 1,000 modules from its entry (read, parse, clean-up pipeline, imports
// resolved, analyzed), on 1, 2, 4 and 8 pool threads. Only the load is
// timed; the bundle benchmark below times the phases after it.
//
// Each iteration loads the program once at every thread count, one after
// the other, so that a machine that gets busier slows all of them alike and
// the speed-ups compare loads made under the same conditions. Every load
// gets a bundler, a loader and a resolver of its own, as a request does:
// nothing is answered from the previous load's scope or resolution cache.
//
// The one-thread loads run once on each processor the process may use, the
// process held to it, and count at the processors' mean speed: a virtual
// machine's processors may run at different speeds, which change from one
// minute to the next, so one thread's time where the scheduler happened to
// put it is no measure for four threads spread over all of them
// (`cpu_spread_1t`: the slowest processor's time over the fastest one's).
// Every load starts once the previous load's trees, released on the pool,
// are gone, so that no load shares its threads with another's release.
//
// Reports, in milliseconds of wall-clock time per load: `ms_1t`, `ms_2t`,
// `ms_4t`, `ms_8t`; `speedup_2t`, `speedup_4t`, `speedup_8t`, the one-thread
// time divided by the time on that many threads; `best_ms_<n>t`, the
// fastest of the iterations' loads on that many threads, and
// `best_speedup_<n>t`, `best_ms_1t` over it: a shared machine only ever
// adds time to a load, so the fastest is the least disturbed, and one
// disturbed iteration, which moves a mean either way, leaves it be;
// `cpu_ms_<n>t`, the CPU
// time of all the process's threads during the load (what grows beyond
// `cpu_ms_1t` goes to locks, page faults and idle workers waiting for jobs,
// not to loading; on a virtual machine whose processors run at different
// speeds, also the slower processors' share, as one thread may run on a
// fast one); `sys_ms_<n>t`, the part of it spent in the kernel, and
// `faults_<n>t`, the page faults taken, per load; `loads_per_module_<n>t`,
// the files the loader was asked for per module (above 1 when two jobs
// reaching one module at once both load it); `cores`, the processors
// the machine reports, and `cpus_usable`, those this process may run on
// (a speed-up beyond that count is not to be expected); `modules`,
// `cycles` and `source_MiB`, the shape and size of the program. The time column is the sum of the
// four loads.
//
// And the machine's own ceiling on the same cores, apart from the pool and
// the loader's sharing: copies of this program as processes of their own,
// each held to a processor and loading the program on one thread, in turns
// each alone and all four at once (`ceiling_ms_1x`, `ceiling_ms_4x`, the
// milliseconds of one load at the processors' mean speed), and
// `ceiling_4t`, four times the first over the second: the most that four
// loads' worth of work gains from four cores here; `best_ceiling_4t`, the
// same from the fastest turn of each kind. A `speedup_4t` close to
// `ceiling_4t`, or a `best_speedup_4t` close to `best_ceiling_4t`, leaves
// little to the loader.
//
// Between the two, what one process gets from four threads for the same
// modules without a graph to follow: every file of the program loaded by
// the loader alone (read, parse, clean-up pipeline), each a job of its own,
// on 1 and 4 pool threads in turns (`flat_ms_1t`, `flat_ms_4t`),
// `flat_speedup_4t` and `best_flat_speedup_4t`. A graph load that scales as
// well as these jobs loses nothing to its order of discovery, its waits or
// its analysis; what the jobs lose against the ceiling, the threads lose by
// sharing a process: its address space, its heap, its tables.
//
// Inputs: the program is generated from a fixed seed into a scratch folder
// (removed at the end): an entry, 40 shared utility modules that most
// modules import, and feature modules in ten folders linked as chains,
// diamonds (a module reached on two paths) and a few two-module import
// cycles. Every module exports a function that each of its importers calls.
#include <benchmark/benchmark.h>
#if defined(KUV_BENCH_ADDON_ALLOCATOR)
#include <jemalloc/jemalloc.h>
#endif
#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench_support.hpp"
#include "dialect_input.hpp"
#include "kuv/chains.hpp"
#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/resolver.hpp"
#include "kuv/unit.hpp"
#include "kuv_ast/node_region.hpp"
#include "kuv_ast/node_region_stats.hpp"
#include "kuv_ast/region_chunks.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"
#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_bundler/inline.hpp"
#include "kuv_bundler/job_state.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_kotlin_transforms/kotlin_transforms.hpp"
#include "kuv_loader/file_system.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"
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
  // The program another process generated in `root`, left there at the end.
  static Program borrowed(const fs::path& root) { return Program(root); }
  ~Program() {
    if (!owned_) return;
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const fs::path& root() const { return root_; }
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
  explicit Program(fs::path root) : root_(std::move(root)), owned_(false) {
    for (size_t i = 0; i < kModules; ++i) {
      paths_.insert((root_ / "src" / (module_path(i) + ".kuv")).lexically_normal().string());
    }
  }

  fs::path root_;
  std::set<std::string> paths_;
  size_t bytes_ = 0;
  size_t cycles_ = 0;
  bool owned_ = true;
};

// The request's loader, counting the files it is asked for: two jobs that
// reach one module on two paths at once may both load it, and that
// repeated work grows with the threads.
class CountingLoader final : public kuv_bundler::Load {
 public:
  explicit CountingLoader(std::unique_ptr<kuv_bundler::Load> inner) : inner_(std::move(inner)) {}
  kuv_common::Result<kuv_bundler::LoadedModule> load(
      const kuv_common::FileName& name) const override {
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

// Page faults and system time of all the process's threads so far: a
// fault or a mapping call taken inside a load costs more with every thread
// that shares the process's address space.
struct KernelWork {
  long faults = 0;
  double system_seconds = 0;
};

KernelWork process_kernel_work() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {usage.ru_minflt + usage.ru_majflt,
          static_cast<double>(usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_stime.tv_usec) * 1e-6};
}

// One load of the whole program, as a bundle request makes it: the time of
// `load_transformed` alone, on the clock and in the CPU time of all
// threads, in seconds (the system's part of it too), the page faults taken
// meanwhile, the files loaded, or an error text.
struct LoadOutcome {
  double seconds = 0;
  double cpu_seconds = 0;
  double system_seconds = 0;
  long faults = 0;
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
  kuv_bundler::Bundler bundler(
      compiler.globals(), compiler.source_registry(), std::move(loader),
      kuv::environment_resolver(true, {}, true, kuv_loader::listing_file_system()),
      std::move(config), std::make_unique<kuv_node_bundler::ImportMetaHook>());
  const kuv_common::FileName entry = kuv_common::FileName::real(program.entry());

  // The last load's trees are released on the pool after it returns; left
  // running, that release would take this load's threads (on a pool of
  // another size, all of them: its arena keeps them until it is done).
  par::wait_for_releases();
  const KernelWork kernel_start = process_kernel_work();
  const double cpu_start = process_cpu_seconds();
  const auto start = std::chrono::steady_clock::now();
  auto loaded = bundler.load_transformed(entry, true);
  const auto stop = std::chrono::steady_clock::now();
  const double cpu_stop = process_cpu_seconds();
  const KernelWork kernel_stop = process_kernel_work();

  LoadOutcome outcome;
  outcome.seconds = std::chrono::duration<double>(stop - start).count();
  outcome.cpu_seconds = cpu_stop - cpu_start;
  outcome.system_seconds = kernel_stop.system_seconds - kernel_start.system_seconds;
  outcome.faults = kernel_stop.faults - kernel_start.faults;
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

// The processors this process may run on, in order.
std::vector<int> usable_cpu_list() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// Every thread of the process (the pool's among them) held to one processor
// while this lives, then given back the set the calling thread had: a
// one-thread load measured on a processor that was chosen, not on whichever
// the scheduler picked. On a virtual machine the processors do not run at
// one speed (seen here: one load took 115 ms on some and 190 ms on others,
// and which were slow changed from minute to minute), so a one-thread time
// from wherever the thread landed says as much about the landing as about
// the loader; its time at the mean speed of every usable processor is what
// four threads spread over those processors are to be compared with. Threads started
// meanwhile are held too, and given the set back with the others.
class PinnedTo {
 public:
  explicit PinnedTo(int cpu) {
    CPU_ZERO(&before_);
    held_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
    if (!held_) return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    apply(one);
  }
  ~PinnedTo() {
    if (held_) apply(before_);
  }
  PinnedTo(const PinnedTo&) = delete;
  PinnedTo& operator=(const PinnedTo&) = delete;

 private:
  static void apply(const cpu_set_t& set) {
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
      const pid_t tid =
          static_cast<pid_t>(std::strtol(task.path().filename().c_str(), nullptr, 10));
      // A thread that ended meanwhile is no longer there to hold.
      if (tid > 0) sched_setaffinity(tid, sizeof set, &set);
    }
  }
  cpu_set_t before_;
  bool held_ = false;
};

// The time of one thread at the mean speed of processors on which it took
// `seconds`: their harmonic mean. Threads spread over those processors do
// at best the sum of their speeds, so perfect scaling divides this time by
// their count exactly; the plain mean of the times is larger wherever the
// speeds differ, and would make perfect scaling look better than perfect.
double at_mean_speed(const std::vector<double>& seconds) {
  double speed = 0;
  for (const double s : seconds) speed += s > 0 ? 1 / s : 0;
  return speed > 0 ? static_cast<double>(seconds.size()) / speed : 0;
}

// One-thread loads, one on each of `cpus` in turn with the process held to
// it: their time at the processors' mean speed, their mean CPU time, faults
// and loads, and each one's seconds added to `per_cpu`. Without processors
// to choose from, one load where the scheduler puts it.
LoadOutcome load_on_each(kuv::Compiler& compiler, const Program& program,
                         const std::vector<int>& cpus, std::vector<double>& per_cpu) {
  if (cpus.empty()) return load_program(compiler, program);
  LoadOutcome mean;
  std::vector<double> seconds;
  for (size_t i = 0; i < cpus.size(); ++i) {
    LoadOutcome outcome;
    {
      const PinnedTo pinned(cpus[i]);
      outcome = load_program(compiler, program);
    }
    if (!outcome.error.empty()) return outcome;
    per_cpu[i] += outcome.seconds;
    seconds.push_back(outcome.seconds);
    mean.cpu_seconds += outcome.cpu_seconds;
    mean.system_seconds += outcome.system_seconds;
    mean.faults += outcome.faults;
    mean.loads += outcome.loads;
  }
  const auto n = static_cast<double>(cpus.size());
  mean.seconds = at_mean_speed(seconds);
  mean.cpu_seconds /= n;
  mean.system_seconds /= n;
  mean.faults = static_cast<long>(static_cast<double>(mean.faults) / n);
  mean.loads /= cpus.size();
  return mean;
}

size_t usable_cpus() { return usable_cpu_list().size(); }

// The processors a one-thread time is averaged over: every usable one, up
// to sixteen (the ceiling's copies each take one of the first four).
std::vector<int> one_thread_cpus() {
  std::vector<int> cpus = usable_cpu_list();
  if (cpus.size() > 16) cpus.resize(16);
  return cpus;
}

// Makes the pool of the new size before a timed load does.
void warm_pool(size_t threads) {
  std::vector<size_t> items(threads * 4);
  auto out = par::parallel_map(items, [](size_t i) { return i; });
  benchmark::DoNotOptimize(out);
}

// The add-on's memory as a host that watches for idle spells keeps it while
// it makes requests: the main arenas' freed pages stay mapped (no purging
// inside a request) and the node regions keep emptied chunks up to the cap a
// watching host sets, for the next request to reuse; all is given back
// once the host goes idle, here when the benchmark ends. Every timed load
// follows another load (the untimed one first), so each reuses the memory
// the one before it freed, whatever its thread count. The arenas' part is
// skipped under the system allocator, or when the allocator's settings come
// from the environment.
class HostHeap {
 public:
  HostHeap() {
    set_decay(-1);
    kuv_ast::region_chunks::set_kept(kuv_ast::region_chunks::kKeptWhileWatched);
  }
  ~HostHeap() {
    set_decay(configured_);
    kuv_ast::region_chunks::set_kept(chunks_kept_);
    give_back();
  }
  HostHeap(const HostHeap&) = delete;
  HostHeap& operator=(const HostHeap&) = delete;

 private:
  static void give_back() {
    kuv_ast::region_chunks::release_kept();
#if defined(KUV_BENCH_ADDON_ALLOCATOR)
    const std::string name = "arena." + std::to_string(MALLCTL_ARENAS_ALL) + ".purge";
    kuvje_mallctl(name.c_str(), nullptr, nullptr, nullptr, 0);
#endif
  }
  static ssize_t configured() {
    ssize_t ms = 0;
#if defined(KUV_BENCH_ADDON_ALLOCATOR)
    size_t size = sizeof ms;
    kuvje_mallctl("opt.dirty_decay_ms", &ms, &size, nullptr, 0);
#endif
    return ms;
  }
  static void set_decay([[maybe_unused]] ssize_t ms) {
#if defined(KUV_BENCH_ADDON_ALLOCATOR)
    if (std::getenv("KUVJE_MALLOC_CONF")) return;
    kuvje_mallctl("arenas.dirty_decay_ms", nullptr, nullptr, &ms, sizeof ms);
    unsigned arenas = 0;
    size_t size = sizeof arenas;
    kuvje_mallctl("arenas.narenas", &arenas, &size, nullptr, 0);
    for (unsigned i = 0; i < arenas; ++i) {
      // Fails, harmlessly, for an arena not made yet.
      const std::string name = "arena." + std::to_string(i) + ".dirty_decay_ms";
      kuvje_mallctl(name.c_str(), nullptr, nullptr, &ms, sizeof ms);
    }
#endif
  }
  const ssize_t configured_ = configured();
  const size_t chunks_kept_ = kuv_ast::region_chunks::kept_cap();
};

// The machine's own ceiling for the speed-up: copies of this program, each
// loading the program alone on a pool of one thread, run as processes of
// their own (nothing shared but the machine: cores, caches, memory, the
// kernel). In turns, one copy loads while the others wait, then all four
// load at once; with nothing shared, four at once would each load as fast
// as one alone. What they lose is what any four loads on these cores lose,
// whatever the loader does. The turns alternate, so that a machine that
// gets busier meanwhile slows both sides alike.
constexpr const char* kAloneRoot = "KUV_BENCH_LOAD_ALONE_ROOT";
constexpr const char* kAloneFds = "KUV_BENCH_LOAD_ALONE_FDS";
constexpr const char* kAloneCpu = "KUV_BENCH_LOAD_ALONE_CPU";
constexpr size_t kCeilingCopies = 4;
constexpr size_t kCeilingRounds = 3;
constexpr size_t kLoadsPerTurn = 2;

// A copy's side: "ready" once its untimed loads are done, then, for each
// byte the parent sends, that many timed loads, each one's seconds on a line
// of its own ("error ..." instead when one fails); it ends when the parent
// closes its end.
void BM_LoadAlone(benchmark::State& state) {
  int report = -1, command = -1;
  if (std::sscanf(std::getenv(kAloneFds), "%d,%d", &report, &command) != 2) {
    state.SkipWithError("no pipes to the parent");
    return;
  }
  auto say = [report](std::string line) {
    // One line per message: an error's chain of causes spans several.
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';
    [[maybe_unused]] const ssize_t written = ::write(report, line.data(), line.size());
  };
  std::optional<PinnedTo> pinned;
  if (const char* cpu = std::getenv(kAloneCpu); cpu != nullptr && std::atoi(cpu) >= 0) {
    pinned.emplace(std::atoi(cpu));
  }
  for (auto _ : state) {
    par::set_thread_count(1);
    warm_pool(1);
    const Program program = Program::borrowed(std::getenv(kAloneRoot));
    auto compiler = kuv::make_compiler("APP-ANDROID");
    const HostHeap heap;
    // Untimed, as the parent's first loads: the files read, and the heap and
    // the node regions grown to what a load takes.
    std::string failed;
    for (size_t i = 0; i < 2 && failed.empty(); ++i) {
      failed = load_program(*compiler, program).error;
    }
    if (!failed.empty()) {
      say("error " + failed);
      break;
    }
    say("ready");
    char byte = 0;
    while (failed.empty() && ::read(command, &byte, 1) == 1) {
      for (size_t i = 0; i < kLoadsPerTurn && failed.empty(); ++i) {
        const LoadOutcome outcome = load_program(*compiler, program);
        failed = outcome.error;
        say(failed.empty() ? std::to_string(outcome.seconds) : "error " + failed);
      }
    }
  }
  ::close(report);
  ::close(command);
}

// Registered only in a copy, which the parent starts with the variables set.
[[maybe_unused]] const bool alone_registered =
    std::getenv(kAloneRoot) != nullptr && std::getenv(kAloneFds) != nullptr &&
    benchmark::RegisterBenchmark("BM_LoadAlone", BM_LoadAlone)->Iterations(1) != nullptr;

// The parent's side: the copies, each with a pipe of commands to it and one
// of reports from it. Every failure (a copy that does not start, reports an
// error or ends early) ends the measurement with an error text, never a
// wait for a line that will not come: each copy's reports come down its own
// pipe, which ends when the copy does.
class Copies {
 public:
  // Copy i held to `cpus[i]` (in turn when fewer), or free without them.
  Copies(const Program& program, size_t count, const std::vector<int>& cpus)
      : sigpipe_(std::signal(SIGPIPE, SIG_IGN)) {
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
    env_text.push_back(std::string(kAloneRoot) + "=" + program.root().string());
    env_text.emplace_back();  // the copy's pipes, below
    env_text.emplace_back();  // its processor, below
    std::string self = "/proc/self/exe", filter = "--benchmark_filter=^BM_LoadAlone/";
    std::array<char*, 3> argv = {self.data(), filter.data(), nullptr};
    for (size_t i = 0; i < count && error_.empty(); ++i) {
      int report[2], command[2];
      if (::pipe2(report, O_CLOEXEC) != 0) {
        error_ = "no pipe";
        break;
      }
      if (::pipe2(command, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        error_ = "no pipe";
        break;
      }
      // The copy's ends, at fixed numbers past the standard streams, are the
      // only ones it inherits: every other copy's pipes stay closed to it.
      constexpr int kReportFd = 3, kCommandFd = 4;
      env_text[env_text.size() - 2] = std::string(kAloneFds) + "=" + std::to_string(kReportFd) +
                                      "," + std::to_string(kCommandFd);
      env_text.back() = std::string(kAloneCpu) + "=" +
                        (cpus.empty() ? std::string("-1") : std::to_string(cpus[i % cpus.size()]));
      std::vector<char*> envp;
      for (auto& text : env_text) envp.push_back(text.data());
      envp.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      // A copy's own report would only repeat the parent's heading.
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      // Moved out of the way first, so that neither lands on the other's number.
      posix_spawn_file_actions_adddup2(&actions, report[1], 100);
      posix_spawn_file_actions_adddup2(&actions, command[0], 101);
      posix_spawn_file_actions_adddup2(&actions, 100, kReportFd);
      posix_spawn_file_actions_adddup2(&actions, 101, kCommandFd);
      posix_spawn_file_actions_addclose(&actions, 100);
      posix_spawn_file_actions_addclose(&actions, 101);
      pid_t pid = 0;
      const int spawned =
          posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
      posix_spawn_file_actions_destroy(&actions);
      ::close(report[1]);
      ::close(command[0]);
      if (spawned != 0) {
        ::close(report[0]);
        ::close(command[1]);
        error_ = "a copy did not start";
        break;
      }
      copies_.push_back(Copy{pid, command[1], report[0], {}});
    }
    for (Copy& copy : copies_) {
      if (error_.empty()) expect(copy, "ready");
    }
  }
  ~Copies() {
    for (Copy& copy : copies_) {
      ::close(copy.command);
      ::close(copy.report);
      int status = 0;
      ::waitpid(copy.pid, &status, 0);
    }
    std::signal(SIGPIPE, sigpipe_);
  }
  Copies(const Copies&) = delete;
  Copies& operator=(const Copies&) = delete;

  // The `count` copies from `first` on load at once; the seconds of one of
  // their loads at their processors' mean speed.
  double turn(size_t first, size_t count) {
    if (!error_.empty()) return 0;
    for (size_t i = first; i < first + count; ++i) {
      if (::write(copies_[i].command, "l", 1) != 1) error_ = "a copy took no command";
    }
    std::vector<double> seconds;
    for (size_t i = first; i < first + count && error_.empty(); ++i) {
      for (size_t k = 0; k < kLoadsPerTurn && error_.empty(); ++k) {
        const std::string line = next_line(copies_[i]);
        if (error_.empty()) seconds.push_back(std::strtod(line.c_str(), nullptr));
      }
    }
    return at_mean_speed(seconds);
  }
  const std::string& error() const { return error_; }

 private:
  struct Copy {
    pid_t pid;
    int command, report;
    std::string pending;
  };

  // The copy's next line; on a failure, the error is set and the text is empty.
  std::string next_line(Copy& copy) {
    for (;;) {
      if (const size_t end = copy.pending.find('\n'); end != std::string::npos) {
        std::string line = copy.pending.substr(0, end);
        copy.pending.erase(0, end + 1);
        if (line.starts_with("error ")) {
          error_ = line.substr(6);
          return {};
        }
        return line;
      }
      char buffer[512];
      const ssize_t got = ::read(copy.report, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        error_ = "a copy ended early";
        return {};
      }
      copy.pending.append(buffer, static_cast<size_t>(got));
    }
  }
  void expect(Copy& copy, std::string_view text) {
    const std::string line = next_line(copy);
    if (error_.empty() && line != text) error_ = "a copy said `" + line + "`";
  }

  // A command to a copy that has ended fails with an error rather than
  // ending the benchmark.
  using Handler = void (*)(int);
  const Handler sigpipe_;
  std::vector<Copy> copies_;
  std::string error_;
};

// Every file of the program loaded by the loader alone, each a job of the
// pool, on `threads` threads: the time on the clock in seconds, or an error.
struct FlatOutcome {
  double seconds = 0;
  std::string error;
};

FlatOutcome load_files_apart(kuv::Compiler& compiler, const Program& program, size_t threads) {
  kuv_common::InternScope interning;
  const kuv_common::HygieneScope hygiene(compiler.globals());
  kuv::RequestFiles files(compiler);
  const kuv_bundler::Config config;
  const kuv_node_bundler::KuvLoader loader(compiler, files, program.loader_options(),
                                           config.handle_require);
  std::vector<kuv_common::FileName> names;
  for (const std::string& path : program.paths()) names.push_back(kuv_common::FileName::real(path));
  par::set_thread_count(threads);
  warm_pool(threads);
  par::wait_for_releases();
  const auto start = std::chrono::steady_clock::now();
  auto loaded = par::parallel_map<kuv_bundler::JobState>(
      names, [&loader](const kuv_common::FileName& name) -> kuv_common::Result<void> {
        auto module = loader.load(name);
        if (!module) return kuv_common::fail(std::move(module).error());
        return {};
      });
  const auto stop = std::chrono::steady_clock::now();
  FlatOutcome outcome{.seconds = std::chrono::duration<double>(stop - start).count(), .error = {}};
  if (!loaded) outcome.error = loaded.error().render();
  return outcome;
}

void BM_LoadModuleGraph(benchmark::State& state) {
  constexpr std::array<size_t, 4> kThreads = {1, 2, 4, 8};
  const size_t threads_before = par::thread_count();
  const Program program;
  auto compiler = kuv::make_compiler("APP-ANDROID");

  const HostHeap heap;
  // Untimed: the files into the page cache, and a first failure reported
  // before anything is measured.
  if (auto first = load_program(*compiler, program); !first.error.empty()) {
    state.SkipWithError(first.error.c_str());
    return;
  }
  const std::vector<int> cpus = one_thread_cpus();
  // One load on a pool of `threads`: on one thread, one on each processor.
  auto load_at = [&](size_t threads, std::vector<double>& per_cpu) {
    par::set_thread_count(threads);
    warm_pool(threads);
    return threads == 1 ? load_on_each(*compiler, program, cpus, per_cpu)
                        : load_program(*compiler, program);
  };
  // Untimed too: one load on each processor alone and one at every thread
  // count, so that the heap's arenas and the threads' caches have grown to
  // what loads take before any is timed. Otherwise the first loads on a
  // thread whose arena held little yet take fresh pages, which the kernel
  // clears (seen here: a one-thread load after a four-thread one, 270 to
  // 800 page faults and 20 ms more).
  {
    std::vector<double> unused(cpus.size(), 0.0);
    for (const size_t threads : kThreads) {
      const LoadOutcome outcome = load_at(threads, unused);
      if (!outcome.error.empty()) {
        state.SkipWithError(outcome.error.c_str());
        par::set_thread_count(threads_before);
        return;
      }
    }
  }

  std::array<double, kThreads.size()> totals{};
  std::array<double, kThreads.size()> best{};
  best.fill(std::numeric_limits<double>::infinity());
  std::array<double, kThreads.size()> cpu_totals{};
  std::array<size_t, kThreads.size()> loads{};
  std::array<double, kThreads.size()> system_totals{};
  std::array<long, kThreads.size()> faults{};
  std::vector<double> per_cpu(cpus.size(), 0.0);
  for (auto _ : state) {
    double iteration = 0;
    for (size_t k = 0; k < kThreads.size(); ++k) {
      const LoadOutcome outcome = load_at(kThreads[k], per_cpu);
      if (!outcome.error.empty()) {
        state.SkipWithError(outcome.error.c_str());
        par::set_thread_count(threads_before);
        return;
      }
      totals[k] += outcome.seconds;
      best[k] = std::min(best[k], outcome.seconds);
      cpu_totals[k] += outcome.cpu_seconds;
      system_totals[k] += outcome.system_seconds;
      faults[k] += outcome.faults;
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
      state.counters["sys_ms_" + t] = system_totals[k] / n * 1e3;
      state.counters["faults_" + t] = static_cast<double>(faults[k]) / n;
      state.counters["loads_per_module_" + t] =
          static_cast<double>(loads[k]) / n / static_cast<double>(kModules);
      if (k > 0 && totals[k] > 0) state.counters["speedup_" + t] = totals[0] / totals[k];
      state.counters["best_ms_" + t] = best[k] * 1e3;
      if (k > 0 && best[k] > 0) state.counters["best_speedup_" + t] = best[0] / best[k];
    }
    if (!per_cpu.empty()) {
      const auto [fastest, slowest] = std::minmax_element(per_cpu.begin(), per_cpu.end());
      if (*fastest > 0) state.counters["cpu_spread_1t"] = *slowest / *fastest;
    }
  }
  // The same modules as jobs apart, in turns on 1 and 4 threads.
  {
    constexpr size_t kFlatRounds = 3;
    double one = 0, four = 0;
    double best_one = std::numeric_limits<double>::infinity(), best_four = best_one;
    for (size_t round = 0; round < kFlatRounds; ++round) {
      for (const size_t threads : {size_t{1}, size_t{4}}) {
        FlatOutcome outcome;
        if (threads == 1 && !cpus.empty()) {
          std::vector<double> seconds;
          for (const int cpu : cpus) {
            const PinnedTo pinned(cpu);
            const FlatOutcome one_cpu = load_files_apart(*compiler, program, threads);
            seconds.push_back(one_cpu.seconds);
            if (!one_cpu.error.empty()) outcome.error = one_cpu.error;
          }
          outcome.seconds = at_mean_speed(seconds);
        } else {
          outcome = load_files_apart(*compiler, program, threads);
        }
        if (!outcome.error.empty()) {
          state.SkipWithError(("the files loaded apart: " + outcome.error).c_str());
          par::set_thread_count(threads_before);
          return;
        }
        (threads == 1 ? one : four) += outcome.seconds;
        double& best_of = threads == 1 ? best_one : best_four;
        best_of = std::min(best_of, outcome.seconds);
      }
    }
    par::set_thread_count(threads_before);
    state.counters["flat_ms_1t"] = one / kFlatRounds * 1e3;
    state.counters["flat_ms_4t"] = four / kFlatRounds * 1e3;
    state.counters["flat_speedup_4t"] = one / four;
    state.counters["best_flat_speedup_4t"] = best_one / best_four;
  }
  // The machine's ceiling, measured after the timed loads (no copy runs
  // while they do).
  {
    Copies copies(program, kCeilingCopies, cpus);
    double alone = 0, together = 0;
    double best_alone = std::numeric_limits<double>::infinity(), best_together = best_alone;
    for (size_t round = 0; round < kCeilingRounds; ++round) {
      // Each copy alone in turn, each on its own processor, then all at once.
      std::vector<double> alone_times;
      for (size_t copy = 0; copy < kCeilingCopies; ++copy)
        alone_times.push_back(copies.turn(copy, 1));
      const double one = at_mean_speed(alone_times);
      const double four = copies.turn(0, kCeilingCopies);
      alone += one;
      together += four;
      best_alone = std::min(best_alone, one);
      best_together = std::min(best_together, four);
    }
    if (!copies.error().empty()) {
      state.SkipWithError(("the ceiling's copies: " + copies.error()).c_str());
      return;
    }
    state.counters["ceiling_ms_1x"] = alone / kCeilingRounds * 1e3;
    state.counters["ceiling_ms_4x"] = together / kCeilingRounds * 1e3;
    state.counters["ceiling_4t"] = static_cast<double>(kCeilingCopies) * alone / together;
    state.counters["best_ceiling_4t"] =
        static_cast<double>(kCeilingCopies) * best_alone / best_together;
  }
  state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
  state.counters["cpus_usable"] = static_cast<double>(usable_cpus());
  state.counters["modules"] = static_cast<double>(kModules);
  state.counters["cycles"] = static_cast<double>(program.cycles());
  state.counters["source_MiB"] = static_cast<double>(program.bytes()) / (1024.0 * 1024.0);
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_LoadModuleGraph)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole bundle of the same program, phase by phase, as a request makes
// it: `load` (as above), `prepare` (every module made ready for merging on
// the pool), `merge` (dependencies merged into the entry: aliases inlined,
// modules ordered), `finalize` (constant propagation, dead-code elimination
// to its fixed point, hygiene, fixer, helpers), then the request's own unit
// over the bundle: `chain` (the Kotlin pass chain), `print` and `map` (the
// bundle's source map built), each in milliseconds per bundle, on 1 and 8
// threads (`<phase>_ms_<n>t`). The preparation is also timed on 2 and 4
// threads, and the alias inliner alone, on every module of the program
// gathered into one container as merging gathers them, on 1, 2, 4 and 8
// (`prepare_speedup_<n>t`, `inline_ms_<n>t`, `inline_speedup_<n>t`).
// `shaker_runs` counts the dead-code elimination's runs over the bundle.
//
// Memory, from one untimed bundle on one thread before the timed ones: what
// the C++ code holds (heap blocks in use, as the add-on's allocator counts
// them when the benchmark is built with it, plus the node regions held)
// before the load (`held_MiB_before_load`), when each phase ends
// (`held_MiB_after_<phase>`) and the most it reached during the phase
// (`peak_MiB_in_<phase>`), sampled by a thread of its own every 200
// microseconds. The growth in `load` is what the loaded modules (their
// trees and records) hold, the growth in `prepare` what preparation adds
// (each module's lists and the statements it writes; the trees move, they
// are not copied), and the growth past `finalize` what the outputs take.
// A bundle request gives back the records of the modules merged into the
// entry before it finalizes; the phases here keep them to the end, so from
// `finalize` on they hold that much more than the request does.
struct Phases {
  double load = 0, prepare = 0, merge = 0, finalize = 0, chain = 0, print = 0, map = 0,
         inline_alone = 0;
  size_t shaker_runs = 0;
  std::string error;
};

constexpr std::array<const char*, 7> kPhaseNames = {"load",  "prepare", "merge", "finalize",
                                                    "chain", "print",   "map"};

// Bytes the heap has handed out and not taken back: the add-on's allocator's
// own count when the benchmark runs on it (refreshed first), else the
// system allocator's.
size_t heap_in_use() {
#if defined(KUV_BENCH_ADDON_ALLOCATOR)
  uint64_t epoch = 1;
  size_t size = sizeof(epoch);
  kuvje_mallctl("epoch", &epoch, &size, &epoch, size);
  size_t allocated = 0;
  size = sizeof(allocated);
  if (kuvje_mallctl("stats.allocated", &allocated, &size, nullptr, 0) != 0) return 0;
  return allocated;
#else
  const struct mallinfo2 heap = ::mallinfo2();
  return heap.uordblks + heap.hblkhd;
#endif
}

// Bytes the process's C++ code holds now: heap blocks in use and node
// regions not yet given back (they are mapped apart from the heap).
size_t bytes_held() {
  const auto regions = static_cast<size_t>(std::max<int64_t>(0, kuv_ast::detail::regions_in_use()));
  return heap_in_use() + regions * kuv_ast::detail::kRegionSize;
}

// What the memory did in each phase of one bundle: `held` when the phase
// ended, `peak` the most seen while it ran. Absent (no probe) for timed
// bundles, which then pay nothing for it.
class MemoryProbe {
 public:
  MemoryProbe() : sampler_([this] { sample(); }) {}
  ~MemoryProbe() {
    stop_.store(true);
    sampler_.join();
  }
  MemoryProbe(const MemoryProbe&) = delete;
  MemoryProbe& operator=(const MemoryProbe&) = delete;

  // Closes phase `index`: the figure now, and the peak since the last close.
  void end_phase(size_t index) {
    const size_t now = bytes_held();
    held_[index] = now;
    peak_[index] = std::max(now, peak_since_.exchange(now));
  }
  double before_mib() const { return static_cast<double>(before_) / (1 << 20); }
  double held_mib(size_t index) const { return static_cast<double>(held_[index]) / (1 << 20); }
  double peak_mib(size_t index) const { return static_cast<double>(peak_[index]) / (1 << 20); }

 private:
  void sample() {
    while (!stop_.load()) {
      const size_t now = bytes_held();
      size_t seen = peak_since_.load();
      while (now > seen && !peak_since_.compare_exchange_weak(seen, now)) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  std::array<size_t, kPhaseNames.size()> held_{};
  std::array<size_t, kPhaseNames.size()> peak_{};
  size_t before_ = bytes_held();
  std::atomic<size_t> peak_since_{before_};
  std::atomic<bool> stop_{false};
  std::thread sampler_;
};

using Seconds = std::chrono::duration<double>;

template <class F>
double timed(F&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return Seconds(std::chrono::steady_clock::now() - start).count();
}

Phases bundle_program(kuv::Compiler& compiler, const Program& program, bool all_phases,
                      MemoryProbe* probe = nullptr) {
  Phases out;
  size_t phase = 0;
  auto end_phase = [&] {
    if (probe != nullptr) probe->end_phase(phase);
    ++phase;
  };
  kuv_common::InternScope interning;
  kuv::RequestFiles files(compiler);
  kuv::KotlinOptions options = program.loader_options();
  kuv_bundler::Bundler bundler(
      compiler.globals(), compiler.source_registry(),
      std::make_unique<kuv_node_bundler::KuvLoader>(compiler, files, options, false),
      kuv::environment_resolver(true, {}, true), kuv_bundler::Config{},
      std::make_unique<kuv_node_bundler::ImportMetaHook>());
  const kuv_common::FileName entry = kuv_common::FileName::real(program.entry());
  kuv_common::Result<std::optional<kuv_bundler::TransformedModule>> loaded = std::nullopt;
  out.load = timed([&] { loaded = bundler.load_transformed(entry, true); });
  end_phase();
  if (!loaded) {
    out.error = loaded.error().render();
    return out;
  }
  // The linking steps one by one, as `Bundler::chunk` takes them.
  auto plan = kuv_bundler::plan(bundler.scope(), {{"main.kuv", **loaded}});
  if (!plan) {
    out.error = plan.error().render();
    return out;
  }
  kuv_bundler::Ctx ctx;
  ctx.graph = std::move(plan->graph);
  ctx.run_order = std::move(plan->run);
  kuv_bundler::record_star_reexports(bundler.scope(), plan->reached_modules, ctx);
  const kuv_bundler::ModuleId entry_id = plan->reached_modules.front();
  kuv_common::Result<std::vector<kuv_bundler::Modules>> prepared =
      std::vector<kuv_bundler::Modules>{};
  out.prepare = timed([&] {
    prepared = par::parallel_map<kuv_bundler::JobState>(
        plan->reached_modules,
        [&](kuv_bundler::ModuleId id) { return bundler.get_for_merging(ctx, id, id == entry_id); });
  });
  end_phase();
  if (!prepared) {
    out.error = prepared.error().render();
    return out;
  }
  if (!all_phases) return out;

  kuv_bundler::PreparedModules all;
  for (size_t i = 0; i < plan->reached_modules.size(); ++i) {
    all.insert(plan->reached_modules[i], std::move((*prepared)[i]));
  }
  // The inliner alone, over a copy of every prepared module in one
  // container (not while memory is measured: the copy is not the
  // request's).
  if (probe == nullptr) {
    kuv_bundler::Modules gathered = kuv_bundler::Modules::empty(bundler.link_ctxt());
    for (const auto& [id, modules] : all) gathered.push_all(modules);
    kuv_common::HygieneScope installed(bundler.globals());
    kuv_common::Result<void> inlined;
    out.inline_alone =
        timed([&] { inlined = kuv_bundler::inline_::inline_(bundler.link_ctxt(), gathered); });
    if (!inlined) {
      out.error = inlined.error().render();
      return out;
    }
  }
  kuv_bundler::Modules merged = *all.erase(entry_id);
  kuv_common::Result<void> done;
  out.merge = timed([&] { done = bundler.merge_into_entry(ctx, entry_id, merged, all); });
  end_phase();
  if (!done) {
    out.error = done.error().render();
    return out;
  }
  std::vector<kuv_bundler::Bundle> bundles;
  bundles.push_back(kuv_bundler::Bundle{.kind = kuv_bundler::BundleNamed{"main.kuv"},
                                        .id = entry_id,
                                        .module = std::move(merged).into_module(),
                                        .deps = {},
                                        .added_code = {}});
  kuv_common::Result<std::vector<kuv_bundler::Bundle>> finalized =
      std::vector<kuv_bundler::Bundle>{};
  {
    kuv_common::HygieneScope installed(bundler.globals());
    out.finalize = timed([&] { finalized = bundler.finalize(std::move(bundles)); });
  }
  end_phase();
  out.shaker_runs = bundler.shaker_runs();
  if (!finalized) {
    out.error = finalized.error().render();
    return out;
  }

  // The request's unit over the bundle, its map wanted, as a bundle
  // request builds it.
  options.output.out_dir = (fs::path(options.input.root).parent_path() / "out").string();
  options.output.source_map = (fs::path(options.input.root).parent_path() / "map").string();
  options.output.extname = "kt";
  const kuv::Placement placement = kuv::Placement::of(options.input, options.output);
  kuv::MapSettings map_settings;
  map_settings.source_name = std::nullopt;
  map_settings.base_dir = placement.root;
  map_settings.collect_names = false;
  map_settings.inline_sources = true;
  kuv::Unit unit(compiler, finalized->front().module, nullptr, placement, map_settings);
  const auto chain = [&compiler, bundle_options = kuv::for_bundle(options.output),
                      package = options.output.package](kuv_ast::Module& module) {
    return compiler.transform_kotlin(module, package, bundle_options);
  };
  kuv_common::Result<void> step;
  out.chain = timed([&] { step = unit.transform(chain); });
  end_phase();
  if (step) {
    out.print = timed([&] { step = unit.print(kuv_ast::TargetLanguage::Kotlin); });
    end_phase();
  }
  if (step) {
    out.map = timed([&] { step = unit.map(); });
    end_phase();
  }
  if (!step) out.error = step.error().render();
  benchmark::DoNotOptimize(unit.output());
  return out;
}

void BM_BundleModuleGraph(benchmark::State& state) {
  constexpr std::array<size_t, 4> kThreads = {1, 2, 4, 8};
  const size_t threads_before = par::thread_count();
  const Program program;
  auto compiler = kuv::make_compiler("APP-ANDROID");
  // The untimed bundle that measures memory, on one thread.
  par::set_thread_count(1);
  warm_pool(1);
  std::optional<MemoryProbe> probe(std::in_place);
  const Phases first = bundle_program(*compiler, program, true, &*probe);
  std::array<std::pair<double, double>, kPhaseNames.size()> memory{};
  for (size_t p = 0; p < kPhaseNames.size(); ++p)
    memory[p] = {probe->held_mib(p), probe->peak_mib(p)};
  const double held_before = probe->before_mib();
  probe.reset();  // the sampler stops before anything is timed
  if (!first.error.empty()) {
    state.SkipWithError(first.error.c_str());
    par::set_thread_count(threads_before);
    return;
  }
  std::array<Phases, kThreads.size()> totals{};
  for (auto _ : state) {
    double iteration = 0;
    for (size_t k = 0; k < kThreads.size(); ++k) {
      par::set_thread_count(kThreads[k]);
      warm_pool(kThreads[k]);
      const Phases phases = bundle_program(*compiler, program, true);
      if (!phases.error.empty()) {
        state.SkipWithError(phases.error.c_str());
        par::set_thread_count(threads_before);
        return;
      }
      Phases& total = totals[k];
      total.load += phases.load;
      total.prepare += phases.prepare;
      total.merge += phases.merge;
      total.finalize += phases.finalize;
      total.chain += phases.chain;
      total.print += phases.print;
      total.map += phases.map;
      total.inline_alone += phases.inline_alone;
      iteration += phases.load + phases.prepare + phases.merge + phases.finalize + phases.chain +
                   phases.print + phases.map;
    }
    state.SetIterationTime(iteration);
  }
  par::set_thread_count(threads_before);
  const auto n = static_cast<double>(state.iterations());
  if (n == 0) return;
  for (size_t k = 0; k < kThreads.size(); ++k) {
    const std::string t = std::to_string(kThreads[k]) + "t";
    const Phases& total = totals[k];
    if (kThreads[k] == 1 || kThreads[k] == 8) {
      state.counters["load_ms_" + t] = total.load / n * 1e3;
      state.counters["merge_ms_" + t] = total.merge / n * 1e3;
      state.counters["finalize_ms_" + t] = total.finalize / n * 1e3;
      state.counters["chain_ms_" + t] = total.chain / n * 1e3;
      state.counters["print_ms_" + t] = total.print / n * 1e3;
      state.counters["map_ms_" + t] = total.map / n * 1e3;
    }
    state.counters["prepare_ms_" + t] = total.prepare / n * 1e3;
    state.counters["inline_ms_" + t] = total.inline_alone / n * 1e3;
    if (k > 0) {
      state.counters["prepare_speedup_" + t] = totals[0].prepare / total.prepare;
      state.counters["inline_speedup_" + t] = totals[0].inline_alone / total.inline_alone;
    }
  }
  state.counters["shaker_runs"] = static_cast<double>(first.shaker_runs);
  state.counters["held_MiB_before_load"] = held_before;
  for (size_t p = 0; p < kPhaseNames.size(); ++p) {
    state.counters[std::string("held_MiB_after_") + kPhaseNames[p]] = memory[p].first;
    state.counters[std::string("peak_MiB_in_") + kPhaseNames[p]] = memory[p].second;
  }
  kuv_bench::report_peak_memory(state);
}

BENCHMARK(BM_BundleModuleGraph)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
