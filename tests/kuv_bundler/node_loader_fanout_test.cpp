// A program of two hundred modules on disk, loaded through the bundle
// requests' own loader and caching resolver at once on eight pool threads:
// shared utilities that every module reaches, diamonds and a cycle, so that
// many jobs ask for the same files, numbers and cache entries together.
// The modules are then planned, prepared at once and merged; a third of them
// read `import.meta`, so the hook is asked and fresh marks are made on the
// pool threads. The thread sanitizer runs this suite.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "kuv/compiler.hpp"
#include "kuv/options.hpp"
#include "kuv/resolver.hpp"
#include "kuv_binding_node/bundle_swift.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_node_bundler/loaders.hpp"
#include "kuv_visit/visit.hpp"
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

// The bundle requests' hook, counting its calls.
class CountedImportMeta final : public kuv_bundler::Hook {
 public:
  kuv::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan span, const kuv_bundler::ModuleRecord& module) const override {
    calls.fetch_add(1);
    return kuv_binding_node::bundle_swift::Hook().get_import_meta_props(span, module);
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
    if (m % 3 == 0) text += "console.log(import.meta.url);\n";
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
    auto hook = std::make_unique<CountedImportMeta>();
    const CountedImportMeta& counted = *hook;
    kuv_bundler::Bundler bundler(
        compiler->globals(), compiler->source_registry(),
        std::make_unique<kuv_node_bundler::KuvLoader>(*compiler, files, options, false),
        kuv::environment_resolver(true, {}, true), config, std::move(hook));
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
    // Every reader of `import.meta` asked about once and given a constant
    // of its own.
    constexpr int kReaders = (kModules + 2) / 3;
    EXPECT_EQ(counted.calls.load(), kReaders);
    const std::multiset<uint32_t> declared = import_meta_declarations((*bundles)[0].module);
    EXPECT_EQ(declared.size(), static_cast<size_t>(kReaders));
    EXPECT_EQ(std::set<uint32_t>(declared.begin(), declared.end()).size(), declared.size());
  }
  par::set_thread_count(0);
}

}  // namespace
