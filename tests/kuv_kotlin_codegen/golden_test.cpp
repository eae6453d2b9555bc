// Golden tests of the Kotlin printer: every golden/<group>/<case>.ts is parsed
// as a dialect module and printed by the emitter alone; the text must equal
// <case>.kt, or, for cases named fail_*, the error must equal <case>.err.
// One suite per group folder; a group adds its line when its folder has cases.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

KUV_KT_GOLDEN_SUITE(StmtGolden, "stmt")
KUV_KT_GOLDEN_SUITE(DeclGolden, "decl")
KUV_KT_GOLDEN_SUITE(ModuleGolden, "module")
KUV_KT_GOLDEN_SUITE(CommentsGolden, "comments")
KUV_KT_GOLDEN_SUITE(ExprGolden, "expr")
KUV_KT_GOLDEN_SUITE(LitGolden, "lit")
KUV_KT_GOLDEN_SUITE(ObjectGolden, "object")
KUV_KT_GOLDEN_SUITE(PatGolden, "pat")
KUV_KT_GOLDEN_SUITE(ClassGolden, "class")
KUV_KT_GOLDEN_SUITE(FnGolden, "fn")
KUV_KT_GOLDEN_SUITE(TypesGolden, "types")

}  // namespace
}  // namespace kuv_kotlin_codegen::test
