// Golden fixtures under golden/expr2/pat/: source text against its tree
// and its errors.
#include "pat_golden_util.hpp"

namespace kuv_parser::test {
namespace {

class PatGolden : public testing::TestWithParam<std::string> {};

TEST_P(PatGolden, MatchesExpectation) { check_golden("pat", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixtures, PatGolden, testing::ValuesIn(golden_cases("pat")),
                         golden_test_name);

}  // namespace
}  // namespace kuv_parser::test
