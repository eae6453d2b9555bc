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

#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

namespace fs = std::filesystem;

fs::path golden_dir() { return fs::path(KUV_TEST_DIR) / "golden"; }

// "<folder>/<case>" for every case of the given folders.
std::vector<std::string> case_names(std::initializer_list<const char*> folders = {"stmt", "decl"}) {
  std::vector<std::string> names;
  for (const char* folder : folders) {
    if (!fs::exists(golden_dir() / folder)) continue;
    for (const auto& entry : fs::directory_iterator(golden_dir() / folder)) {
      const std::string file = entry.path().filename().string();
      if (file.size() > 3 && file.ends_with(".ts"))
        names.push_back(std::string(folder) + "/" + file.substr(0, file.size() - 3));
    }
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

// Drops white space outside strings.
std::string minify(const std::string& text) {
  std::string out;
  bool in_str = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_str) {
      out.push_back(c);
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_str = false;
      }
    } else if (c == '"') {
      in_str = true;
      out.push_back(c);
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

// Compact JSON indented by two spaces per level, one key or element a line.
std::string indent(const std::string& compact) {
  std::string out;
  int level = 0;
  bool in_str = false;
  auto newline = [&] {
    out.push_back('\n');
    out.append(static_cast<size_t>(level) * 2, ' ');
  };
  for (size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    if (in_str) {
      out.push_back(c);
      if (c == '\\' && i + 1 < compact.size()) {
        out.push_back(compact[++i]);
      } else if (c == '"') {
        in_str = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_str = true;
        out.push_back(c);
        break;
      case '{':
      case '[':
        out.push_back(c);
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out.push_back(compact[++i]);
        } else if (c == '{' && compact.compare(i + 1, 8, "\"start\":") == 0) {
          // Span objects stay on one line.
          const size_t close = compact.find('}', i);
          out.append(compact, i + 1, close - i);
          i = close;
        } else {
          ++level;
          newline();
        }
        break;
      case '}':
      case ']':
        --level;
        newline();
        out.push_back(c);
        break;
      case ',':
        out.push_back(c);
        newline();
        break;
      case ':':
        out += ": ";
        break;
      default:
        out.push_back(c);
    }
  }
  out.push_back('\n');
  return out;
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
