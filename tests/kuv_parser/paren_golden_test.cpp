// Golden fixtures under golden/expr2/paren/: source text against its tree
// and its errors.
#include "pat_golden_util.hpp"

namespace kuv_parser::test {
namespace {

const kuv_test::golden::Suite& paren_suite() {
  static const kuv_test::golden::Suite suite = expr2_suite("paren");
  return suite;
}

KUV_GOLDEN_SUITE(ParenGolden, paren_suite)

}  // namespace
}  // namespace kuv_parser::test
