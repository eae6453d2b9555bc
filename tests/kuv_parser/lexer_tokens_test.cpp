// Token stream goldens: each input is lexed to the end and compared with its
// dump (see lexer_test_util.hpp for the format).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "lexer_test_util.hpp"

namespace kuv_parser::test {
namespace lexer_tokens {
namespace {

struct GoldenCase {
  const char* name;
  std::string input;
  std::string expected;
  LexOptions options{};
};

LexOptions with_regex() {
  LexOptions o;
  o.regex_after_expr_start = true;
  return o;
}

LexOptions strict() {
  LexOptions o;
  o.ctx.strict = true;
  o.ctx.module = true;
  return o;
}

std::vector<GoldenCase> golden_cases();

void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class LexerGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(LexerGolden, MatchesDump) {
  const GoldenCase& c = GetParam();
  std::string actual = dump(c.input, c.options);
  // Update mode: KUV_GOLDEN_OUT=<dir> writes each actual dump to <dir>/<name>
  // for review, to be pasted into the case table.
  if (const char* dir = std::getenv("KUV_GOLDEN_OUT")) {
    std::ofstream(std::string(dir) + "/" + c.name) << actual;
  }
  EXPECT_EQ(actual, c.expected) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Tokens, LexerGolden, ::testing::ValuesIn(golden_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

std::vector<GoldenCase> golden_cases() {
  using namespace std::string_literals;  // expected dumps may hold NUL
  return {
#include "lexer_golden_cases.inc"
  };
}

}  // namespace
}  // namespace lexer_tokens
}  // namespace kuv_parser::test
