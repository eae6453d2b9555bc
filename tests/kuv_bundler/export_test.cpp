/*
 * Feeds one in-memory module, /w/a.kuv, through the export analysis and checks what is recorded
 * for its own exports and its re-exports from ./x. The fixture's analyze method loads the text,
 * marks its names afresh, runs analyze_exports and hands the raw result to resolve_exports. Each
 * specifier is then spelled as a short string that names its hygiene context, so the tests compare
 * readable lists and not mark numbers. A failure at any stage comes back as rendered text in the
 * same result, with the lists left empty.
 */
#include "kuv_bundler/bundler/export.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundler_fixture.hpp"
#include "kuv_bundler/bundler/load.hpp"

namespace {

using kuv_bundler::NamespaceSpecifier;
using kuv_bundler::SingleSpecifier;
using kuv_bundler::Specifier;
using kuv_bundler::test::Fixture;
using kuv_common::FileName;
using kuv_common::HygieneContext;

// Specifiers written with contexts named: "x@own" (the name's own
// context), "x@export" (this module's export context), "x@dep" (./x's
// export context), "x@empty", "ns*" for a whole namespace.
struct Analyzed {
  std::vector<std::string> items;
  // Per re-export source, in order: "./x: a@export=a@dep ...".
  std::vector<std::string> reexports;
  // Rendered error of the stage that stopped the analysis, or empty when every stage succeeded.
  // Check it before the lists, which are filled after the last stage.
  std::string error;
  // The module as it prints after the analysis; filled on success alone.
  std::string printed;
};

// Keeps the wrapping flag beside the returned result, so a test reads it after calling analyze.
class ExportAnalysis : public ::testing::Test {
 protected:
  Analyzed analyze(const std::string& text) {
    // The resolution table maps "importer|specifier" to a path. x.kuv has a path there but no
    // text, because resolving an export source needs its file name and marks, not its contents.
    Fixture f({{"/w/a.kuv", text}}, {}, {{"/w/a.kuv|./x", "/w/x.kuv"}});
    Analyzed out;
    // Installed before loading and held to the end of the function, as the marks and contexts made
    // below belong to the fixture's globals.
    kuv_common::HygieneScope installed(f.globals);
    // Loaded as loading does it, short of the analyses.
    auto loaded = f.loader->load(FileName::real("/w/a.kuv"));
    if (!loaded) {
      out.error = loaded.error().render();
      return out;
    }
    auto& scope = f.bundler->scope();
    // Numbering goes by file name, so the marks fetched here for ./x are the ones resolution uses
    // later. The checks on module_id and export_ctxt depend on that.
    const auto marks = scope.id_generator().gen(FileName::real("/w/a.kuv"));
    const auto dep = scope.id_generator().gen(FileName::real("/w/x.kuv"));
    const HygieneContext own_export = HygieneContext::empty().apply_mark(marks.export_mark);
    const HygieneContext dep_export = HygieneContext::empty().apply_mark(dep.export_mark);
    const HygieneContext local = HygieneContext::empty().apply_mark(marks.local_mark);
    kuv_ast::Module& module = loaded->module;
    // Contexts left by loading are cleared before the resolver runs, so that each name ends up
    // with the marks of this pass alone.
    kuv_bundler::ClearMark clear;
    for (kuv_ast::ModuleItem& item : module.body) clear.visit_mut_module_item(item);
    kuv_transforms_base::resolver::resolver(f.bundler->unresolved_mark(), marks.local_mark, false)
        .visit_mut_module(module);
    // A context that matches none of the four known ones prints as "@other", so an unexpected mark
    // shows up in the failed comparison.
    auto name = [&](const kuv_bundler::Id& id) {
      std::string text(id.sym().view());
      if (id.ctxt() == own_export) return text + "@export";
      if (id.ctxt() == dep_export) return text + "@dep";
      if (id.ctxt() == local) return text + "@own";
      if (id.ctxt() == HygieneContext::empty()) return text + "@empty";
      return text + "@other";
    };
    // For an export, `local` is the exported name and `alias` the binding behind it: `export { a
    // as b }` spells "b@export=a@own". Without an alias the one name stands for both.
    auto spell = [&](const Specifier& specifier) {
      if (const auto* single = std::get_if<SingleSpecifier>(&specifier)) {
        return name(single->local) + (single->alias ? "=" + name(*single->alias) : "");
      }
      const auto& ns = std::get<NamespaceSpecifier>(specifier);
      return name(ns.local) + (ns.whole ? "*" : "");
    };
    auto raw = kuv_bundler::analyze_exports(*f.bundler, FileName::real("/w/a.kuv"), own_export,
                                            module);
    if (!raw) {
      out.error = raw.error().render();
      return out;
    }
    auto resolved = kuv_bundler::resolve_exports(*f.bundler, FileName::real("/w/a.kuv"), *raw);
    if (!resolved) {
      out.error = resolved.error().render();
      return out;
    }
    for (const Specifier& item : resolved->first.items) out.items.push_back(spell(item));
    // Counts along the dependency list, which must hold one file per re-export source, in the same
    // order.
    size_t index = 0;
    for (const auto& [source, specifiers] : resolved->first.reexports) {
      std::string line = std::string(source.src.value.view()) + ":";
      for (const Specifier& specifier : specifiers) line += " " + spell(specifier);
      out.reexports.push_back(line);
      // Holds for every source because the tests that reach this loop re-export from ./x alone.
      EXPECT_EQ(source.module_id, dep.id);
      EXPECT_EQ(source.export_ctxt, dep_export);
      EXPECT_TRUE(source.is_eager);
      EXPECT_FALSE(source.is_top_level_import);
      EXPECT_EQ(resolved->second.at(index).second, FileName::real("/w/x.kuv"));
      ++index;
    }
    EXPECT_EQ(resolved->second.size(), resolved->first.reexports.size());
    // Read after both stages, from the bundler's scope and not from the result, since the analysis
    // leaves this mark there.
    wrapped = scope.should_be_wrapped_with_a_fn(dep.id);
    out.printed = f.print(module);
    return out;
  }

