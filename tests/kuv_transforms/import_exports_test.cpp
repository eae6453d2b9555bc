// Import and Exports: the configured imports a module lacks go to its head,
// in list order; export declarations leave a bundle with what they declare,
// but for `export * from` a package, which stays an import of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kuv_transforms/exports.hpp"
#include "kuv_transforms/import.hpp"
#include "pass_suite_util.hpp"

namespace kuv_transforms_test {
namespace {

using kuv_common::InternedStr;

PassRun import_of(std::vector<std::string> entries) {
  return pass_run<kuv_transforms::Import>([entries] {
    std::vector<InternedStr> imports;
    for (const std::string& e : entries) imports.emplace_back(e);
    return kuv_transforms::Import(std::move(imports));
  });
}

// The Kotlin chain's pass imports a package's names with a wildcard; the
// Swift chain's imports its module.
PassRun exports(bool wildcard_imports = true) {
  return pass_run<kuv_transforms::Exports>(
      [wildcard_imports] { return kuv_transforms::Exports(wildcard_imports); });
}

// Both chains hand the pass the same kind of list.
KUV_PASS_GOLDEN_SUITE(ImportGolden,
                      pass_suite("import", {{".kt", import_of({"kotlinx.coroutines.async",
                                                               "io.brenlo.kuv.KUVJSONObject"})}}))
KUV_PASS_GOLDEN_SUITE(ExportsGolden, pass_suite("exports", {{".kt", exports()}}))

TEST(Import, AnEntryIsSatisfiedByTheKeyOfAnExistingImport) {
  const PassRun run = import_of({"kotlinx.coroutines.async"});
  struct Case {
    const char* source;
    bool adds;
  };
  const Case cases[] = {
      {"import { async } from 'kotlinx.coroutines';", false},
      {"import { async as go } from 'kotlinx.coroutines';", false},
      {"import { launch, async } from 'kotlinx.coroutines';", false},
      {"import 'kotlinx.coroutines.async';", false},
      {"import async from 'kotlinx.coroutines.async';", false},
      // A namespace import names no member.
      {"import * as co from 'kotlinx.coroutines';", true},
      // With a named specifier beside it, a default one gives no key.
      {"import async, { launch } from 'kotlinx.coroutines.async';", true},
      // The key of a named specifier is the imported name, not the local one.
      {"import { go as async } from 'kotlinx.coroutines';", true},
      // An imported name written as a string falls back to the local name.
      {"import { 'x' as async } from 'kotlinx.coroutines';", false},
      {"import { async } from 'kotlinx';", true},
  };
  for (const Case& c : cases) {
    // The module's own import prints like the added one: count the items.
    Parsed parsed = kuv_kotlin_codegen::test::parse_source(c.source);
    ASSERT_TRUE(parsed.module) << c.source;
    ASSERT_FALSE(run(*parsed.module));
    EXPECT_EQ(parsed.module->body.size(), c.adds ? 2u : 1u) << c.source;
  }
}

TEST(Import, EntriesGoFirstInListOrderAndRepeatsAreKept) {
  expect_rows(import_of({"a.B", "c.D"}),
              {
                  {"const x = 1;", "import a.B;\nimport c.D;\nval x = 1;\n"},
                  {"", "import a.B;\nimport c.D;\n"},
              });
  expect_rows(import_of({"x.Y", "x.Y"}), {{"", "import x.Y;\nimport x.Y;\n"}});
  // An entry already imported is skipped; the others still go in front.
  expect_rows(import_of({"a.B", "c.D"}), {{"import 'a.B';", "import c.D;\nimport a.B;\n"}});
}

TEST(Import, AnEmptyListLeavesTheModuleAsItIs) {
  expect_rows(import_of({}), {{"const x = 1;", "val x = 1;\n"}});
}

TEST(Exports, KeepsImportsAndStatementsInOrder) {
  expect_rows(exports(), {
                             {"import A from 'a'; export class B {} const c = 1; export { c };",
                              "import a as A;\nval c = 1;\n"},
                             {"const c = 1; c;", "val c = 1;\nc;\n"},
                         });
}

// What is left of `export * from` in a bundle names a package outside it,
// whose names the host reaches through the output's import of it.
TEST(Exports, AStarReexportStaysAnImportOfTheWholePackage) {
  expect_rows(exports(),
              {
                  {"export * from 'io.pkg'; const c = 1;", "import io.pkg.*;\nval c = 1;\n"},
                  {"const c = 1; export * from 'io.a'; export * from 'io.b';",
                   "val c = 1;\nimport io.a.*;\nimport io.b.*;\n"},
              });
  expect_rows(exports(false), {{"export * from 'io.pkg';", "import io.pkg;\n"}});
}

}  // namespace
}  // namespace kuv_transforms_test
