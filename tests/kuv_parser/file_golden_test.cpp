// Golden tests of whole files: every golden/stmt/<case>.ts (statements) and
// golden/decl/<case>.ts (imports, exports and type declarations) is parsed as
// a TypeScript module (a <case>.script.ts as a script) through the file entry
// points. The tree's JSON must equal <case>.json (absent when the parse
// fails), and the errors, one "<kind>: <message> @lo..hi" line each, must
// equal <case>.err (absent when there are none). Scripts are written as the
// JSON array of their statements. Negative cases, named fail_*, fail to
// parse. The golden runner (golden_runner.hpp) compares and updates
// the expected files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "golden_runner.hpp"
#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

namespace golden = kuv_test::golden;

golden::Outputs parse_file_case(const golden::Case& c) {
  const Parsed parsed = parse(c.input, c.name.ends_with(".script") ? Mode::Script : Mode::Module);
  return {{".json", parsed.ok() ? parsed.json() : ""}, {".err", parsed.errors()}};
}

golden::Suite file_suite(const char* folder) {
  return golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / folder,
      .kinds = {golden::json_tree_kind(), golden::text_kind(".err")},
      .run = parse_file_case,
      .input_ext = ".ts",
      .names = {},
      .negative = golden::negative_without(".json"),
  };
}

const golden::Suite& stmt_suite() {
  static const golden::Suite suite = file_suite("stmt");
  return suite;
}

const golden::Suite& decl_suite() {
  static const golden::Suite suite = file_suite("decl");
  return suite;
}

KUV_GOLDEN_SUITE(StmtGolden, stmt_suite)
KUV_GOLDEN_SUITE(DeclGolden, decl_suite)

TEST(FileGoldenCases, ArePresent) {
  EXPECT_GE(golden::case_names(stmt_suite()).size(), 6u);
  EXPECT_GE(golden::case_names(decl_suite()).size(), 10u);
}

}  // namespace
}  // namespace kuv_parser::stmt_test