  // Whether the last successful analyze call left ./x marked for wrapping in a function. An early
  // return keeps the previous value, which matters in tests that loop over cases.
  bool wrapped = false;
};

using Lines = std::vector<std::string>;

// A declaration exported under its own name gives a lone name in the module's own context, while a
// name from an export list gives a pair. `export { a }` is a pair as well: the exported a and the
// local a differ in context.
TEST_F(ExportAnalysis, OwnExports) {
  struct Case {
    std::string text;
    Lines items;
  };
  for (const Case& c : std::vector<Case>{
           {"export const a = 1, { b, c } = o;\n", {"a@own", "b@own", "c@own"}},
           {"export function f(): void {}\nexport class K {}\nexport interface I {}\n"
            "export type T = number;\n",
            // Types are resolved in the module's marks, as values are.
            {"f@own", "K@own", "I@own", "T@own"}},
           {"const a = 1;\nexport { a as b };\n", {"b@export=a@own"}},
           {"const a = 1;\nexport { a };\n", {"a@export=a@own"}},
           {"export default 1;\n", {"default@empty"}},
           {"export default function (): void {}\n", {"default@empty"}},
           // Overload signatures and their implementation are one export.
           {"export function f(a: string): void;\nexport function f(a: number): void;\n"
            "export function f(a: any): void {}\nexport function g(): void {}\n",
            {"f@own", "g@own"}},
           {"export default function (a: string): void;\n"
            "export default function (a: any): void {}\n",
            {"default@empty"}},
       }) {
    Analyzed out = analyze(c.text);
    EXPECT_EQ(out.error, "") << c.text;
    EXPECT_EQ(out.items, c.items) << c.text;
    EXPECT_TRUE(out.reexports.empty()) << c.text;
  }
}

// `export *` leaves a record without specifiers, and two statements naming ./x stay two records.
// Passing on the namespace as a value is the one form here that marks ./x for wrapping.
TEST_F(ExportAnalysis, ReExports) {
  struct Case {
    std::string text;
    Lines reexports;
    bool wraps;
  };
  for (const Case& c : std::vector<Case>{
           {"export { a } from './x';\n", {"./x: a@export=a@dep"}, false},
           {"export * as ns from './x';\n", {"./x: ns@export*"}, true},
           {"export * from './x';\n", {"./x:"}, false},
           {"export { a } from './x';\nconst z = 1;\nexport { b } from './x';\n",
            {"./x: a@export=a@dep", "./x: b@export=b@dep"},
            false},
       }) {
    Analyzed out = analyze(c.text);
    EXPECT_EQ(out.error, "") << c.text;
    EXPECT_TRUE(out.items.empty()) << c.text;
    EXPECT_EQ(out.reexports, c.reexports) << c.text;
    EXPECT_EQ(wrapped, c.wraps) << c.text;
  }
}

// Neither package is in the resolution table, yet no error arises, unlike for the relative ./y in
// the next test.
TEST_F(ExportAnalysis, NamesPassedOnFromAPackageStayOutOfTheRecords) {
  for (std::string text : {"export { a, b as c } from 'pkg';\n", "export * from 'pkg';\n",
                           "export * as ns from 'io.brenlo.kuv';\n"}) {
    Analyzed out = analyze(text);
    EXPECT_EQ(out.error, "") << text;
    EXPECT_TRUE(out.items.empty()) << text;
    EXPECT_TRUE(out.reexports.empty()) << text;
    EXPECT_FALSE(wrapped) << text;
  }
}

TEST_F(ExportAnalysis, UnsupportedFormsAndUnresolvedSources) {
  struct Case {
    std::string text;
    // Compared as a prefix, so a case can leave out the rest of a long message. substr clamps its
    // length, so a shorter error fails the comparison without throwing.
    std::string error_start;
  };
  for (const Case& c : std::vector<Case>{
           {"export enum E { A }\n", "Decl in ExportDecl: enum E"},
           {"const a = 1;\nexport { a as \"a-b\" };\n",
            "not implemented: module string names unimplemented"},
           {"export { a } from './y';\n",
            "failed to resolve ./y from /w/a.kuv\n\nCaused by:\n    no such module"},
       }) {
    Analyzed out = analyze(c.text);
    EXPECT_EQ(out.error.substr(0, c.error_start.size()), c.error_start) << c.text << out.error;
  }
}

}  // namespace
