// Speculative attempts of the type grammar and of type arguments after an
// expression, over nested input that ends broken. Each level's attempt reads
// the rest of the text and fails only at the end, where the text is read
// again another way; unless the nested attempts are remembered as failed,
// every level doubles (or triples) the work, and a few hundred bytes keep
// the parser busy for minutes.
//
// Every text nests 60 levels. The bound is generous so that a loaded machine
// does not fail the test, while work that grows by level would never finish.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace module_backtracking {
namespace {

std::string repeat(std::string_view text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

struct BrokenCase {
  const char* name;
  std::string text;
  // The fatal error the text ends in.
  std::string errors;
};

class NestedAttemptsInBrokenInput : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(NestedAttemptsInBrokenInput, FailInTimeProportionalToTheInput) {
  const BrokenCase& c = GetParam();
  const auto started = std::chrono::steady_clock::now();
  const Parsed parsed = parse(c.text);
  const auto elapsed = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.errors(), c.errors);
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

constexpr size_t kLevels = 60;

INSTANTIATE_TEST_SUITE_P(
    Speculation, NestedAttemptsInBrokenInput,
    ::testing::Values(
        // `infer T extends C` keeps its constraint unless a `?` follows it;
        // the unclosed tuples make every constraint attempt fail, and each
        // is then read again as the `extends` of a conditional type.
        BrokenCase{"infer_constraints",
                   "let c: T extends " + repeat("[infer T extends ", kLevels) + "U] ? U : never;",
                   "fatal: Expected: Expected ',', got ';' @1051..1052\n"},
        // `"a" <` is tried as type arguments (an instantiation, a call), whose
        // type literal starts with the same text again.
        BrokenCase{"type_arguments_after_an_expression", repeat("{ \"a\"<\n", kLevels),
                   "fatal: ExpectedIdent: Expected ident @14..15\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace module_backtracking
}  // namespace kuv_parser::stmt_test
