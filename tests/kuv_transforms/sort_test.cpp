// Sort: imports move to the front of every item list, stably; namespace
// bodies are sorted too.
#include "kuv_transforms/sort.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "module_pass_util.hpp"

namespace kuv_transforms_test {
namespace {

PassRun sort() {
  return pass_run<kuv_transforms::Sort>([] { return kuv_transforms::Sort(); });
}

KUV_PASS_GOLDEN_SUITE(SortGolden, pass_suite("sort", {{".kt", sort()}}))

TEST(Sort, MovesImportsToTheFrontStably) {
  expect_rows(sort(), {
                          {"const a = 1; import { B } from 'b'; function f() {} import 'c';",
                           "import b.B;\nimport c;\nval a = 1;\nfun f() {}\n"},
                          {"import 'c'; const a = 1;", "import c;\nval a = 1;\n"},
                          {"const a = 1; const b = 2;", "val a = 1;\nval b = 2;\n"},
                      });
}

// The parser refuses namespaces: the test wraps the module's items after the
// first into `namespace N { ... }` and prints the body on its own.
TEST(Sort, SortsTheItemsOfANamespaceBody) {
  using namespace kuv_ast;
  Parsed parsed =
      kuv_kotlin_codegen::test::parse_source("import 'a'; const x = 1; import 'b'; const y = 2;");
  ASSERT_TRUE(parsed.module);
  Module& m = *parsed.module;
  std::vector<ModuleItem> body(std::make_move_iterator(m.body.begin() + 1),
                               std::make_move_iterator(m.body.end()));
  m.body.resize(1);
  m.body.insert(m.body.begin(), Stmt(Decl(TsModuleDecl{
                                    .id = Ident::new_(kuv_common::InternedStr("N"), {}),
                                    .body = TsNamespaceBody(TsModuleBlock{.body = std::move(body)}),
                                })));
  ASSERT_FALSE(sort()(m));
  // The namespace is no import and stays after the top-level one.
  ASSERT_EQ(m.body.size(), 2u);
  auto& decl = std::get<Decl>(std::get<Stmt>(m.body[1].base()).base());
  auto& ns = std::get<Box<TsModuleDecl>>(decl.base());
  std::vector<ModuleItem> inner = std::move(std::get<TsModuleBlock>(*ns->body).body);
  m.body = std::move(inner);
  EXPECT_EQ(kuv_kotlin_codegen::test::print_parsed(parsed).kt,
            "import b;\nval x = 1;\nval y = 2;\n");
}

}  // namespace
}  // namespace kuv_transforms_test
