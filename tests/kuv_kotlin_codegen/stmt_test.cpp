// Table tests of the Kotlin printer: statements.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

TEST(StmtPrint, Forms) {
  // An empty block prints without a line break after it, unlike the simple statements. Two
  // declarators in a `for` head become two `var` declarations, the first ended by a semicolon and
  // a line break.
  expect_rows({
      {"debugger;", "debugger;\n"},
      {";", ";\n"},
      {"{\n}\n", "{}"},
      {"while (a) b;", "while(a)b;\n"},
      {"do b; while (a)", "do b;\nwhile (a)\n"},
      {"for (;;) ;", "for(;;);\n"},
      {"for (let i = 0, j; ; ) {}", "for(var i = 0;\nvar j;;){}\n"},
  });
}

TEST(StmtPrint, ReturnInsideAnAsyncBodyNamesItsLabel) {
  const kuv_ast::Stmt plain = kuv_ast::ReturnStmt{};
  EXPECT_EQ(print_with([&](Emitter& e) { return e.emit_stmt(plain); }).kt, "return;\n");
  const Printed in_async = print_with([&](Emitter& e) {
    // The flag is set directly on the emitter, so the label is tested without printing a whole
    // async function.
    e.in_async_body = true;
    return e.emit_stmt(plain);
  });
  EXPECT_EQ(in_async.kt, "return@async;\n");
}

TEST(StmtPrint, DoWhileEndsWithSemicolonOnlyForTheOldestTargets) {
  // Both sources end with a semicolon, so the difference in output comes from the target alone.
  const Printed latest = print_source("do {} while (a);");
  PrintOptions es5;
  es5.config.target = kuv_ast::EsVersion::Es5;
  const Printed old = print_source("do {} while (a);", es5);
  EXPECT_EQ(latest.kt, "do {}while (a)\n");
  EXPECT_EQ(old.kt, "do {}while (a);\n");
}

TEST(StmtPrint, RunBlockPrefixesAreTheCallersOnly) {
  PrintOptions run;
  run.run_block_prefixes = true;
  EXPECT_EQ(print_source("{ debugger; }\n{ ; }\n", run).kt,
            "val runBlock1 = run {\n    debugger;\n}\nval runBlock2 = run {\n    ;\n}\n");
  EXPECT_EQ(print_source("{ debugger; }\n").kt, "{\n    debugger;\n}\n");
  // One counter for blocks and labelled statements.
  expect_rows({{"{ debugger; }\nouter: { debugger; }\n{ ; }\n",
                "val runBlock1 = run {\n    debugger;\n}\nval runBlock2 = outer: {\n    "
                "debugger;\n}\nval runBlock3 = run {\n    ;\n}\n"}},
              run);
}

TEST(StmtPrint, MinifyLeavesOutOptionalBlanksAndLineBreaks) {
  PrintOptions minify;
  minify.config.minify = true;
  // Only blanks and line breaks go: the semicolon before a closing brace stays, and so does the
  // empty statement in `{;}`.
  EXPECT_EQ(print_source("{ debugger; { ; } }\ntry {} finally {}\nfor (;;) {}\n", minify).kt,
            "{debugger;{;}}try{}finally{}for(;;){}");
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
