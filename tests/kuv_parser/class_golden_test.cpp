// Golden fixtures under golden/class/: each `<name>.ts` is parsed as a
// TypeScript module and compared with `<name>.json` (the module's JSON when
// the parse succeeds) and `<name>.err` (the fatal error, then the recorded
// errors, one per line as "<kind>: <message> @<lo>..<hi>"; no file when there
// are none). Negative fixtures are named `fail_*`.
//
// Setting KUV_UPDATE_GOLDEN=1 rewrites the expectations (review the diff).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

namespace fs = std::filesystem;

fs::path fixture_dir() { return fs::path(KUV_TEST_DIR) / "golden" / "class"; }

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(fixture_dir(), ec)) {
    if (entry.path().extension() == ".ts") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ClassGolden : public testing::TestWithParam<std::string> {};

TEST_P(ClassGolden, MatchesExpectation) {
  const std::string& name = GetParam();
  const std::string source = read_text(fixture_dir() / (name + ".ts"));
  const Parsed parsed = parse(source);
  const std::string json = parsed.ok() ? parsed.json() + "\n" : "";
  const std::string errors = parsed.errors();
  const fs::path json_path = fixture_dir() / (name + ".json");
  const fs::path err_path = fixture_dir() / (name + ".err");
  const char* update = std::getenv("KUV_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    fs::remove(json_path);
    fs::remove(err_path);
    if (!json.empty()) write_text(json_path, json);
    if (!errors.empty()) write_text(err_path, errors);
    return;
  }
  const std::string want_json = fs::exists(json_path) ? read_text(json_path) : "";
  const std::string want_err = fs::exists(err_path) ? read_text(err_path) : "";
  EXPECT_FALSE(want_json.empty() && want_err.empty()) << name << " has no expectation";
  EXPECT_EQ(json, want_json) << "tree of " << name;
  EXPECT_EQ(errors, want_err) << "errors of " << name;
  EXPECT_EQ(name.starts_with("fail_"), !parsed.ok())
      << "fail_ prefix must match a failed parse: " << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ClassGolden, testing::ValuesIn(fixture_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return info.param;
                         });

}  // namespace
}  // namespace kuv_parser::stmt_test
