// Golden tests of whole files: every golden/stmt/<case>.ts (statements) and
// golden/decl/<case>.ts (imports, exports and type declarations) is parsed as
// a TypeScript module (a <case>.script.ts as a script) through the file entry
// points. The tree's JSON must equal <case>.json, which may be
// indented (white space outside strings is ignored; absent when the parse
// fails), and the errors, one "<kind>: <message> @lo..hi" line each, must
// equal <case>.err (absent when there are none). Scripts are written as the
// JSON array of their statements.
//
// With KUV_UPDATE_GOLDEN=1 the expected files are rewritten, indented, from
// the actual output instead, for review before they are committed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "golden_files.hpp"
#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

namespace fs = std::filesystem;
using kuv_test::golden::indent;
using kuv_test::golden::minify;
using kuv_test::golden::read_file;
using kuv_test::golden::write_or_remove;

fs::path golden_dir() { return fs::path(KUV_TEST_DIR) / "golden"; }

// "<folder>/<case>" for every case of the given folders.
std::vector<std::string> case_names(std::initializer_list<const char*> folders = {"stmt", "decl"}) {
  std::vector<std::string> names;
  for (const char* folder : folders) {
    for (const std::string& name : kuv_test::golden::case_names(golden_dir() / folder))
      names.push_back(std::string(folder) + "/" + name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FileGolden : public ::testing::TestWithParam<std::string> {};

TEST_P(FileGolden, MatchesTheExpectedFiles) {
  const fs::path base = golden_dir() / GetParam();
  const auto source = read_file(base.string() + ".ts");
  ASSERT_TRUE(source.has_value());
  const bool script = GetParam().ends_with(".script");

  Parsed parsed = parse(*source, script ? Mode::Script : Mode::Module);
  const std::string json = parsed.ok() ? parsed.json() : "";
  const std::string errors = parsed.errors();

  if (const char* update = std::getenv("KUV_UPDATE_GOLDEN");
      update != nullptr && std::string(update) == "1") {
    write_or_remove(base.string() + ".json", json.empty() ? "" : indent(json));
    write_or_remove(base.string() + ".err", errors);
    GTEST_SKIP() << "rewrote the expected files of " << GetParam();
  }

  EXPECT_EQ(minify(read_file(base.string() + ".json").value_or("")), json);
  EXPECT_EQ(read_file(base.string() + ".err").value_or(""), errors);
}

INSTANTIATE_TEST_SUITE_P(Files, FileGolden, ::testing::ValuesIn(case_names()),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           std::replace(name.begin(), name.end(), '/', '_');
                           return name;
                         });

TEST(FileGoldenCases, ArePresent) {
  EXPECT_GE(case_names({"stmt"}).size(), 6u);
  EXPECT_GE(case_names({"decl"}).size(), 10u);
}

}  // namespace
}  // namespace kuv_parser::stmt_test
