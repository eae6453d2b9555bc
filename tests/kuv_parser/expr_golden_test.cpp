// Golden tests of the expression grammar: every golden/expr/<case>.ts is
// parsed as one expression with TypeScript syntax; the tree's JSON must equal
// <case>.json (absent when the parse fails) and the errors, one
// "<kind>: <message> @lo..hi" line each (offsets into the text), must equal
// <case>.err (absent when there are none). Negative cases are named fail_*.
//
// With KUV_UPDATE_GOLDEN=1 the expected files are rewritten from the actual
// output instead, for review before they are committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expr_test_util.hpp"
#include "golden_files.hpp"

namespace kuv_parser::test {
namespace {

namespace fs = std::filesystem;
using kuv_test::golden::read_file;
using kuv_test::golden::write_or_remove;

fs::path golden_dir() { return fs::path(KUV_TEST_DIR) / "golden" / "expr"; }

std::vector<std::string> case_names() { return kuv_test::golden::case_names(golden_dir()); }

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesTheExpectedFiles) {
  const fs::path base = golden_dir() / GetParam();
  const auto source = read_file(base.string() + ".ts");
  ASSERT_TRUE(source.has_value());

  Source src(*source);
  std::vector<Error> recorded;
  auto result = parse_file_as_expr(*src.file, Syntax::type_script(), kuv_ast::EsVersion::latest(),
                                   nullptr, recorded);
  std::string json;
  std::string errors;
  if (result) {
    kuv_ast::serialize(**result, json);
    json += "\n";
  } else {
    errors += "fatal: " + message_line(result.error()) + "\n";
  }
  for (const Error& e : recorded) errors += "recorded: " + message_line(e) + "\n";

  if (const char* update = std::getenv("KUV_UPDATE_GOLDEN");
      update != nullptr && std::string(update) == "1") {
    write_or_remove(base.string() + ".json", json);
    write_or_remove(base.string() + ".err", errors);
    GTEST_SKIP() << "rewrote the expected files of " << GetParam();
  }

  EXPECT_EQ(read_file(base.string() + ".json").value_or(""), json);
  EXPECT_EQ(read_file(base.string() + ".err").value_or(""), errors);
  // A negative case must report something, a positive one nothing.
  EXPECT_EQ(GetParam().rfind("fail_", 0) == 0, !errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Expr, Golden, ::testing::ValuesIn(case_names()),
                         [](const auto& info) { return info.param; });

TEST(GoldenCases, ArePresent) { EXPECT_GE(case_names().size(), 10u); }

}  // namespace
}  // namespace kuv_parser::test
