// Golden fixtures under golden/expr2/pat/: source text against its tree
// and its errors.
#include "pat_golden_util.hpp"

namespace kuv_parser::test {
namespace {

const kuv_test::golden::Suite& pat_suite() {
  static const kuv_test::golden::Suite suite = expr2_suite("pat");
  return suite;
}

KUV_GOLDEN_SUITE(PatGolden, pat_suite)

}  // namespace
}  // namespace kuv_parser::test
