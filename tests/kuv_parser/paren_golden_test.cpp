// Golden fixtures under golden/expr2/paren/: source text against its tree
// and its errors.
#include "pat_golden_util.hpp"

namespace kuv_parser::test {
namespace {

class ParenGolden : public testing::TestWithParam<std::string> {};

TEST_P(ParenGolden, MatchesExpectation) { check_golden("paren", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixtures, ParenGolden, testing::ValuesIn(golden_cases("paren")),
                         golden_test_name);

}  // namespace
}  // namespace kuv_parser::test
