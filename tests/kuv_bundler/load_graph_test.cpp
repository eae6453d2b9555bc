// Loading a program's modules in parallel: what is stored, and which
// failure is reported, must not depend on the number of threads or on the
// order in which the pool starts jobs; deep modules load on pool threads,
// and bundlers sharing one compiler's globals and registry load at once.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <initializer_list>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/parallel.hpp"
#include "parsed_source.hpp"
#include "record_dump.hpp"
#include "stack_thread.hpp"

namespace {

namespace par = kuv_common::parallel;
using kuv_bundler::ModuleId;
using kuv_bundler::test::apply;
using kuv_bundler::test::describe;
using kuv_bundler::test::dump_records;
using kuv_bundler::test::Fixture;
using kuv_bundler::test::load_runs;
using kuv_bundler::test::LoadRun;
using kuv_bundler::test::PoolSettings;

struct Program {
  std::vector<std::pair<std::string, std::string>> files;  // path, text
  std::map<std::string, std::string> resolutions;           // "base|specifier" -> path

  // `path` importing each of `imports` (paths in /w, without extension).
  void module(const std::string& name, const std::vector<std::string>& imports,
              std::string body = "") {
    std::string text;
    for (const std::string& dep : imports) {
      text += "import { v as " + dep + "_v } from './" + dep + "';\n";
      resolutions["/w/" + name + ".kuv|./" + dep] = "/w/" + dep + ".kuv";
      body += "use(" + dep + "_v);\n";
    }
    files.emplace_back("/w/" + name + ".kuv", text + "export const v = 1;\n" + body);
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> out;
    for (const auto& [path, text] : files) out.push_back(path);
    return out;
  }

  // A dependency that does not exist on disk.
  void missing(const std::string& from, const std::string& name) {
    resolutions["/w/" + from + ".kuv|./" + name] = "/w/" + name + ".kuv";
  }
};

// Diamonds, a shared utility and a cycle.
Program diamonds() {
  Program program;
  program.module("main", {"a", "b", "util"});
  program.module("a", {"c", "util"});
  program.module("b", {"c", "d"});
  program.module("c", {"util", "d"});
  program.module("d", {"e"});
  program.module("e", {"d"});
  program.module("util", {});
  return program;
}

std::unique_ptr<Fixture> fixture_of(const Program& program) {
  auto f = std::make_unique<Fixture>(std::initializer_list<std::pair<const std::string, std::string>>{},
                                     kuv_bundler::Config{}, program.resolutions);
  for (const auto& [path, text] : program.files) f->loader->add_file(path, text);
  return f;
}

TEST(LoadGraph, RecordsDoNotDependOnThreadsOrJobOrder) {
  PoolSettings restore;
  const Program program = diamonds();
  std::string first;
  for (const LoadRun& run : load_runs()) {
    apply(run);
    auto f = fixture_of(program);
    auto loaded = f->load("/w/main.kuv", true);
    ASSERT_TRUE(loaded) << loaded.error().render();
    const std::string text = dump_records(*f->bundler, program.paths());
    if (first.empty()) {
      first = text;
      EXPECT_NE(text.find("/w/e.kuv es6\n  import ./d -> /w/d.kuv top-level: d_v@/w/e.kuv.local=v@/w/d.kuv.export"),
                std::string::npos)
          << text;
    } else {
      EXPECT_EQ(text, first) << describe(run);
    }
    // Each file loads once, however many jobs reach it at once.
    EXPECT_EQ(f->loader->loads(), 7) << describe(run);
  }
}

TEST(LoadGraph, TheFailureReportedIsTheOneASequentialLoadMeetsFirst) {
  PoolSettings restore;
  Program program;
  program.module("main", {"a", "b"});
  std::string previous = "a";
  for (int i = 0; i < 10; ++i) {
    const std::string next = "a" + std::to_string(i);
    program.module(previous, {next});
    previous = next;
  }
  program.module(previous, {"m"});
  program.module("b", {"bad2", "m"});
  program.missing("b", "bad2");
  program.module("m", {"bad1"});
  program.missing("m", "bad1");
  for (const LoadRun& run : load_runs()) {
    apply(run);
    for (int attempt = 0; attempt < 10; ++attempt) {
      auto f = fixture_of(program);
      auto loaded = f->load("/w/main.kuv", true);
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().chain(),
                (std::vector<std::string_view>{"Bundler.load() failed",
                                               "Bundler.loader.load(/w/bad1.kuv) failed",
                                               "No such file or directory (os error 2)"}))
          << describe(run) << ", attempt " << attempt;
    }
  }
}

