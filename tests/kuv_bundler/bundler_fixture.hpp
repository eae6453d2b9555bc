// A bundler over sources held in memory: a loader that parses each file's
// text as a dialect module (with the scope resolution every loaded module
// gets), a resolver over a fixed table, and a printer for the bundles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kuv_ast/es_version.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_common/path.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"

namespace kuv_bundler::test {

// Files by path; a path not listed fails to load as a missing file does.
// Built without files, it reads every file through the registry's file
// loader instead (preprocessed, as from disk).
class MemoryLoad final : public Load {
 public:
  MemoryLoad(std::shared_ptr<kuv_common::SourceRegistry> registry,
             std::map<std::string, std::string> files)
      : registry_(std::move(registry)), files_(std::move(files)) {}
  explicit MemoryLoad(std::shared_ptr<kuv_common::SourceRegistry> registry)
      : registry_(std::move(registry)), through_registry_(true) {}

  kuv_common::Result<LoadedModule> load(const kuv_common::FileName& name) const override {
    loads_.fetch_add(1);
    {
      std::lock_guard lock(mutex_);
      ++loads_by_name_[name.text()];
      if (!kuv_common::parallel::detail::on_pool_thread()) loaded_off_pool_.insert(name.text());
      const auto at = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
      auto [depths, fresh] = stack_used_.try_emplace(std::this_thread::get_id(), at, at);
      if (!fresh) depths->second = {std::min(depths->second.first, at), std::max(depths->second.second, at)};
    }
    auto text = files_.find(name.text());
    auto file = through_registry_      ? registry_->load_file(name.text())
                : text != files_.end() ? registry_->add_file(name, text->second)
                                       : kuv_common::fail("No such file or directory (os error 2)");
    if (!file) return kuv_common::fail(std::move(file).error());
    kuv_parser::TypeScriptFlags flags;
    flags.decorators = true;
    flags.jsx = true;
    std::vector<kuv_parser::Error> recovered;
    auto module = kuv_parser::parse_file_as_module(**file, kuv_parser::Syntax::type_script(flags),
                                                   kuv_ast::EsVersion::latest(), nullptr,
                                                   recovered);
    if (!module) return kuv_common::fail("Syntax Error: " + module.error().debug());
    const kuv_common::HygieneMark unresolved = kuv_common::HygieneMark::fresh();
    const kuv_common::HygieneMark top_level = kuv_common::HygieneMark::fresh();
    kuv_transforms_base::resolver::resolver(unresolved, top_level, false)
        .visit_mut_module(*module);
    return LoadedModule{*file, std::move(*module),
                        std::make_shared<kuv_transforms_base::helpers::Helpers>(false)};
  }

  int loads() const { return loads_.load(); }
  // How often each file name was asked for.
  std::map<std::string, int> loads_by_name() const {
    std::lock_guard lock(mutex_);
    return loads_by_name_;
  }
  // The file names loaded on a thread outside the pool.
  std::set<std::string> loaded_off_pool() const {
    std::lock_guard lock(mutex_);
    return loaded_off_pool_;
  }
  // The most bytes of stack between two loads on one thread: how deep one
  // load may nest others.
  uintptr_t widest_stack_between_loads() const {
    std::lock_guard lock(mutex_);
    uintptr_t widest = 0;
    for (const auto& [thread, range] : stack_used_) widest = std::max(widest, range.second - range.first);
    return widest;
  }
  // Before the first load only.
  void add_file(std::string path, std::string text) {
    files_.emplace(std::move(path), std::move(text));
  }

 private:
  std::shared_ptr<kuv_common::SourceRegistry> registry_;
  std::map<std::string, std::string> files_;
  bool through_registry_ = false;
  mutable std::atomic<int> loads_{0};
  mutable std::mutex mutex_;
  mutable std::map<std::string, int> loads_by_name_;
  mutable std::set<std::string> loaded_off_pool_;
  mutable std::map<std::thread::id, std::pair<uintptr_t, uintptr_t>> stack_used_;
};

// Resolves "base|specifier" pairs listed in a table; any other fails.
class TableResolve final : public kuv_loader::Resolve {
 public:
  explicit TableResolve(std::map<std::string, std::string> table) : table_(std::move(table)) {}

