// Golden fixtures under golden/expr2/object/: source text against its tree
// and its errors.
#include "pat_golden_util.hpp"

namespace kuv_parser::test {
namespace {

class ObjectGolden : public testing::TestWithParam<std::string> {};

TEST_P(ObjectGolden, MatchesExpectation) { check_golden("object", GetParam()); }

INSTANTIATE_TEST_SUITE_P(Fixtures, ObjectGolden, testing::ValuesIn(golden_cases("object")),
                         golden_test_name);

}  // namespace
}  // namespace kuv_parser::test