// A module whose own analysis fails is what the load reports, although
// what it names fails to load too, from another importer; and no file is
// loaded twice on the way.
TEST(LoadGraph, AModuleWhoseAnalysisFailsReportsItsOwnFailure) {
  PoolSettings restore;
  struct Case {
    const char* name;
    std::string a_text;
    std::vector<std::string_view> chain;
  };
  const std::vector<Case> cases = {
      {"unsupported export",
       "import { v as gone_v } from './gone';\nimport { v as b_v } from './b';\n"
       "export enum E { A }\nuse(gone_v, b_v);\n",
       {"failed to analyze module", "Decl in ExportDecl: enum E"}},
      {"unresolved source",
       "import { v as gone_v } from './gone';\nimport { v as b_v } from './b';\n"
       "import { v as no_v } from './nowhere';\nexport const v = 1;\nuse(gone_v, b_v, no_v);\n",
       {"failed to analyze module", "failed to resolve ./nowhere from /w/a.kuv",
        "no such module"}},
  };
  for (const Case& c : cases) {
    Program program;
    program.module("main", {"a", "c"});
    program.files.emplace_back("/w/a.kuv", c.a_text);
    program.resolutions["/w/a.kuv|./b"] = "/w/b.kuv";
    program.missing("a", "gone");
    // Named by `a` and by `c`: only `c`'s import loads them.
    program.module("b", {});
    program.module("c", {"b", "gone"});
    for (const LoadRun& run : load_runs()) {
      apply(run);
      auto f = fixture_of(program);
      auto loaded = f->load("/w/main.kuv", true);
      ASSERT_FALSE(loaded) << c.name;
      EXPECT_EQ(loaded.error().chain(), c.chain) << c.name << ", " << describe(run);
      for (const auto& [path, count] : f->loader->loads_by_name()) {
        EXPECT_EQ(count, 1) << c.name << ": " << path << ", " << describe(run);
      }
    }
  }
}

// A module's job goes on with its last dependency itself and starts jobs
// for the others, and no job waits for another: however long a chain of
// modules, each loads at the depth of the stack where the first did.
// ThreadSanitizer records the whole stack at every hand-off between threads:
// that build checks a shorter chain, the others a long one.
#if defined(__SANITIZE_THREAD__)
constexpr int kChainModules = 400;
#else
constexpr int kChainModules = 5000;
#endif

TEST(LoadGraph, ALongChainLoadsOnOneAndManyThreads) {
  PoolSettings restore;
  constexpr int kModules = kChainModules;
  Program program;
  for (int i = 0; i < kModules; ++i) {
    std::vector<std::string> imports;
    if (i + 1 < kModules) imports.push_back("m" + std::to_string(i + 1));
    program.module("m" + std::to_string(i), imports);
  }
  for (size_t threads : {1, 8}) {
    par::set_thread_count(threads);
    auto f = fixture_of(program);
    auto loaded = f->load("/w/m0.kuv", true);
    ASSERT_TRUE(loaded) << loaded.error().render();
    EXPECT_EQ(f->loader->loads(), kModules);
    EXPECT_TRUE(f->bundler->scope().get_module(ModuleId(kModules - 1)));
    // Nested, each link held a few hundred bytes of the stack or more.
    EXPECT_LT(f->loader->widest_stack_between_loads(), 16u * 1024) << threads << " threads";
  }
}

TEST(LoadGraph, ADependencyNestedToTheParsersLimitLoadsOnAPoolThread) {
  PoolSettings restore;
  struct Shape {
    const char* name;
    std::function<std::string(size_t)> make;
  };
  const std::vector<Shape> shapes = {
      {"arrays",
       [](size_t n) {
         return "export const deep = " + kuv_test::repeat("[", n) + "1" +
                kuv_test::repeat("]", n) + ";\n";
       }},
      {"blocks",
       [](size_t n) {
         return "export const deep = 1;\n" + kuv_test::repeat("if (deep) { ", n) + "use(deep);" +
                kuv_test::repeat(" }", n) + "\n";
       }},
  };
  for (const Shape& shape : shapes) {
    size_t depth = 0;
    ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, [&] {
      depth = kuv_test::deepest_parsed(shape.make, 100000);
    }));
    EXPECT_GT(depth, 100u) << shape.name;
    for (size_t threads : {1, 8}) {
      par::set_thread_count(threads);
      Program program;
      program.module("main", {"deep"});
      program.files.emplace_back("/w/deep.kuv", shape.make(depth));
      auto f = fixture_of(program);
      auto loaded = f->load("/w/main.kuv", true);
      ASSERT_TRUE(loaded) << shape.name << ": " << loaded.error().render();
      // The entry loads on the caller's thread, where the request's later
      // work on its tree runs; every dependency in a job.
      EXPECT_EQ(f->loader->loaded_off_pool(), std::set<std::string>{"/w/main.kuv"})
          << shape.name << ", " << threads << " threads";
      const std::string records = dump_records(*f->bundler, {"/w/deep.kuv"});
      EXPECT_NE(records.find("export deep@/w/deep.kuv.local"), std::string::npos)
          << shape.name << ":\n" << records.substr(0, 2000);
    }
  }
}

