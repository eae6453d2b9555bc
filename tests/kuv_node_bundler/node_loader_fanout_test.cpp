// A program of two hundred modules on disk, loaded through the bundle
// requests' own loader and caching resolver at once on eight pool threads:
// shared utilities that every module reaches, diamonds and a cycle, so that
// many jobs ask for the same files, numbers and cache entries together.
// The modules are then planned, prepared at once and merged; a third of them
// read `import.meta`, so the hook is asked and fresh marks are made on the
// pool threads. Beside them, modules pass names on with `export *` (each
// star source re-exported by two modules, pairs re-exporting each other) and
// some are used as namespace objects, star re-exporters among them, so the
// wrapping, the star properties of wrapped modules and the re-export linking
// run on the pool too. The last runs also have the pool's threads set their
// node regions aside whenever they run out of work, as the add-on has them
// do, so that other threads take those regions over while their first
// owners' nodes are still in use. The thread sanitizer runs this suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/resolver.hpp"
#include "kuv_ast/region_chunks.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_common/pool_idle.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"
#include "kuv_node_bundler/loaders.hpp"
#include "kuv_visit/visit.hpp"
#include "record_dump.hpp"
#include "scratch_dir.hpp"

namespace node_loader_fanout_test {

namespace par = kuv_common::parallel;

class NodeLoaderFanOut : public kuv_test::ScratchDir {
 protected:
  void write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = dir / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
};

// The bundle requests' hook, counting its calls.
class CountedImportMeta final : public kuv_bundler::Hook {
 public:
  kuv_common::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan span, const kuv_bundler::ModuleRecord& module) const override {
    calls.fetch_add(1);
    return kuv_node_bundler::ImportMetaHook().get_import_meta_props(span, module);
  }
  mutable std::atomic<int> calls{0};
};

// The contexts of the `importMeta` constants the module declares, one entry
// per declaration.
std::multiset<uint32_t> import_meta_declarations(const kuv_ast::Module& module) {
  struct Finder : kuv_visit::Visit<Finder> {
    std::multiset<uint32_t> found;
    void visit_var_declarator(const kuv_ast::VarDeclarator& declarator) {
      const auto* name = kuv_ast::get_node_if<kuv_ast::BindingIdent>(&declarator.name.base());
      if (name != nullptr && name->id.sym.view() == "importMeta") {
        found.insert(name->id.span.ctxt.value);
      }
      kuv_visit::visit_var_declarator(*this, declarator);
    }
  };
  Finder finder;
  finder.visit_module(module);
  return finder.found;
}

std::atomic<int> g_parked{0};

// The add-on's idle hook, as far as node regions go, counted.
void park_region() noexcept {
  g_parked.fetch_add(1);
  kuv_ast::region_chunks::park_thread_region();
}

