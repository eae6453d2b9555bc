// Golden tests of the expression grammar: every golden/expr/<case>.ts is
// parsed as one expression with TypeScript syntax; the tree's JSON must equal
// <case>.json (absent when the parse fails) and the errors, one
// "<kind>: <message> @lo..hi" line each (offsets into the text), must equal
// <case>.err (absent when there are none). Negative cases, named fail_*,
// report errors; the others none. The golden runner (golden_runner.hpp)
// compares and updates the expected files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "expr_test_util.hpp"
#include "golden_runner.hpp"

namespace kuv_parser::test {
namespace {

namespace golden = kuv_test::golden;

golden::Outputs parse_expr_case(const golden::Case& c) {
  Source src(c.input);
  std::vector<Error> recorded;
  auto result = parse_file_as_expr(*src.file, Syntax::type_script(), kuv_ast::EsVersion::latest(),
                                   nullptr, recorded);
  std::string json;
  std::string errors;
  if (result) {
    kuv_ast::serialize(**result, json);
  } else {
    errors += "fatal: " + message_line(result.error()) + "\n";
  }
  for (const Error& e : recorded) errors += "recorded: " + message_line(e) + "\n";
  return {{".json", std::move(json)}, {".err", std::move(errors)}};
}

const golden::Suite& expr_suite() {
  static const golden::Suite suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "expr",
      .kinds = {golden::json_tree_kind(), golden::text_kind(".err")},
      .run = parse_expr_case,
      .input_ext = ".ts",
      .names = {},
      .negative = golden::negative_with(".err"),
  };
  return suite;
}

KUV_GOLDEN_SUITE(ExprGolden, expr_suite)

TEST(ExprGoldenCases, ArePresent) { EXPECT_GE(golden::case_names(expr_suite()).size(), 10u); }

}  // namespace
}  // namespace kuv_parser::test
