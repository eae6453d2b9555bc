// Operator: the six shift and bitwise compound assignments are spelled out;
// impure parts of a statement's target are evaluated once, before it.
#include "kuv_transforms/operators.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "pass_suite_util.hpp"

namespace kuv_transforms_test {
namespace {

// Each module gets its own pass object through this run, so a test that needs one object to meet
// two modules builds the `Operator` itself.
PassRun operators() {
  return pass_run<kuv_transforms::Operator>([] { return kuv_transforms::Operator(); });
}

// Both chains build it without settings.
KUV_PASS_GOLDEN_SUITE(OperatorGolden, pass_suite("operator", {{".kt", operators()}}))

TEST(Operator, SpellsOutTheSixOperatorsOnly) {
  // No temporary shows up in these rows: reading `arr[i]` or `this.a[this.i]` twice runs nothing,
  // so the target is copied to the right side as it stands. The last two rows check that `+=` and
  // plain `=` come out untouched.
  expect_rows(operators(), {
                               {"flags |= MASK;", "flags = flags or MASK;\n"},
                               {"n >>>= 2;", "n = n ushr 2;\n"},
                               {"n >>= 2;", "n = n shr 2;\n"},
                               {"n <<= 2;", "n = n shl 2;\n"},
                               {"n ^= 2;", "n = n xor 2;\n"},
                               {"arr[i] &= 0xff;", "arr[i] = arr[i] and 0xff;\n"},
                               {"this.a[this.i] |= 1;", "this.a[this.i] = this.a[this.i] or 1;\n"},
                               {"a += 1;", "a += 1;\n"},
                               {"a = b;", "a = b;\n"},
                           });
}

// The tree, not the printed text: the printer does not add the parentheses
// that the nesting needs.
TEST(Operator, NestedAssignmentsBecomeTheRightOperand) {
  Parsed parsed = kuv_kotlin_codegen::test::parse_source("a <<= b <<= 1;");
  ASSERT_TRUE(parsed.module);
  // A `PassRun` gives an empty optional on success, hence the check for false.
  ASSERT_FALSE(operators()(*parsed.module));
  using namespace kuv_ast;
  const auto& stmt = std::get<ExprStmt>(std::get<Stmt>(parsed.module->body[0].base()).base());
  const auto& outer = std::get<AssignExpr>(stmt.expr->base());
  EXPECT_EQ(outer.op, AssignOp::Assign);
  // The expected tree is `a = a shl (b = b shl 1)`, so the inner assignment is looked for as the
  // right operand of the outer shift.
  const auto& value = std::get<BinExpr>(outer.right->base());
  EXPECT_EQ(value.op, BinaryOp::LShift);
  EXPECT_EQ(std::get<Ident>(value.left->base()).sym.view(), "a");
  const auto& inner = std::get<AssignExpr>(value.right->base());
  EXPECT_EQ(inner.op, AssignOp::Assign);
  EXPECT_EQ(std::get<BinExpr>(inner.right->base()).op, BinaryOp::LShift);
}

TEST(Operator, ImpureTargetPartsOfAStatementAreEvaluatedOnce) {
  // When only the key is impure, as in `a[g()]`, the object is saved too, and first: otherwise
  // `g()` would run before `a` is read and could change it. `this` cannot be rebound, so
  // `this[g()]` needs `_key` alone.
  expect_rows(
      operators(),
      {
          {"o.f().x |= 1;", "val _obj = o.f();\n_obj.x = _obj.x or 1;\n"},
          {"a[g()] ^= 1;", "val _obj = a;\nval _key = g();\n_obj[_key] = _obj[_key] xor 1;\n"},
          {"this.a[i++] &= 1;",
           "val _obj = this.a;\nval _key = i++;\n_obj[_key] = _obj[_key] and 1;\n"},
          {"this[g()] |= 1;", "val _key = g();\nthis[_key] = this[_key] or 1;\n"},
          {"new A().x <<= 1;", "val _obj = A();\n_obj.x = _obj.x shl 1;\n"},
          // The names are new to the module.
          {"let _obj = 1, _obj1 = 2; o.f().x |= 1;",
           "var _obj = 1;\nvar _obj1 = 2;\nval _obj2 = o.f();\n_obj2.x = _obj2.x or 1;\n"},
          // Not a whole statement: the plain form reads the target twice.
          {"y = (o.f().x |= 1);", "y = (o.f().x = o.f().x or 1);\n"},
          // Other operators are left to the printer.
          {"o.f().x += 1;", "o.f().x += 1;\n"},
          // A function made in the object runs nothing there.
          {"(() => g()).x |= 1;", "(fun()g()).x = (fun()g()).x or 1;\n"},
      });
}

TEST(Operator, OnePassObjectOverTwoModulesChecksNamesAgainstEach) {
  kuv_transforms::Operator pass;
  std::string printed;
  // The second module declares `_obj1` but not `_obj`, so `_obj` is free there again. If names
  // were carried over from the first module, both would count as taken and the output would show
  // `_obj2`.
  for (const char* source : {"o.f().x |= 1;", "let _obj1 = 0; o.f().x |= 1;"}) {
    Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
    ASSERT_TRUE(parsed.module);
    ASSERT_FALSE(run_on_module(pass, *parsed.module));
    printed += kuv_kotlin_codegen::test::print_parsed(parsed).kt;
  }
  EXPECT_EQ(printed,
            "val _obj = o.f();\n_obj.x = _obj.x or 1;\n"
            "var _obj1 = 0;\nval _obj = o.f();\n_obj.x = _obj.x or 1;\n");
}

// The branch has room for one statement, but the rewrite makes two, so they need a block. Placed
// above the `if`, the temporary would call `o.f()` even when `c` is false.
TEST(Operator, ATemporaryInASingleStatementSlotStaysInItsBranch) {
  const std::string out = run_and_print("if (c) o.f().x |= 1; else n |= 2;", operators());
  EXPECT_NE(out.find("val _obj = o.f()"), std::string::npos) << out;
  const size_t branch = out.find('{');
  ASSERT_NE(branch, std::string::npos) << out;
  // `find` gives the largest `size_t` when nothing matches, which would pass this comparison; the
  // first check of the test rules that out.
  EXPECT_LT(branch, out.find("val _obj")) << out;
}

TEST(Operator, ATargetThatIsNoExpressionIsAnError) {
  Parsed parsed = kuv_kotlin_codegen::test::parse_source("x |= 1; y |= 2;");
  ASSERT_TRUE(parsed.module);
  using namespace kuv_ast;
  auto& stmt = std::get<ExprStmt>(std::get<Stmt>(parsed.module->body[0].base()).base());
  auto& assign = std::get<AssignExpr>(stmt.expr->base());
  // The target is swapped in the tree by hand, after parsing. The second statement stays valid,
  // and the first one's failure must still come back from the run.
  assign.left = PatOrExpr(Box<Pat>(Pat(ArrayPat{})));
  const std::optional<std::string> failed = operators()(*parsed.module);
  ASSERT_TRUE(failed);
  EXPECT_EQ(*failed, "the target of a `|=` assignment is not an expression");
}

TEST(Operator, OutsideAModuleATemporaryIsAnErrorNotAGuess) {
  Parsed parsed = kuv_kotlin_codegen::test::parse_source("o.f().x |= 1;");
  ASSERT_TRUE(parsed.module);
  kuv_transforms::Operator pass;
  // Running over the body alone leaves out the module node, which the pass needs before it can
  // pick a name that is new. Here a false result means failure, the reverse of a `PassRun`.
  auto done = kuv_visit::run_mut(pass, parsed.module->body);
  ASSERT_FALSE(done);
  EXPECT_EQ(
      done.error().message,
      "a compound assignment needs a temporary, and the pass was not run over a whole module");
}

}  // namespace
}  // namespace kuv_transforms_test
