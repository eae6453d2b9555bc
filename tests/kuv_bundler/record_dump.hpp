// What loading stored, written so that two loads of one program compare as
// text: ids are written as file names and contexts as the mark's file and
// role (local, export), so only what may follow timing (the numbers given to
// modules and marks) is left out. Other marks are numbered by first
// appearance in the dump.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_bundler::test {

namespace par = kuv_common::parallel;

// Restores the pool's defaults after a test that changed them.
struct PoolSettings {
  PoolSettings() = default;
  PoolSettings(const PoolSettings&) = delete;
  PoolSettings& operator=(const PoolSettings&) = delete;
  ~PoolSettings() {
    par::set_thread_count(0);
    par::set_job_order(par::JobOrder::List);
  }
};

// One way of running the pool: thread count and the order jobs start in.
struct LoadRun {
  size_t threads;
  par::JobOrder order;
  uint64_t seed;
};

// Sequential first: the reference the others are compared with.
inline const std::vector<LoadRun>& load_runs() {
  static const std::vector<LoadRun> runs = {{1, par::JobOrder::List, 0},
                                            {8, par::JobOrder::List, 0},
                                            {8, par::JobOrder::Reverse, 0},
                                            {8, par::JobOrder::Shuffled, 7},
                                            {3, par::JobOrder::Shuffled, 1234}};
  return runs;
}

inline std::string describe(const LoadRun& run) {
  static const char* const kOrders[] = {"list", "reverse", "shuffled"};
  return std::to_string(run.threads) + " threads, " + kOrders[static_cast<size_t>(run.order)] +
         " order, seed " + std::to_string(run.seed);
}

inline void apply(const LoadRun& run) {
  par::set_thread_count(run.threads);
  par::set_job_order(run.order, run.seed);
}

// `run()` under every pool setting of `load_runs()`: the sequential run's
// outcome, with `compare(outcome, first, how)` called for each other one.
template <class Run, class Compare>
auto under_every_pool_setting(Run run, Compare compare) {
  PoolSettings restore;
  std::optional<decltype(run())> first;
  for (const LoadRun& setting : load_runs()) {
    apply(setting);
    auto outcome = run();
    if (!first) {
      first = std::move(outcome);
      continue;
    }
    compare(outcome, *first, describe(setting));
  }
  return std::move(*first);
}

// The module as the Kotlin emitter prints it without the pass chain, or why
// it does not print.
inline std::string printed(const Bundler& bundler, const kuv_ast::Module& module) {
  kuv_common::HygieneScope installed(bundler.globals());
  std::string out;
  kuv_kotlin_codegen::Emitter emitter(
      kuv_kotlin_codegen::Config{}, bundler.registry(), nullptr,
      std::make_unique<kuv_kotlin_codegen::KotlinWriter>(out, nullptr));
  auto done = kuv_kotlin_codegen::print_module(emitter, module, false);
  if (!done) return "(does not print: " + done.error().render() + ")\n";
  return out;
}

// Names for the contexts of a program's modules: each module's local and
// export contexts by file and role, the unresolved context "global", the
// linker's "link", the empty context "empty"; any other by first use.
class ContextNames {
 public:
  ContextNames(Bundler& bundler, const std::vector<std::string>& paths) {
    kuv_common::HygieneScope installed(bundler.globals());
    for (const std::string& path : paths) {
      const ModuleMarks marks =
          bundler.scope().id_generator().gen(kuv_common::FileName::real(path));
      ids.push_back(marks.id);
      files_[marks.id.value] = path;
      names_[kuv_common::HygieneContext::empty().apply_mark(marks.local_mark).value] =
          path + ".local";
      names_[kuv_common::HygieneContext::empty().apply_mark(marks.export_mark).value] =
          path + ".export";
    }
    names_[kuv_common::HygieneContext::empty().apply_mark(bundler.unresolved_mark()).value] =
        "global";
    names_[bundler.link_ctxt().value] = "link";
    names_[kuv_common::HygieneContext::empty().value] = "empty";
  }

  std::string operator()(kuv_common::HygieneContext c) {
    auto [it, added] = names_.try_emplace(c.value, "other" + std::to_string(others_));
    others_ += added;
    return it->second;
  }

