// Golden tests of the dialect passes: every golden/<pass>/<case>.ts is parsed,
// rewritten by the one pass and printed by the Kotlin printer; the text must
// equal <case>.kt (the Kotlin chain's settings) and, for a pass that the
// Swift chain configures differently, <case>.swift.kt where those settings
// give another result.
#include "body_pass_util.hpp"
#include "kuv_transforms/arrow_function.hpp"
#include "kuv_transforms/class_prop.hpp"
#include "kuv_transforms/json.hpp"
#include "kuv_transforms/loops.hpp"
#include "kuv_transforms/reassigned.hpp"
#include "kuv_transforms/shorthand_property.hpp"
#include "kuv_transforms/watch_call_expr.hpp"

namespace kuv_transforms_test {
namespace {

using namespace kuv_transforms;

KUV_PASS_GOLDEN_SUITE(ReassignedGolden, "reassigned", [] { return pass_run(Reassigned()); })
KUV_PASS_GOLDEN_SUITE(ShorthandGolden, "shorthand", [] { return pass_run(Shorthand()); })
KUV_PASS_GOLDEN_SUITE(ClassPropertyGolden, "class_property",
                      [] { return pass_run(ClassProperty()); })
KUV_PASS_GOLDEN_SUITE(ArrowFunctionGolden, "arrow_function",
                      [] { return pass_run(ArrowFunction()); })
KUV_PASS_GOLDEN_SUITE(
    ForGolden, "for", [] { return pass_run(For(true)); }, [] { return pass_run(For(false)); })
KUV_PASS_GOLDEN_SUITE(ForInGolden, "for_in", [] { return pass_run(ForIn()); })
KUV_PASS_GOLDEN_SUITE(
    JsonGolden, "json", [] { return pass_run(Json("KUVJSONObject", true, true)); },
    [] { return pass_run(Json("KUVJSONObject", false, false)); })
KUV_PASS_GOLDEN_SUITE(
    WatchGolden, "watch", [] { return pass_run(WatchCallExpr(false)); },
    [] { return pass_run(WatchCallExpr(true)); })

}  // namespace
}  // namespace kuv_transforms_test
