// Loading a program's modules in parallel: what is stored, and which
// failure is reported, must not depend on the number of threads or on the
// order in which the pool starts jobs.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_common/parallel.hpp"
#include "record_dump.hpp"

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

std::unique_ptr<Fixture> fixture_of(const Program& program) {
  auto f = std::make_unique<Fixture>(std::initializer_list<std::pair<const std::string, std::string>>{},
                                     kuv_bundler::Config{}, program.resolutions);
  for (const auto& [path, text] : program.files) f->loader->add_file(path, text);
  return f;
}

TEST(LoadGraph, RecordsDoNotDependOnThreadsOrJobOrder) {
  PoolSettings restore;
  Program program;
  // Diamonds, a shared utility and a cycle.
  program.module("main", {"a", "b", "util"});
  program.module("a", {"c", "util"});
  program.module("b", {"c", "d"});
  program.module("c", {"util", "d"});
  program.module("d", {"e"});
  program.module("e", {"d"});
  program.module("util", {});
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
    // Racing jobs may load one file twice; alone, each file loads once.
    if (run.threads == 1) {
      EXPECT_EQ(f->loader->loads(), 7);
    }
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

TEST(LoadGraph, ALongChainLoadsOnOneAndManyThreads) {
  PoolSettings restore;
  constexpr int kModules = 5000;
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
  }
}

}  // namespace
