// Golden fixtures under golden/expr2/object/: source text against its tree
// and its errors.
#include "pat_golden_util.hpp"

namespace kuv_parser::test {
namespace {

const kuv_test::golden::Suite& object_suite() {
  static const kuv_test::golden::Suite suite = expr2_suite("object");
  return suite;
}

KUV_GOLDEN_SUITE(ObjectGolden, object_suite)

}  // namespace
}  // namespace kuv_parser::test
