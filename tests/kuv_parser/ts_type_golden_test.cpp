// Golden tests of the type grammar: every golden/types/<case>.ts is parsed as
// a TypeScript module. The module's JSON must equal <case>.json (indented for
// review; white space outside strings is ignored; absent when the parse
// fails) and the errors, one "fatal: <message> @lo..hi" or "recorded: ..."
// line each, must equal <case>.err (absent when there are none). Negative
// cases are named fail_*.
//
// With KUV_UPDATE_GOLDEN=1 the expected files are rewritten from the actual
// output instead, for review before they are committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "golden_files.hpp"
#include "ts_type_test_util.hpp"

namespace kuv_parser::test {
namespace ts_type_golden {
namespace {

namespace fs = std::filesystem;
using kuv_test::golden::indent;
using kuv_test::golden::read_file;
using kuv_test::golden::write_or_remove;

fs::path golden_dir() { return fs::path(KUV_TEST_DIR) / "golden" / "types"; }

std::vector<std::string> case_names() { return kuv_test::golden::case_names(golden_dir()); }

class TypeGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(TypeGolden, MatchesTheExpectedFiles) {
  const fs::path base = golden_dir() / GetParam();
  const auto source = read_file(base.string() + ".ts");
  ASSERT_TRUE(source.has_value());

  Source src(*source);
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

  if (const char* update = std::getenv("KUV_UPDATE_GOLDEN");
      update != nullptr && std::string(update) == "1") {
    write_or_remove(base.string() + ".json", json.empty() ? "" : indent(json));
    write_or_remove(base.string() + ".err", errors);
    GTEST_SKIP() << "rewrote the expected files of " << GetParam();
  }

  EXPECT_EQ(kuv_test::golden::minify(read_file(base.string() + ".json").value_or("")), json);
  EXPECT_EQ(read_file(base.string() + ".err").value_or(""), errors);
  // A negative case must fail, a positive one parse without errors.
  EXPECT_EQ(GetParam().rfind("fail_", 0) == 0, !errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, TypeGolden, ::testing::ValuesIn(case_names()),
                         [](const auto& info) { return info.param; });

TEST(TypeGoldenCases, ArePresent) { EXPECT_GE(case_names().size(), 10u); }

}  // namespace
}  // namespace ts_type_golden
}  // namespace kuv_parser::test
