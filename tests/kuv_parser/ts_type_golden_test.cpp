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

#include "ts_type_test_util.hpp"

namespace kuv_parser::test {
namespace {

namespace fs = std::filesystem;

fs::path golden_dir() { return fs::path(KUV_TEST_DIR) / "golden" / "types"; }

std::vector<std::string> case_names() {
  std::vector<std::string> names;
  if (!fs::exists(golden_dir())) return names;
  for (const auto& entry : fs::directory_iterator(golden_dir())) {
    if (entry.path().extension() == ".ts") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_or_remove(const fs::path& path, const std::string& text) {
  if (text.empty()) {
    fs::remove(path);
    return;
  }
  std::ofstream(path, std::ios::binary) << text;
}

// The JSON text without the white space outside strings.
std::string compact(std::string_view json) {
  std::string out;
  bool in_string = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < json.size()) {
        out += json[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      out += c;
    }
  }
  return out;
}

// Compact JSON laid out one key per line, two spaces per level.
std::string indent(std::string_view json) {
  std::string out;
  int depth = 0;
  bool in_string = false;
  const auto newline = [&] { out += "\n" + std::string(size_t(depth) * 2, ' '); };
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < json.size()) {
        out += json[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        if (i + 1 < json.size() && (json[i + 1] == '}' || json[i + 1] == ']')) break;
        ++depth;
        newline();
        break;
      case '}':
      case ']':
        if (i > 0 && json[i - 1] != '{' && json[i - 1] != '[') {
          --depth;
          newline();
        }
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
  return out + "\n";
}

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

  EXPECT_EQ(compact(read_file(base.string() + ".json").value_or("")), json);
  EXPECT_EQ(read_file(base.string() + ".err").value_or(""), errors);
  // A negative case must fail, a positive one parse without errors.
  EXPECT_EQ(GetParam().rfind("fail_", 0) == 0, !errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, TypeGolden, ::testing::ValuesIn(case_names()),
                         [](const auto& info) { return info.param; });

TEST(TypeGoldenCases, ArePresent) { EXPECT_GE(case_names().size(), 10u); }

}  // namespace
}  // namespace kuv_parser::test
