// Golden tests of the Swift printer: every golden/<group>/<case>.ts is parsed
// as a dialect module and printed by the emitter alone; the text must equal
// <case>.swift, or, for cases named fail_*, the error must equal <case>.err.
// One suite per group folder; the jsx group's inputs (.tsx) are parsed with
// JSX syntax.
#include "print_util.hpp"

namespace kuv_swift_codegen::test {
namespace {

KUV_SW_GOLDEN_SUITE(ModuleGolden, "module")
KUV_SW_GOLDEN_SUITE(StmtGolden, "stmt")
KUV_SW_GOLDEN_SUITE(DeclGolden, "decl")
KUV_SW_GOLDEN_SUITE(ExprGolden, "expr")
KUV_SW_GOLDEN_SUITE(OperatorsGolden, "operators")
KUV_SW_GOLDEN_SUITE(LitGolden, "lit")
KUV_SW_GOLDEN_SUITE(ObjectGolden, "object")
KUV_SW_GOLDEN_SUITE(PatGolden, "pat")
KUV_SW_GOLDEN_SUITE(FnGolden, "fn")
KUV_SW_GOLDEN_SUITE(ClassGolden, "class")
KUV_SW_GOLDEN_SUITE(TypesGolden, "types")
KUV_SW_GOLDEN_SUITE(ProtocolGolden, "protocol")
KUV_SW_GOLDEN_SUITE(CommentsGolden, "comments")
KUV_SW_GOLDEN_SUITE(JsxGolden, "jsx", ".tsx")

}  // namespace
}  // namespace kuv_swift_codegen::test
