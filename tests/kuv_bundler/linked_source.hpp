// Modules for the linker's suites, parsed from source text that spells out
// the hygiene contexts linking works by:
//
// - `name$N` is the identifier `name` in the test's context N (N from 1;
//   fresh contexts, one per number);
// - a statement written right after the comment `/*link*/` carries the
//   linker's context on its span, as the statements the linker makes do.
//
// Other names keep the empty context, other statements their parsed span.
// Printing (the Kotlin printer, no pass chain) spells contexts the same way
// (`$L` for the linker's), so an expected text reads like a source.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_bundler/modules.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_visit/visit.hpp"
#include "record_dump.hpp"

namespace kuv_bundler::test {

class LinkedSources {
 public:
  LinkedSources() {
    kuv_common::HygieneScope installed(globals_);
    link_ = fresh();
  }

  kuv_common::HygieneContext link() const { return link_; }
  // For passes under test that make marks of their own.
  kuv_common::HygieneGlobals& globals() { return globals_; }

  // Context N of the spelling above, made on first use.
  kuv_common::HygieneContext context(size_t n) {
    auto [it, added] = contexts_.try_emplace(n);
    if (added) {
      kuv_common::HygieneScope installed(globals_);
      it->second = fresh();
    }
    return it->second;
  }

  // `source` as a module, contexts applied. Fails the test when it does not
  // parse.
  kuv_ast::Module parse(std::string_view source) {
    auto file = registry_->add_file(kuv_common::FileName::anon(), source);
    EXPECT_TRUE(file.has_value());
    if (!file) return {};
    std::vector<kuv_parser::Error> recovered;
    kuv_parser::TypeScriptFlags flags;
    auto module =
        kuv_parser::parse_file_as_module(**file, kuv_parser::Syntax::type_script(flags),
                                         kuv_ast::EsVersion::latest(), nullptr, recovered);
    EXPECT_TRUE(module.has_value() && recovered.empty()) << source;
    if (!module) return {};
    ApplyContexts apply{{}, *this, source, (*file)->start_pos().value};
    apply.visit_mut_module(*module);
    return std::move(*module);
  }

  // The items as Kotlin, contexts spelt out.
  std::string print(std::vector<kuv_ast::ModuleItem> items) {
    kuv_ast::Module module{.span = {}, .body = std::move(items), .package = {}};
    SpellContexts spell{{}, *this};
    spell.visit_mut_module(module);
    kuv_common::HygieneScope installed(globals_);
    std::string out;
    kuv_kotlin_codegen::Emitter emitter(
        kuv_kotlin_codegen::Config{}, registry_, nullptr,
        std::make_unique<kuv_kotlin_codegen::KotlinWriter>(out, nullptr));
    auto printed = kuv_kotlin_codegen::print_module(emitter, module, false);
    EXPECT_TRUE(printed.has_value()) << printed.error().render();
    return out;
  }
  std::string print(const kuv_ast::Module& module) { return print(module.body); }

  // Every item of a container with its module, in the container's order:
  // "id: text".
  std::string walk(const Modules& modules) {
    std::string out;
    modules.for_each([&](ModuleId id, const kuv_ast::ModuleItem& item) {
      out += std::to_string(id.value) + ": " + print({item});
    });
    return out;
  }

  // How a context is spelt: "" for the empty one, "$L" for the linker's,
  // "$N" for the test's, "$?" for any other.
  std::string spelling(kuv_common::HygieneContext ctxt) const {
    if (ctxt == kuv_common::HygieneContext::empty()) return "";
    if (ctxt == link_) return "$L";
    for (const auto& [n, made] : contexts_) {
      if (made == ctxt) return "$" + std::to_string(n);
    }
    return "$?";
  }

 private:
  struct ApplyContexts : kuv_visit::VisitMut<ApplyContexts> {
    LinkedSources& sources;
    std::string_view source;
    uint32_t start;

    void visit_mut_ident(kuv_ast::Ident& ident) {
      const std::string text = ident.sym.str();
      const size_t at = text.rfind('$');
      if (at == std::string::npos || at + 1 == text.size()) return;
      ident.sym = kuv_common::InternedStr(text.substr(0, at));
      ident.span.ctxt = sources.context(std::stoul(text.substr(at + 1)));
    }
    void visit_mut_stmt(kuv_ast::Stmt& stmt) {
      kuv_visit::visit_mut_stmt(*this, stmt);
      auto* decl = kuv_ast::get_node_if<kuv_ast::Decl>(&stmt.base());
      auto* var = decl ? kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
      if (var == nullptr) return;
      std::string_view before = source.substr(0, var->span.lo.value - start);
      while (!before.empty() && std::isspace(static_cast<unsigned char>(before.back()))) {
        before.remove_suffix(1);
      }
      if (before.ends_with("/*link*/")) var->span.ctxt = sources.link_;
    }
  };

  struct SpellContexts : kuv_visit::VisitMut<SpellContexts> {
    LinkedSources& sources;

    void visit_mut_ident(kuv_ast::Ident& ident) {
      const std::string spelt = sources.spelling(ident.span.ctxt);
      if (!spelt.empty()) ident.sym = kuv_common::InternedStr(ident.sym.str() + spelt);
    }
  };

  static kuv_common::HygieneContext fresh() {
    return kuv_common::HygieneContext::empty().apply_mark(kuv_common::HygieneMark::fresh());
  }

  kuv_common::InternScope interning_;
  kuv_common::HygieneGlobals globals_;
  std::shared_ptr<kuv_common::SourceRegistry> registry_ = kuv_common::SourceRegistry::create();
  kuv_common::HygieneContext link_;
  std::map<size_t, kuv_common::HygieneContext> contexts_;
};

// Runs `once` on every way of running the pool (`load_runs`) and expects
// the same text from each; returns the first run's, for its own checks.
inline std::string same_on_every_run(const std::function<std::string()>& once) {
  PoolSettings restore;
  std::string reference;
  for (const LoadRun& run : load_runs()) {
    apply(run);
    std::string text = once();
    if (&run == &load_runs().front()) {
      reference = std::move(text);
    } else {
      EXPECT_EQ(text, reference) << describe(run);
    }
  }
  return reference;
}

}  // namespace kuv_bundler::test
