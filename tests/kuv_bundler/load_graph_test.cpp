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
#include "kuv_common/failure.hpp"
#include "kuv_common/parallel.hpp"

namespace {

namespace par = kuv_common::parallel;
using kuv_bundler::ModuleId;
using kuv_bundler::Specifier;
using kuv_bundler::TransformedModule;
using kuv_bundler::test::Fixture;
using kuv_common::HygieneContext;

// Restores the pool's defaults after a test that changed them.
struct PoolSettings {
  ~PoolSettings() {
    par::set_thread_count(0);
    par::set_job_order(par::JobOrder::List);
  }
};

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

// Every stored module's records and the contexts of its identifiers, with
// ids written as file names and contexts as the mark's file and role.
std::string dump(Fixture& f) {
  std::map<ModuleId, TransformedModule> modules;
  for (uint32_t id = 0;; ++id) {
    auto module = f.bundler->scope().get_module(ModuleId(id));
    if (!module) break;
    modules.emplace(ModuleId(id), *module);
  }
  std::unordered_map<uint32_t, std::string> names;  // context -> its name
  std::map<ModuleId, std::string> files;
  for (const auto& [id, module] : modules) {
    const std::string file = module.source_file->name().text();
    files[id] = file;
    names[module.local_ctxt().value] = file + ".local";
    names[module.export_ctxt().value] = file + ".export";
  }
  {
    kuv_common::HygieneScope installed(f.globals);
    names[HygieneContext::empty().apply_mark(f.bundler->unresolved_mark()).value] = "global";
  }
  names[0] = "empty";
  size_t others = 0;
  auto ctxt = [&](HygieneContext c) -> std::string {
    auto [it, added] = names.try_emplace(c.value, "other" + std::to_string(others));
    others += added;
    return it->second;
  };
  auto spell = [&](const Specifier& specifier) {
    if (const auto* one = std::get_if<kuv_bundler::SingleSpecifier>(&specifier)) {
      std::string out = one->local.sym().str() + "@" + ctxt(one->local.ctxt());
      if (one->alias) out += "=" + one->alias->sym().str() + "@" + ctxt(one->alias->ctxt());
      return out;
    }
    const auto& ns = std::get<kuv_bundler::NamespaceSpecifier>(specifier);
    return "*" + ns.local.sym().str() + "@" + ctxt(ns.local.ctxt());
  };
  std::map<std::string, std::string> by_file;
  for (const auto& [id, module] : modules) {
    std::string out;
    for (const auto& [source, specifiers] : module.imports->specifiers) {
      out += "  import " + source.src.value.str() + " -> " + files[source.module_id] + ":";
      for (const auto& s : specifiers) out += " " + spell(s);
      out += "\n";
    }
    for (const auto& item : module.exports->items) out += "  export " + spell(item) + "\n";
    struct Idents : kuv_visit::Visit<Idents> {
      std::vector<const kuv_ast::Ident*> found;
      void visit_ident(const kuv_ast::Ident& ident) { found.push_back(&ident); }
    } idents;
    idents.visit_module(*module.module);
    out += "  names:";
    for (const kuv_ast::Ident* ident : idents.found) {
      out += " " + ident->sym.str() + "@" + ctxt(ident->span.ctxt);
    }
    by_file[files[id]] = out + "\n";
  }
  std::string text;
  for (const auto& [file, out] : by_file) text += file + "\n" + out;
  return text;
}

struct LoadRun {
  size_t threads;
  par::JobOrder order;
  uint64_t seed;
};

const std::vector<LoadRun> kRuns = {{1, par::JobOrder::List, 0},
                                {8, par::JobOrder::List, 0},
                                {8, par::JobOrder::Reverse, 0},
                                {8, par::JobOrder::Shuffled, 7},
                                {3, par::JobOrder::Shuffled, 1234}};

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
  for (const LoadRun& run : kRuns) {
    par::set_thread_count(run.threads);
    par::set_job_order(run.order, run.seed);
    auto f = fixture_of(program);
    auto loaded = f->load("/w/main.kuv", true);
    ASSERT_TRUE(loaded) << loaded.error().render();
    const std::string text = dump(*f);
    if (first.empty()) {
      first = text;
      EXPECT_NE(text.find("/w/e.kuv\n  import ./d -> /w/d.kuv: d_v@/w/e.kuv.local=v@/w/d.kuv.export"),
                std::string::npos)
          << text;
    } else {
      EXPECT_EQ(text, first) << run.threads << " threads";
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
  for (const LoadRun& run : kRuns) {
    par::set_thread_count(run.threads);
    par::set_job_order(run.order, run.seed);
    for (int attempt = 0; attempt < 10; ++attempt) {
      auto f = fixture_of(program);
      auto loaded = f->load("/w/main.kuv", true);
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().chain(),
                (std::vector<std::string_view>{"Bundler.load() failed",
                                               "Bundler.loader.load(/w/bad1.kuv) failed",
                                               "No such file or directory (os error 2)"}))
          << run.threads << " threads, attempt " << attempt;
    }
  }
}

TEST(LoadGraph, ALongChainLoadsOnOneAndManyThreads) {
  PoolSettings restore;
#if defined(__SANITIZE_THREAD__)
  // The thread sanitizer keeps state for every frame of the nested jobs: a
  // chain this deep exhausts the machine's memory there, and the races are
  // as well checked a few hundred levels down.
  constexpr int kModules = 300;
#else
  constexpr int kModules = 5000;
#endif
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

namespace {

// Loads through `inner`, but breaks an invariant on one file.
class BreakingLoad final : public kuv_bundler::Load {
 public:
  BreakingLoad(std::unique_ptr<kuv_bundler::Load> inner, std::string broken)
      : inner_(std::move(inner)), broken_(std::move(broken)) {}
  kuv::Result<kuv_bundler::LoadedModule> load(const kuv_common::FileName& name) const override {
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
