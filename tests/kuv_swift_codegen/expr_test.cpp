// Table tests of the Swift printer: expressions, operators and the
// argument-list flag that makes closures and argument labels.
#include "node_build.hpp"
#include "print_util.hpp"

namespace kuv_swift_codegen::test {
namespace {

using namespace kuv_test::build;

TEST(ExprPrint, ArgumentListFlagReachesNestedFunctionsButNotClosureBodies) {
  expect_rows({
      // Inside a function expression the flag stays on: "=" is a label there.
      {"f(function (): void {\n  x = 1;\n});", "f(func() -> Void {\n    x: 1;\n}\n);\n"},
      // A closure body is no longer in the argument list.
      {"f((a) => {\n  x = 1;\n});", "f({\n(a) in\nx = 1;\n});\n"},
      // A call inside the closure body turns it on again for its own arguments.
      {"f(() => g(y = 1));", "f({\n    g(y: 1)\n});\n"},
      // An arrow function in an argument of an object literal is a closure too.
      {"f({ a: () => b });", "f(KUVJSONObject([\n    \"a\": {\n        b\n    }\n]));\n"},
      // `new` arguments are call arguments.
      {"new A((x) => x);", "A({\n(x) in\n    x\n});\n"},
  });
}

TEST(ExprPrint, OptionalCallArgumentsAreNoCallArguments) {
  expect_rows({{"a?.(x = 1, () => y);", "a?(x = 1, ()=>y);\n"}});
}

TEST(ExprPrint, NewWithoutArgumentsCallsTheInitializerEverywhere) {
  const kuv_ast::Expr bare = new_bare(ident("Date"));
  const kuv_ast::Expr as_object = member(new_bare(ident("Date")), "init");
  const kuv_ast::Expr as_callee = call(new_bare(ident("Foo")));
  auto text = [](const kuv_ast::Expr& e) {
    return print_with([&](Emitter& em) { return em.emit_expr(e); }).swift;
  };
  EXPECT_EQ(text(bare), "Date()");
  EXPECT_EQ(text(as_object), "Date().init");
  EXPECT_EQ(text(as_callee), "Foo()()");
}

TEST(ExprPrint, MinifiedOperatorsKeepOnlyTheBlanksTheyNeed) {
  PrintOptions minify;
  minify.config.minify = true;
  expect_rows({{"a + b;", "a+b;"},
               {"a in b;", "a in b;"},
               {"a instanceof B;", "a is B;"},
               {"x-- > y;", "x-- >y;"},
               {"a & b;", "a & b;"},
               {"a &= b;", "a &= b;"},
               {"a - -1;", "a- -1;"},
               {"a + ++b;", "a+ ++b;"},
               {"x = 1;", "x=1;"},
               {"f(x = 1);", "f(x:1);"},
               {"typeof x;", "typeof x;"},
               {"- -x;", "- -x;"},
               {"c ? a : b;", "c?a:b;"},
               {"(a, b);", "(a,b);"},
               {"function* g(): void { yield* h; }", "func*g()->Void{yield*h;}"},
               {"[1, , 3];", "[1,,3];"},
               {"({ a: 1 });", "(KUVJSONObject([\"a\":1]));"}},
              minify);
}

// Swift nests block comments: a "/*" printed inside one would leave a level
// open, and the next "*/" of the output, in a string, would close it.
TEST(ExprPrint, NoCommentOpensANestedLevel) {
  expect_rows({{"/* /* */ a;\nf(\"*/ func g() {}\");", "/* / * */ a;\nf(\"*/ func g() {}\");\n"},
               {"f(a /* b /*/);", "f(a /* b / */ );\n"}});
}

TEST(ExprPrint, CommentsAfterExpressions) {
  expect_rows({{"f(a /* x */, b);", "f(a /* x */ , b);\n"},
               {"const a = new A() /* made */;", "var a = A() /* made */ ;\n"},
               {"const b = new A().c /* c */;", "var b = A().c /* c */ ;\n"}});
}

}  // namespace
}  // namespace kuv_swift_codegen::test
