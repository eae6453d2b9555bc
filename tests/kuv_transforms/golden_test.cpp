// Golden tests of the dialect passes: every golden/<pass>/<case>.ts is parsed,
// rewritten by the one pass and printed by the Kotlin printer; the text must
// equal <case>.kt (the Kotlin chain's settings) and, for a pass that the
// Swift chain configures differently, <case>.swift.kt where those settings
// give another result. How they compose in each chain is checked with the
// chains' suites.
#include "kuv_transforms/arrow_function.hpp"
#include "kuv_transforms/class_prop.hpp"
#include "kuv_transforms/json.hpp"
#include "kuv_transforms/loops.hpp"
#include "kuv_transforms/reassigned.hpp"
#include "kuv_transforms/shorthand_property.hpp"
#include "kuv_transforms/watch_call_expr.hpp"
#include "pass_suite_util.hpp"

namespace kuv_transforms_test {
namespace {

using namespace kuv_transforms;

KUV_PASS_GOLDEN_SUITE(ReassignedGolden, kotlin_swift_suite("reassigned", pass_of(Reassigned())))
KUV_PASS_GOLDEN_SUITE(ShorthandGolden, kotlin_swift_suite("shorthand", pass_of(Shorthand())))
KUV_PASS_GOLDEN_SUITE(ClassPropertyGolden,
                      kotlin_swift_suite("class_property", pass_of(ClassProperty())))
KUV_PASS_GOLDEN_SUITE(ArrowFunctionGolden,
                      kotlin_swift_suite("arrow_function", pass_of(ArrowFunction())))
KUV_PASS_GOLDEN_SUITE(ForGolden, kotlin_swift_suite("for", pass_of(For(true)), pass_of(For(false))))
KUV_PASS_GOLDEN_SUITE(ForInGolden, kotlin_swift_suite("for_in", pass_of(ForIn())))
KUV_PASS_GOLDEN_SUITE(JsonGolden,
                      kotlin_swift_suite("json", pass_of(Json("KUVJSONObject", true, true)),
                                         pass_of(Json("KUVJSONObject", false, false))))
KUV_PASS_GOLDEN_SUITE(WatchGolden, kotlin_swift_suite("watch", pass_of(WatchCallExpr(false)),
                                                      pass_of(WatchCallExpr(true))))

}  // namespace
}  // namespace kuv_transforms_test
