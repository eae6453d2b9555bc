// Golden tests of each Kotlin pass: every golden/<pass>/<case>.ts is parsed,
// rewritten by that pass alone and printed; the text must equal <case>.kt.
// golden/chain/ runs the whole chain as the single-file request builds it,
// golden/plugin_chain/ as it builds it for a plugin.
#include "pass_util.hpp"

namespace kuv_kotlin_transforms::test {
namespace {

// Prints top-level blocks as the request's print step does.
PrintOptions with_run_blocks() {
  PrintOptions options;
  options.run_block_prefixes = true;
  return options;
}

#define KUV_KOTLIN_PASS_GOLDEN_SUITE(Name, group, ...)                                      \
  const ::kuv_test::golden::Suite& Name##_suite() {                                  \
    static const ::kuv_test::golden::Suite suite = golden_suite(group, __VA_ARGS__); \
    return suite;                                                                    \
  }                                                                                  \
  KUV_GOLDEN_SUITE(Name, Name##_suite)

KUV_KOTLIN_PASS_GOLDEN_SUITE(InnerClassGolden, "inner_class", pass<InnerClass>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(InterfaceGolden, "interface", pass<Interface>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(ConstructorGolden, "constructor", pass<Constructor>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(CompanionGolden, "companion", pass<Companion>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(ConditionalGolden, "conditional", pass<Conditional>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(TildeGolden, "tilde", pass<Tilde>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(RunGolden, "run", pass<Run>(), with_run_blocks())
KUV_KOTLIN_PASS_GOLDEN_SUITE(SwitchGolden, "switch", pass<Switch>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(LabelBareBlocksGolden, "block_run",
                      chain_passes({"switch", "label_bare_blocks"}))
KUV_KOTLIN_PASS_GOLDEN_SUITE(TryGolden, "try", pass<Try>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(PromiseGolden, "promise", pass<Promise>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(KUVCallbackGolden, "kuv_callback", pass<KUVCallback>())
KUV_KOTLIN_PASS_GOLDEN_SUITE(ChainGolden, "chain", chain(), with_run_blocks())
KUV_KOTLIN_PASS_GOLDEN_SUITE(PluginChainGolden, "plugin_chain", chain(single_file(/*is_plugin=*/true)),
                      with_run_blocks())

}  // namespace
}  // namespace kuv_kotlin_transforms::test
