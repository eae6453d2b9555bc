// The dialect passes over bodies in each chain's order and with its
// settings: golden/dialect_order/<case>.ts printed by the Kotlin printer
// after the Kotlin chain's run of them (<case>.kt) and, where it differs,
// after the Swift chain's (<case>.swift.kt).
#include "dialect_chain_util.hpp"

namespace kuv_transforms_test {
namespace {

// The dialect passes that rewrite bodies, in the order each chain runs them
// (the other passes of the chains left out): golden/dialect_order shows how
// they compose.
PassRun kotlin_body_order() {
  return chain_passes(kotlin_options({}),
                      {"for", "for_in", "json", "arrow_function", "watch_call_expr", "reassigned",
                       "shorthand_property", "class_property"});
}

PassRun swift_body_order() {
  return chain_passes(swift_options({}), {"for_in", "arrow_function", "watch_call_expr",
                                          "reassigned", "json", "for", "class_property"});
}

KUV_PASS_GOLDEN_SUITE(ChainOrderGolden,
                      kotlin_swift_suite("dialect_order", kotlin_body_order(), swift_body_order()))

}  // namespace
}  // namespace kuv_transforms_test
