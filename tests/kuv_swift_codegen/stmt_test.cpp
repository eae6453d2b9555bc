// Table tests of the Swift printer: statements, and the forms the parser
// does not accept in a module (`with`) built by hand.
#include "node_build.hpp"
#include "print_util.hpp"

namespace kuv_swift_codegen::test {
namespace {

using namespace kuv_test::build;

TEST(StmtPrint, WithKeepsItsSourceKeyword) {
  const kuv_ast::Stmt with = kuv_ast::WithStmt{
      .span = {}, .obj = bx(ident("o")), .body = kuv_ast::Box<kuv_ast::Stmt>(expr_stmt(ident("a")))};
  // The body is no block, so it follows the ")" directly, and its own statement supplies the
  // semicolon and line break.
  EXPECT_EQ(print_with([&](Emitter& e) { return e.emit_stmt(with); }).swift, "with (o)a;\n");
}

TEST(StmtPrint, ElseCatchAndFinallyStartTheirLineWithAnExtraBlank) {
  // The blank comes after the indentation: at depth one, `else` and `catch` stand behind five
  // spaces, four plus one. The empty catch block prints as `{}` without a line break, so `finally`
  // stays on its line.
  expect_rows({{"function f(): void {\n  if (a) {\n    b();\n  } else {\n    c();\n  }\n  try {\n"
                "    a();\n  } catch (e) {\n  } finally {\n    b();\n  }\n}",
                "func f() -> Void {\n    if (a) {\n        b();\n    }\n     else {\n        c();\n"
                "    }\n    do {\n        a();\n    }\n     catch let e {} finally{\n        b();\n"
                "    }\n}\n"}});
}

TEST(StmtPrint, FallthroughOnlyWhereAnotherCaseFollowsAndTheCaseRunsOn) {
  // Case 1 is empty and case 2 ends in a plain call, so both run on into the next case. Cases 3
  // and 4 leave by `continue` and `break`, and case 5 has no successor. The loop is there to give
  // `continue` a target.
  const Printed p = print_source(
      "function f(): void {\n  while (a) {\n    switch (x) {\n      case 1:\n      case 2:\n"
      "        a();\n      case 3:\n        continue;\n      case 4:\n        a();\n"
      "        break;\n      case 5:\n        a();\n    }\n  }\n}\n");
  EXPECT_EQ(p.swift,
            "func f() -> Void {\n    while(a){\n        switch(x){\n            case 1:\n"
            "                fallthrough\n            case 2:\n                a();\n"
            "                fallthrough\n            case 3:\n                continue;\n"
            "            case 4:\n                a();\n                break;\n            case 5:\n"
            "                a();\n        }\n    }\n}\n");
}

TEST(StmtPrint, DoWhileEndsWithSemicolonOnlyForTheOldestTargets) {
  PrintOptions es5;
  es5.config.target = kuv_ast::EsVersion::Es5;
  // The default target is the contrast: the source and everything else in the config match the Es5
  // print below, so the semicolon can only come from the target.
  EXPECT_EQ(print_source("do {} while (a);").swift, "repeat {}while (a)\n");
  EXPECT_EQ(print_source("do {} while (a);", es5).swift, "repeat {}while (a);\n");
}

TEST(StmtPrint, Minified) {
  PrintOptions minify;
  minify.config.minify = true;
  // Blanks survive where two words would otherwise run together, as in `else c` and `repeat x`.
  // The two declarators of one `let` become two `var` statements, and the line break between them
  // stays even here.
  expect_rows({{"{ a(); { b(); } }", "{a();{b();}}"},
               {"if (a) { b(); } else c();", "if(a){b();}else c();"},
               {"try {} catch (e) {} finally {}", "do{}catch let e {}finally{}"},
               {"for (const k in o) {}", "for var k in o{}"},
               {"do x(); while (a)", "repeat x();while(a)"},
               {"let a = 1, b = 2;", "var a=1;\nvar b=2;"},
               // "fallthrough" starts its own line even minified; the next case
               // follows it directly.
               {"switch (x) { case 1: case 2: a(); }",
                "switch(x){case 1:\n    fallthroughcase 2:a();}"}},
              minify);
}

TEST(StmtPrint, IfExpressionPrintsAsAnIfStatement) {
  // All three parts are plain identifiers, so the semicolons and line breaks in the result come
  // from the if form itself, though the node goes through `emit_expr`.
  const kuv_ast::Expr e = if_expr(ident("a"), ident("b"), ident("c"));
  EXPECT_EQ(print_with([&](Emitter& em) { return em.emit_expr(e); }).swift,
            "if (a) b;\nelse c;\n");
}

}  // namespace
}  // namespace kuv_swift_codegen::test
