// Golden tests of the type grammar: every golden/types/<case>.ts is parsed as
// a TypeScript module. The module's JSON must equal <case>.json (absent when
// the parse fails) and the errors, one "fatal: <message> @lo..hi" or
// "recorded: ..." line each, must equal <case>.err (absent when there are
// none). Negative cases, named fail_*, report errors; the others none. The
// golden runner (golden_runner.hpp) compares and updates the expected files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "golden_runner.hpp"
#include "ts_type_test_util.hpp"

namespace kuv_parser::test {
namespace ts_type_golden {
namespace {

namespace golden = kuv_test::golden;

golden::Outputs parse_type_case(const golden::Case& c) {
  Source src(c.input);
  std::vector<Error> recorded;
  auto result = parse_file_as_module(*src.file, Syntax::type_script(), kuv_ast::EsVersion::latest(),
                                     nullptr, recorded);
  std::string json;
  std::string errors;
  if (result) {
    kuv_ast::serialize(*result, json);
  } else {
    errors += "fatal: " + msg_line(result.error()) + "\n";
  }
  for (const Error& e : recorded) errors += "recorded: " + msg_line(e) + "\n";
  return {{".json", std::move(json)}, {".err", std::move(errors)}};
}

const golden::Suite& type_suite() {
  static const golden::Suite suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "types",
      .kinds = {golden::json_tree_kind(), golden::text_kind(".err")},
      .run = parse_type_case,
      .input_ext = ".ts",
      .names = {},
      .negative = golden::negative_with(".err"),
  };
  return suite;
}

KUV_GOLDEN_SUITE(TypeGolden, type_suite)

TEST(TypeGoldenCases, ArePresent) { EXPECT_GE(golden::case_names(type_suite()).size(), 10u); }

}  // namespace
}  // namespace ts_type_golden
}  // namespace kuv_parser::test
