// Golden tests of each Swift pass: every golden/<pass>/<case>.ts is parsed,
// rewritten by that pass alone and printed; the text must equal
// <case>.swift. golden/chain/ runs the whole chain as the single-file
// request builds it, golden/chain_plugin/ as it builds it for a plugin.
#include "pass_util.hpp"

namespace kuv_swift_transforms::test {
namespace {

KUV_SWIFT_PASS_GOLDEN_SUITE(ImportAsGolden, "import_as", pass<ImportAs>())
KUV_SWIFT_PASS_GOLDEN_SUITE(DateGolden, "date", pass<Date>())
KUV_SWIFT_PASS_GOLDEN_SUITE(RegExpGolden, "regexp", pass<RegExp>())
KUV_SWIFT_PASS_GOLDEN_SUITE(BooleanGolden, "boolean", pass<Boolean>())
KUV_SWIFT_PASS_GOLDEN_SUITE(NumberGolden, "number", pass<Number>())
KUV_SWIFT_PASS_GOLDEN_SUITE(ErrorGolden, "error", pass<Error>())
KUV_SWIFT_PASS_GOLDEN_SUITE(SetGolden, "set", pass<Set>())
KUV_SWIFT_PASS_GOLDEN_SUITE(FunctionDeclGolden, "function_decl", pass<FunctionDecl>())
KUV_SWIFT_PASS_GOLDEN_SUITE(ObjcGolden, "objc", pass<Objc>(std::string("Pkg")))
KUV_SWIFT_PASS_GOLDEN_SUITE(ObjcNoPrefixGolden, "objc_no_prefix", pass<Objc>(std::string()))
KUV_SWIFT_PASS_GOLDEN_SUITE(AsyncAvailableGolden, "async_available", pass<AsyncAvailable>())
KUV_SWIFT_PASS_GOLDEN_SUITE(ArrowFnGolden, "arrow_fn", pass<ArrowFn>())
KUV_SWIFT_PASS_GOLDEN_SUITE(RemovePromiseGolden, "remove_promise", pass<RemovePromise>())
KUV_SWIFT_PASS_GOLDEN_SUITE(IfStatementGolden, "if_statement", pass<IfStatement>())
// The bare blocks labelled `do` after For, whose initializer blocks are the
// commonest blocks among statements.
KUV_SWIFT_PASS_GOLDEN_SUITE(LabelBareBlocksGolden, "block_do",
                            chain_passes({"for", "label_bare_blocks"}))
KUV_SWIFT_PASS_GOLDEN_SUITE(ShorthandGolden, "shorthand", pass<Shorthand>())
KUV_SWIFT_PASS_GOLDEN_SUITE(ChainGolden, "chain", chain())
KUV_SWIFT_PASS_GOLDEN_SUITE(ChainPluginGolden, "chain_plugin", chain(plugin_options("Pkg")))

}  // namespace
}  // namespace kuv_swift_transforms::test