TEST(LoadGraph, TwoBundlersLoadAtOnceOnOneGlobalsAndRegistry) {
  PoolSettings restore;
  par::set_thread_count(8);
  const Program program = diamonds();
  std::string alone;
  {
    auto f = fixture_of(program);
    auto loaded = f->load("/w/main.kuv", true);
    ASSERT_TRUE(loaded) << loaded.error().render();
    alone = dump_records(*f->bundler, program.paths());
  }
  Fixture shared({});
  std::map<std::string, std::string> files(program.files.begin(), program.files.end());
  constexpr int kBundlers = 2;
  std::vector<std::unique_ptr<kuv_bundler::Bundler>> bundlers(kBundlers);
  std::vector<std::string> failures(kBundlers);
  std::latch start(kBundlers);
  std::vector<std::thread> threads;
  const uint32_t generation = kuv_common::InternScope::installed();
  for (int i = 0; i < kBundlers; ++i) {
    threads.emplace_back([&, i] {
      kuv_common::InternScope joined(generation);
      start.arrive_and_wait();
      bundlers[i] = std::make_unique<kuv_bundler::Bundler>(
          shared.globals, shared.registry,
          std::make_unique<kuv_bundler::test::MemoryLoad>(shared.registry, files),
          std::make_unique<kuv_bundler::test::TableResolve>(program.resolutions),
          kuv_bundler::Config{}, std::make_unique<kuv_bundler::test::NoHook>());
      auto loaded = bundlers[i]->load_transformed(kuv_common::FileName::real("/w/main.kuv"), true);
      if (!loaded) failures[i] = loaded.error().render();
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kBundlers; ++i) {
    EXPECT_EQ(failures[i], "") << "bundler " << i;
    EXPECT_EQ(dump_records(*bundlers[i], program.paths()), alone) << "bundler " << i;
  }
}

// Holds each load of one file until a second load of it starts, or a while
// has passed, so that two loads of it that the pool starts together surely
// overlap instead of one finding the other's module stored.
class OverlapLoad final : public kuv_bundler::Load {
 public:
  OverlapLoad(std::unique_ptr<kuv_bundler::test::MemoryLoad> inner, std::string held)
      : inner_(std::move(inner)), held_(std::move(held)) {}

  kuv_common::Result<kuv_bundler::LoadedModule> load(
      const kuv_common::FileName& name) const override {
    if (name.text() == held_) {
      std::unique_lock lock(mutex_);
      ++started_;
      arrived_.notify_all();
      arrived_.wait_for(lock, std::chrono::milliseconds(300), [&] { return started_ >= 2; });
    }
    return inner_->load(name);
  }

  int started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  std::unique_ptr<kuv_bundler::test::MemoryLoad> inner_;
  std::string held_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  mutable int started_ = 0;
};

// A bundler over `files` whose loads of `held` are held as OverlapLoad
// holds them, resolving by `table`; `load` is set to its loader.
std::unique_ptr<kuv_bundler::Bundler> overlap_bundler(
    Fixture& f, const std::map<std::string, std::string>& files, const std::string& held,
    std::map<std::string, std::string> table, const OverlapLoad*& load) {
  auto overlap = std::make_unique<OverlapLoad>(
      std::make_unique<kuv_bundler::test::MemoryLoad>(f.registry, files), held);
  load = overlap.get();
  return std::make_unique<kuv_bundler::Bundler>(
      f.globals, f.registry, std::move(overlap),
      std::make_unique<kuv_bundler::test::TableResolve>(std::move(table)), kuv_bundler::Config{},
      std::make_unique<kuv_bundler::test::NoHook>());
}

TEST(LoadGraph, AFileNamedTwiceInARowIsLoadedOnceFromThatModule) {
  PoolSettings restore;
  par::set_thread_count(8);
  Fixture f({});
  std::map<std::string, std::string> files = {
      {"/w/main.kuv", "import { a } from './x';\nimport { b } from './x.kuv';\nuse(a, b);\n"},
      {"/w/x.kuv", "export const a = 1, b = 2;\n"}};
  const OverlapLoad* load = nullptr;
  auto bundler = overlap_bundler(
      f, files, "/w/x.kuv",
      {{"/w/main.kuv|./x", "/w/x.kuv"}, {"/w/main.kuv|./x.kuv", "/w/x.kuv"}}, load);
  auto loaded = bundler->load_transformed(kuv_common::FileName::real("/w/main.kuv"), true);
  ASSERT_TRUE(loaded) << loaded.error().render();
  // Two sources, one file: the module has both imports, and one load of it.
  EXPECT_EQ((*loaded)->imports->specifiers.size(), 2u);
  EXPECT_EQ(load->started(), 1);
}

// Two modules whose jobs run at once both import one file: the second job
// to reach it leaves it to the first, whose load is held until a second
// load would have started.
TEST(LoadGraph, AFileTwoJobsReachAtOnceIsLoadedOnce) {
  PoolSettings restore;
  par::set_thread_count(8);
  Fixture f({});
  std::map<std::string, std::string> files = {
      {"/w/main.kuv", "import { a } from './a';\nimport { b } from './b';\nuse(a, b);\n"},
      {"/w/a.kuv", "import { x } from './x';\nexport const a = x;\n"},
      {"/w/b.kuv", "import { x } from './x';\nexport const b = x;\n"},
      {"/w/x.kuv", "export const x = 1;\n"}};
  const OverlapLoad* load = nullptr;
  auto bundler = overlap_bundler(f, files, "/w/x.kuv",
                                 {{"/w/main.kuv|./a", "/w/a.kuv"},
                                  {"/w/main.kuv|./b", "/w/b.kuv"},
                                  {"/w/a.kuv|./x", "/w/x.kuv"},
                                  {"/w/b.kuv|./x", "/w/x.kuv"}},
                                 load);
  auto loaded = bundler->load_transformed(kuv_common::FileName::real("/w/main.kuv"), true);
  ASSERT_TRUE(loaded) << loaded.error().render();
  EXPECT_EQ(load->started(), 1);
  // Both importers' records name the one stored module.
  auto x = bundler->scope().get_module_by_path(kuv_common::FileName::real("/w/x.kuv"));
  ASSERT_TRUE(x);
  for (const char* importer : {"/w/a.kuv", "/w/b.kuv"}) {
    auto record = bundler->scope().get_module_by_path(kuv_common::FileName::real(importer));
    ASSERT_TRUE(record) << importer;
    ASSERT_EQ(record->imports->specifiers.size(), 1u) << importer;
    EXPECT_EQ(record->imports->specifiers[0].first.module_id, x->id) << importer;
  }
}

}  // namespace

namespace {

// Loads through `inner`, but breaks an invariant on one file.
class BreakingLoad final : public kuv_bundler::Load {
 public:
  BreakingLoad(std::unique_ptr<kuv_bundler::Load> inner, std::string broken)
      : inner_(std::move(inner)), broken_(std::move(broken)) {}
  kuv_common::Result<kuv_bundler::LoadedModule> load(
      const kuv_common::FileName& name) const override {
    if (name.text() == broken_) kuv_common::internal_failure("loader invariant broken");
    return inner_->load(name);
  }

 private:
  std::unique_ptr<kuv_bundler::Load> inner_;
  std::string broken_;
};

TEST(LoadGraph, AnInternalFailureInADependencysJobIsReportedAsItIs) {
  Program program;
  program.module("main", {"a"});
  program.module("a", {});
  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals globals;
  auto registry = kuv_common::SourceRegistry::create();
  auto memory = std::make_unique<kuv_bundler::test::MemoryLoad>(
      registry, std::map<std::string, std::string>(program.files.begin(), program.files.end()));
  kuv_bundler::Bundler bundler(
      globals, registry, std::make_unique<BreakingLoad>(std::move(memory), "/w/a.kuv"),
      std::make_unique<kuv_bundler::test::TableResolve>(program.resolutions), kuv_bundler::Config{},
      std::make_unique<kuv_bundler::test::NoHook>());
  auto loaded = bundler.load_transformed(kuv_common::FileName::real("/w/main.kuv"), true);
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.error().render().find("loader invariant broken"), std::string::npos)
      << loaded.error().render();
}

}  // namespace