TEST_F(NodeLoaderFanOut, TwoHundredModulesBundleTheSameOnOneAndEightThreads) {
  constexpr int kUtils = 8;
  constexpr int kModules = 190;
  // Star sources x0..x5, each re-exported by two re-exporters (r_k passes
  // on x_k and x_{k+1}); pairs pa_j and pb_j re-export each other.
  constexpr int kStars = 6;
  constexpr int kPairs = 3;
  int readers = 0;
  auto write_module = [&](const std::string& name, const std::string& text) {
    readers += text.find("import.meta") != std::string::npos;
    write(name, text);
  };
  for (int u = 0; u < kUtils; ++u) {
    std::string text;
    if (u + 1 < kUtils)
      text +=
          "import { u" + std::to_string(u + 1) + " } from './u" + std::to_string(u + 1) + "';\n";
    text += "export function u" + std::to_string(u) + "(x: number): number { return x + " +
            std::to_string(u) + "; }\n";
    write_module("util/u" + std::to_string(u) + ".kuv", text);
  }
  for (int k = 0; k < kStars; ++k) {
    const std::string x = "x" + std::to_string(k), next = "x" + std::to_string((k + 1) % kStars);
    std::string text = "export function " + x + "(n: number): number { return n + " +
                       std::to_string(k) + "; }\nexport const " + x +
                       "_base = " + std::to_string(k) + ";\n";
    // Some star sources are wrapped and read `import.meta` as well.
    if (k % 2 == 0) text += "console.log(import.meta.url);\n";
    write_module("star/" + x + ".kuv", text);
    write_module("star/r" + std::to_string(k) + ".kuv",
                 "export * from './" + x + "';\nexport * from './" + next + "';\n");
  }
  for (int j = 0; j < kPairs; ++j) {
    const std::string a = "pa" + std::to_string(j), b = "pb" + std::to_string(j);
    write_module("star/" + a + ".kuv", "export * from './" + b + "';\nexport const " + a +
                                           "_val = " + std::to_string(j) + ";\n");
    write_module("star/" + b + ".kuv", "export * from './" + a + "';\nexport const " + b +
                                           "_val = " + std::to_string(j) + ";\n");
  }
  // Each module imports two utilities and the next two modules (diamonds);
  // the last imports the first (a cycle). Every tenth module of a kind uses
  // names passed on by `export *`, or a namespace object of a star source or
  // of a re-exporter.
  for (int m = 0; m < kModules; ++m) {
    std::string text;
    text += "import { u" + std::to_string(m % kUtils) + " } from './util/u" +
            std::to_string(m % kUtils) + "';\n";
    text += "import { u" + std::to_string((m * 3 + 1) % kUtils) + " as w } from './util/u" +
            std::to_string((m * 3 + 1) % kUtils) + "';\n";
    for (int next : {m + 1, m + 2}) {
      if (next < kModules) {
        text +=
            "import { f" + std::to_string(next) + " } from './m" + std::to_string(next) + "';\n";
      }
    }
    if (m == kModules - 1) text += "import { f0 } from './m0';\n";
    const int k = (m / 10) % kStars, j = (m / 10) % kPairs;
    const std::string x = "x" + std::to_string(k), next = "x" + std::to_string((k + 1) % kStars);
    const std::string a = "pa" + std::to_string(j), b = "pb" + std::to_string(j);
    switch (m % 10) {
      case 1:
        text += "import { " + x + ", " + next + " } from './star/r" + std::to_string(k) + "';\n";
        text += "log(" + x + "(1) + " + next + "(2));\n";
        break;
      case 3:
        text += "import * as ns from './star/" + x + "';\nlog(ns);\n";
        break;
      case 5:
        text += "import * as ns from './star/r" + std::to_string(k) + "';\nlog(ns);\n";
        break;
      case 7:
        text += "import { " + a + "_val, " + b + "_val } from './star/" + a + "';\n";
        text += "log(" + a + "_val + " + b + "_val);\n";
        break;
      default:
        break;
    }
    text += "export function f" + std::to_string(m) + "(x: number): number { return u" +
            std::to_string(m % kUtils) + "(w(x)); }\n";
    if (m % 3 == 0) text += "console.log(import.meta.url);\n";
    write_module("m" + std::to_string(m) + ".kuv", text);
  }
  write_module("main.kuv", "import { f0 } from './m0';\nf0(1);\n");
  constexpr int kFiles = 1 + kModules + kUtils + 2 * kStars + 2 * kPairs;

  kuv_bundler::test::PoolSettings restore;
  kuv_common::InternScope interning;
  auto compiler = kuv::make_compiler("APP-ANDROID");
  std::optional<std::string> first;
  struct Run {
    size_t threads;
    bool park;
  };
  struct NoIdleHook {
    ~NoIdleHook() { par::set_idle_hook(nullptr); }
  } no_idle_hook;
  for (const Run run : {Run{1, false}, Run{8, false}, Run{8, false}, Run{8, true}, Run{8, true}}) {
    SCOPED_TRACE(std::to_string(run.threads) + " threads" +
                 (run.park ? ", regions set aside" : ""));
    par::set_thread_count(run.threads);
    par::set_idle_hook(run.park ? &park_region : nullptr);
    kuv::RequestFiles files(*compiler);
    kuv::KotlinOptions options;
    options.input.root = dir.string();
    options.input.filename = (dir / "main.kuv").string();
    kuv_bundler::Config config;
    auto hook = std::make_unique<CountedImportMeta>();
    const CountedImportMeta& counted = *hook;
    kuv_bundler::Bundler bundler(
        compiler->globals(), compiler->source_registry(),
        std::make_unique<kuv_node_bundler::KuvLoader>(*compiler, files, options, false),
        kuv::environment_resolver(true, {}, true), config, std::move(hook));
    auto loaded =
        bundler.load_transformed(kuv_common::FileName::real(options.input.filename), true);
    ASSERT_TRUE(loaded) << loaded.error().render();
    // The entry, every module, utility, star source, re-exporter and pair
    // member, each stored once.
    for (uint32_t id = 0; id < kFiles; ++id) {
      EXPECT_TRUE(bundler.scope().get_module(kuv_bundler::ModuleId(id))) << id;
    }
    EXPECT_FALSE(bundler.scope().get_module(kuv_bundler::ModuleId(kFiles)));

    // Planned, prepared on the pool and merged into the entry.
    auto bundles = bundler.chunk({{"main.kuv", **loaded}});
    ASSERT_TRUE(bundles) << bundles.error().render();
    ASSERT_EQ(bundles->size(), 1u);
    const auto& bundle = (*bundles)[0];
    EXPECT_EQ(bundle.deps.size(), static_cast<size_t>(kFiles - 1));
    EXPECT_EQ(kuv_bundler::test::linked_imports_left(bundle.module), std::vector<std::string>{});
    // Every reader of `import.meta` asked about once and given a constant
    // of its own.
    EXPECT_EQ(counted.calls.load(), readers);
    const std::multiset<uint32_t> declared = import_meta_declarations(bundle.module);
    EXPECT_EQ(declared.size(), static_cast<size_t>(readers));
    EXPECT_EQ(std::set<uint32_t>(declared.begin(), declared.end()).size(), declared.size());
    // Module numbers and marks follow the order jobs ran in; the bundle
    // must not.
    std::string text = kuv_bundler::test::printed(bundler, bundle.module);
    if (!first) {
      first = std::move(text);
    } else {
      EXPECT_EQ(text, *first);
    }
  }
  // The hook is run: workers leave the pool's work on their own time, once
  // they find none, so at the latest a while after the last run.
  for (int wait = 0; wait < 500 && g_parked.load() == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(g_parked.load(), 0);
}

}  // namespace node_loader_fanout_test