  std::string file_of(ModuleId id) const {
    auto it = files_.find(id.value);
    return it == files_.end() ? "(a file not in the program)" : it->second;
  }

  // Every identifier of the module as " text@context", in tree order.
  std::string idents(const kuv_ast::Module& module) {
    struct Idents : kuv_visit::Visit<Idents> {
      std::vector<const kuv_ast::Ident*> found;
      void visit_ident(const kuv_ast::Ident& ident) { found.push_back(&ident); }
    };
    Idents idents;
    idents.visit_module(module);
    std::string text;
    for (const kuv_ast::Ident* ident : idents.found) {
      text += " " + ident->sym.str() + "@" + (*this)(ident->span.ctxt);
    }
    return text;
  }

  std::vector<ModuleId> ids;  // of the paths, in their order

 private:
  std::unordered_map<uint32_t, std::string> files_;  // id -> file
  std::unordered_map<uint32_t, std::string> names_;  // context -> its name
  size_t others_ = 0;
};

// Text as a quoted block, one "  | " line per line.
inline std::string quoted_lines(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += "  | " + text.substr(start, end - start) + "\n";
    start = end + 1;
  }
  return out;
}

// The records of the modules stored for `paths` (files that were not stored
// say so), in the order given. `code`: each module's tree printed too.
inline std::string dump_records(Bundler& bundler, const std::vector<std::string>& paths,
                                bool code = false) {
  Scope& scope = bundler.scope();
  ContextNames ctxt(bundler, paths);
  auto file_of = [&](ModuleId id) { return ctxt.file_of(id); };
  auto spell = [&](const Specifier& specifier) {
    if (const auto* one = std::get_if<SingleSpecifier>(&specifier)) {
      std::string out = one->local.sym().str() + "@" + ctxt(one->local.ctxt());
      if (one->alias) out += "=" + one->alias->sym().str() + "@" + ctxt(one->alias->ctxt());
      return out;
    }
    const auto& ns = std::get<NamespaceSpecifier>(specifier);
    return "*" + ns.local.sym().str() + "@" + ctxt(ns.local.ctxt()) + (ns.whole ? "(whole)" : "");
  };
  auto source_line = [&](const char* what, const Source& source,
                         const std::vector<Specifier>& specifiers) {
    std::string out = std::string("  ") + what + " " + source.src.value.str() + " -> " +
                      file_of(source.module_id) + (source.is_eager ? "" : " lazy") +
                      (source.is_top_level_import ? " top-level" : "") + ":";
    for (const Specifier& s : specifiers) out += " " + spell(s);
    return out + "\n";
  };
  std::string text;
  for (size_t index = 0; index < paths.size(); ++index) {
    const ModuleId id = ctxt.ids[index];
    const std::optional<TransformedModule> stored = scope.get_module(id);
    text += paths[index];
    if (scope.should_be_wrapped_with_a_fn(id)) text += " wrapping-required";
    if (scope.is_cjs(id)) text += " cjs";
    if (!stored) {
      text += " (not stored)\n";
      continue;
    }
    const TransformedModule& module = *stored;
    text += module.is_es6 ? " es6\n" : " commonjs\n";
    for (const auto& [source, specifiers] : module.imports->specifiers) {
      text += source_line("import", source, specifiers);
    }
    for (const auto& item : module.exports->items) text += "  export " + spell(item) + "\n";
    for (const auto& [source, specifiers] : module.exports->reexports) {
      text += source_line("reexport", source, specifiers);
    }
    text += "  names:" + ctxt.idents(*module.module) + "\n";
    if (code) text += quoted_lines(printed(bundler, *module.module));
  }
  return text;
}

// The sources of the import and re-export declarations the bundle kept that
// name a file (relative or absolute) rather than a package.
inline std::vector<std::string> linked_imports_left(const kuv_ast::Module& module) {
  std::vector<std::string> left;
  for (const kuv_ast::ModuleItem& item : module.body) {
    const kuv_ast::Str* src = import_source(item);
    if (src == nullptr) continue;
    const std::string_view text = src->value.view();
    if (text.starts_with(".") || text.starts_with("/")) left.emplace_back(text);
  }
  return left;
}

}  // namespace kuv_bundler::test
