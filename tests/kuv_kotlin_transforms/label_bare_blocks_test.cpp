// Bare blocks labelled as each back end's chain labels them, one setting
// per row: the label (the Kotlin printer writes `run` as the call, and
// `do`, a keyword of its own, quoted), blocks among the module's items,
// blocks directly in a switch case, and bodies already under a label.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "dialect_chain_util.hpp"

namespace kuv_transforms_test {
namespace {

TEST(LabelBareBlocks, EachTargetsSettings) {
  struct Row {
    std::string_view what;
    std::string_view source;
    std::string_view kotlin;
    std::string_view swift;
  };
  const std::vector<Row> rows = {
      {"a block among statements", "function f() { a(); { b(); } }",
       "fun f() {\n    a();\n    run {\n        b();\n    }\n}\n",
       "fun f() {\n    a();\n    `do`: {\n        b();\n    }\n}\n"},
      {"a block among the module's items", "{ a(); }", "{\n    a();\n}\n",
       "`do`: {\n    a();\n}\n"},
      {"a block directly in a case", "function f() { switch (x) { case 1: { a(); } } }",
       "fun f() {\n    when (x) {\n        1 -> \n            {\n                a();\n"
       "            }\n    }\n}\n",
       "fun f() {\n    when (x) {\n        1 -> \n            `do`: {\n                a();\n"
       "            }\n    }\n}\n"},
      {"a block in a block in a case", "function f() { switch (x) { case 1: { { a(); } } } }",
       "fun f() {\n    when (x) {\n        1 -> \n            {\n                run {\n"
       "                    a();\n                }\n            }\n    }\n}\n",
       "fun f() {\n    when (x) {\n        1 -> \n            `do`: {\n                `do`: {\n"
       "                    a();\n                }\n            }\n    }\n}\n"},
      {"a body under Kotlin's label", "function f() { run: { a(); } }",
       "fun f() {\n    run {\n        a();\n    }\n}\n",
       "fun f() {\n    run `do`: {\n        a();\n    }\n}\n"},
      {"a body under another label", "function f() { outer: { a(); } }",
       "fun f() {\n    outer: run {\n        a();\n    }\n}\n",
       "fun f() {\n    outer: `do`: {\n        a();\n    }\n}\n"},
  };
  // Blocks that are part of a statement stay for both.
  const std::vector<std::string_view> unchanged = {
      "function f() { if (a) { b(); } else { c(); } while (a) { b(); } }",
      "function f() { try { a(); } catch (e) { b(); } }",
      "const g = () => { a(); };",
  };
  const PassRun kotlin = chain_passes(kotlin_options({}), {"label_bare_blocks"});
  const PassRun swift = chain_passes(swift_options({}), {"label_bare_blocks"});
  for (const Row& row : rows) {
    EXPECT_EQ(run_and_print(row.source, kotlin), row.kotlin) << row.what;
    EXPECT_EQ(run_and_print(row.source, swift), row.swift) << row.what;
  }
  expect_unchanged(kotlin, unchanged);
  expect_unchanged(swift, unchanged);
}

}  // namespace
}  // namespace kuv_transforms_test
