// The corpus: dialect files that together use every statement and
// declaration form the parser accepts. Each must parse as a TypeScript
// module with no error, fatal or recorded, and every node's span must lie
// within the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace decl_corpus {
namespace {

namespace fs = std::filesystem;

fs::path corpus_dir() { return fs::path(KUV_TEST_DIR) / "corpus"; }

std::vector<std::string> corpus_files() {
  std::vector<std::string> names;
  if (!fs::exists(corpus_dir())) return names;
  for (const auto& entry : fs::directory_iterator(corpus_dir())) {
    const std::string file = entry.path().filename().string();
    if (file.ends_with(".ts")) names.push_back(file);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Corpus : public ::testing::TestWithParam<std::string> {};

TEST_P(Corpus, ParsesWithoutErrors) {
  const std::string text = read_text(corpus_dir() / GetParam());
  ASSERT_FALSE(text.empty());
  Parsed parsed = parse(text, Mode::Module);
  ASSERT_TRUE(parsed.ok()) << parsed.errors();
  EXPECT_EQ(parsed.errors(), "");
  ASSERT_FALSE(parsed.module->body.empty());
  // Items cover the text in order, without overlapping.
  uint32_t last_end = test::kFileStart;
  for (const auto& item : parsed.module->body) {
    const SourceSpan span = item.span();
    EXPECT_LE(last_end, span.lo.value);
    EXPECT_LE(span.lo.value, span.hi.value);
    EXPECT_LE(span.hi.value, test::kFileStart + text.size());
    last_end = span.hi.value;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, Corpus, ::testing::ValuesIn(corpus_files()), [](const auto& info) {
  std::string name = info.param.substr(0, info.param.size() - 3);
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
});

TEST(CorpusFiles, ArePresent) { EXPECT_GE(corpus_files().size(), 5u); }

}  // namespace
}  // namespace decl_corpus
}  // namespace kuv_parser::stmt_test
