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

// The passes of this component in the order each chain runs them (the other
// passes of the chains left out): golden/chain shows how they compose.
PassRun kotlin_order() {
  return [](kuv_ast::Module& m) {
    For loops(true);
    ForIn for_in;
    Json json("KUVJSONObject", true, true);
    ArrowFunction arrows;
    WatchCallExpr watch(false);
    Reassigned reassigned;
    Shorthand shorthand;
    ClassProperty class_property;
    kuv_visit::visit_mut_with(m, loops);
    kuv_visit::visit_mut_with(m, for_in);
    kuv_visit::visit_mut_with(m, json);
    kuv_visit::visit_mut_with(m, arrows);
    kuv_visit::visit_mut_with(m, watch);
    kuv_visit::visit_mut_with(m, reassigned);
    kuv_visit::visit_mut_with(m, shorthand);
    kuv_visit::visit_mut_with(m, class_property);
  };
}

PassRun swift_order() {
  return [](kuv_ast::Module& m) {
    ForIn for_in;
    ArrowFunction arrows;
    WatchCallExpr watch(true);
    Reassigned reassigned;
    Json json("KUVJSONObject", false, false);
    For loops(false);
    ClassProperty class_property;
    kuv_visit::visit_mut_with(m, for_in);
    kuv_visit::visit_mut_with(m, arrows);
    kuv_visit::visit_mut_with(m, watch);
    kuv_visit::visit_mut_with(m, reassigned);
    kuv_visit::visit_mut_with(m, json);
    kuv_visit::visit_mut_with(m, loops);
    kuv_visit::visit_mut_with(m, class_property);
  };
}

KUV_PASS_GOLDEN_SUITE(ChainOrderGolden, "chain", kotlin_order, swift_order)

}  // namespace
}  // namespace kuv_transforms_test