  kuv_common::Result<kuv_common::FileName> resolve(const kuv_common::FileName& base,
                                                   std::string_view specifier) const override {
    auto found = table_.find(base.text() + "|" + std::string(specifier));
    if (found == table_.end()) return kuv_common::fail("no such module");
    return kuv_common::FileName::real(found->second);
  }

 private:
  std::map<std::string, std::string> table_;
};

// Resolves a relative specifier against the importing file's folder among a
// fixed set of paths, as written or with ".kuv" added; an absolute one the
// same way; any other fails.
class FilesResolve final : public kuv_loader::Resolve {
 public:
  explicit FilesResolve(std::set<std::string> paths) : paths_(std::move(paths)) {}

  kuv_common::Result<kuv_common::FileName> resolve(const kuv_common::FileName& base,
                                                   std::string_view specifier) const override {
    std::string path(specifier);
    if (specifier.starts_with("./") || specifier.starts_with("../")) {
      const std::string& from = base.text();
      path = from.substr(0, from.rfind('/') + 1) + path;
    } else if (!specifier.starts_with('/')) {
      return kuv_common::fail("no such module");
    }
    path = kuv_common::normalize_path(path);
    for (const std::string& candidate : {path, path + ".kuv"}) {
      if (paths_.contains(candidate)) return kuv_common::FileName::real(candidate);
    }
    return kuv_common::fail("no such module");
  }

 private:
  std::set<std::string> paths_;
};

class NoHook final : public Hook {
 public:
  kuv_common::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan, const ModuleRecord&) const override {
    return std::vector<kuv_ast::KeyValueProp>{};
  }
};

// The configuration of a test about linking: finalizing leaves out the
// optimizer (constant propagation, dead-code elimination), which would fold
// small programs down to their constants.
inline Config linking_only() {
  Config config;
  config.skip_const_propagation = config.skip_dce = true;
  return config;
}

struct Fixture {
  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals globals;
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  MemoryLoad* loader = nullptr;
  std::unique_ptr<Bundler> bundler;

  // Files as (path, text) pairs.
  explicit Fixture(std::initializer_list<std::pair<const std::string, std::string>> files,
                   Config config = {}, std::map<std::string, std::string> resolutions = {})
      : Fixture(std::map<std::string, std::string>(files), std::move(config),
                std::move(resolutions)) {}

  // Files made by the test, by path.
  Fixture(std::map<std::string, std::string> files, Config config,
          std::map<std::string, std::string> resolutions) {
    auto load = std::make_unique<MemoryLoad>(registry, std::move(files));
    loader = load.get();
    bundler = std::make_unique<Bundler>(globals, registry, std::move(load),
                                        std::make_unique<TableResolve>(std::move(resolutions)),
                                        std::move(config), std::make_unique<NoHook>());
  }

  // Every file read through `files`, found among `paths` by `FilesResolve`.
  Fixture(std::shared_ptr<const kuv_common::FileLoader> files, std::set<std::string> paths,
          Config config)
      : registry(kuv_common::SourceRegistry::create(std::move(files))) {
    auto load = std::make_unique<MemoryLoad>(registry);
    loader = load.get();
    bundler = std::make_unique<Bundler>(globals, registry, std::move(load),
                                        std::make_unique<FilesResolve>(std::move(paths)),
                                        std::move(config), std::make_unique<NoHook>());
  }

  // The bundles of one entry, or the failure's rendered chain.
  kuv_common::Result<std::vector<Bundle>> bundle(const std::string& path,
                                                 std::string name = "main") {
    return bundler->bundle({Entry{std::move(name), kuv_common::FileName::real(path)}});
  }

  kuv_common::Result<std::optional<TransformedModule>> load(const std::string& path,
                                                            bool is_entry) {
    return bundler->load_transformed(kuv_common::FileName::real(path), is_entry);
  }

  // A module printed as Kotlin, without the pass chain.
  std::string print(const kuv_ast::Module& module) {
    kuv_common::HygieneScope installed(globals);
    std::string out;
    kuv_kotlin_codegen::Emitter emitter(kuv_kotlin_codegen::Config{}, registry, nullptr,
                                        std::make_unique<kuv_kotlin_codegen::KotlinWriter>(
                                            out, nullptr));
    auto printed = kuv_kotlin_codegen::print_module(emitter, module, false);
    EXPECT_TRUE(printed.has_value()) << printed.error().render();
    return out;
  }
};

}  // namespace kuv_bundler::test
