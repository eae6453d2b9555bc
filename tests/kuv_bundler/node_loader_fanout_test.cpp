// A program of two hundred modules on disk, loaded through the bundle
// requests' own loader and caching resolver at once on eight pool threads:
// shared utilities that every module reaches, diamonds and a cycle, so that
// many jobs ask for the same files, numbers and cache entries together.
// The modules are then planned, prepared at once and merged. The thread
// sanitizer runs this suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/resolver.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_node_bundler/loaders.hpp"
#include "scratch_dir.hpp"

namespace {

namespace par = kuv_common::parallel;

class NodeLoaderFanOut : public kuv_test::ScratchDir {
 protected:
  void write(const std::string& name, const std::string& text) {
    const std::filesystem::path file = dir / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
  }
};

class NoImportMeta final : public kuv_bundler::Hook {
 public:
  kuv::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan, const kuv_bundler::ModuleRecord&) const override {
    return std::vector<kuv_ast::KeyValueProp>{};
  }
};

TEST_F(NodeLoaderFanOut, TwoHundredModulesLoadOnEightThreads) {
  constexpr int kUtils = 8;
  constexpr int kModules = 190;
  for (int u = 0; u < kUtils; ++u) {
    std::string text;
    if (u + 1 < kUtils) text += "import { u" + std::to_string(u + 1) + " } from './u" +
                                std::to_string(u + 1) + "';\n";
    text += "export function u" + std::to_string(u) + "(x: number): number { return x + " +
            std::to_string(u) + "; }\n";
    write("util/u" + std::to_string(u) + ".kuv", text);
  }
  // Each module imports two utilities and the next two modules (diamonds);
  // the last imports the first (a cycle).
  for (int m = 0; m < kModules; ++m) {
    std::string text;
    text += "import { u" + std::to_string(m % kUtils) + " } from './util/u" +
            std::to_string(m % kUtils) + "';\n";
    text += "import { u" + std::to_string((m * 3 + 1) % kUtils) + " as w } from './util/u" +
            std::to_string((m * 3 + 1) % kUtils) + "';\n";
    for (int next : {m + 1, m + 2}) {
      if (next < kModules) {
        text += "import { f" + std::to_string(next) + " } from './m" + std::to_string(next) +
                "';\n";
      }
    }
    if (m == kModules - 1) text += "import { f0 } from './m0';\n";
    text += "export function f" + std::to_string(m) + "(x: number): number { return u" +
            std::to_string(m % kUtils) + "(w(x)); }\n";
    write("m" + std::to_string(m) + ".kuv", text);
  }
  write("main.kuv", "import { f0 } from './m0';\nf0(1);\n");

  par::set_thread_count(8);
  kuv_common::InternScope interning;
  auto compiler = kuv::make_compiler("APP-ANDROID");
  for (int run = 0; run < 2; ++run) {
    kuv::RequestFiles files(*compiler);
    kuv::KotlinOptions options;
    options.input.root = dir.string();
    options.input.filename = (dir / "main.kuv").string();
    kuv_bundler::Config config;
    kuv_bundler::Bundler bundler(
        compiler->globals(), compiler->source_registry(),
        std::make_unique<kuv_node_bundler::KuvLoader>(*compiler, files, options, false),
        kuv::environment_resolver(true, {}, true), config, std::make_unique<NoImportMeta>());
    auto loaded = bundler.load_transformed(kuv_common::FileName::real(options.input.filename),
                                           true);
    ASSERT_TRUE(loaded) << loaded.error().render();
    // The entry, every module and every utility, each stored once.
    for (uint32_t id = 0; id < 1 + kModules + kUtils; ++id) {
      EXPECT_TRUE(bundler.scope().get_module(kuv_bundler::ModuleId(id))) << id;
    }
    EXPECT_FALSE(bundler.scope().get_module(kuv_bundler::ModuleId(1 + kModules + kUtils)));

    // Planned, prepared on the pool and merged into the entry.
    auto bundles = bundler.chunk({{"main.kuv", **loaded}});
    ASSERT_TRUE(bundles) << bundles.error().render();
    ASSERT_EQ(bundles->size(), 1u);
    EXPECT_EQ((*bundles)[0].deps.size(), static_cast<size_t>(kModules + kUtils));
  }
  par::set_thread_count(0);
}

}  // namespace
