// The component module's finishing passes: the imports a component class
// needs (Kotlin), and the prefix for names that begin with "$" (Swift).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kuv_transforms/component_v1_dollar_wrapper.hpp"
#include "kuv_transforms/component_v1_import.hpp"
#include "module_pass_util.hpp"

namespace kuv_transforms_test {
namespace {

// The pass is given as a lambda that builds it, not as a finished object. The resulting PassRun
// takes a module, changes it in place and returns a value that tests false when nothing failed.
PassRun component_import() {
  return pass_run<kuv_transforms::ComponentV1Import>(
      [] { return kuv_transforms::ComponentV1Import(); });
}

// What the Swift chain gives the pass.
PassRun dollar_wrapper() {
  return pass_run<kuv_transforms::ComponentV1DollarWrapper>(
      [] { return kuv_transforms::ComponentV1DollarWrapper("__$"); });
}

KUV_PASS_GOLDEN_SUITE(ComponentV1ImportGolden,
                      pass_suite("component_v1_import", {{".kt", component_import()}}))
KUV_PASS_GOLDEN_SUITE(ComponentV1DollarWrapperGolden,
                      pass_suite("component_v1_dollar_wrapper", {{".kt", dollar_wrapper()}}))

TEST(ComponentV1Import, OnlyUsesOutsideTypesCount) {
  struct Case {
    const char* source;
    bool adds;
  };
  // The first four rows name a base type where a value, member or key can stand: heritage clause,
  // initializer, member access, object key. The next four name it only in type positions, one
  // hides it in a string, and the last has no such name.
  const Case cases[] = {
      {"class A extends KUVContainer {}", true},
      {"const k = KUVComponent;", true},
      {"o.KUVComponent;", true},
      {"const o = { KUVContainer: 1 };", true},
      {"let c: KUVComponent;", false},
      {"function f(c: KUVContainer): void {}", false},
      {"type T = KUVComponent;", false},
      {"interface I { c: KUVComponent }", false},
      {"const s = 'KUVComponent';", false},
      {"const x = 1;", false},
  };
  for (const Case& c : cases) {
    const std::string out = run_and_print(c.source, component_import());
    // No source above contains this import path, so finding it in the output can only mean that
    // the pass appended its block.
    EXPECT_EQ(out.find("com.corvane.vane.annotation.JSMethod") != std::string::npos, c.adds)
        << c.source << "\n"
        << out;
  }
}

// The golden cases show the eight imports in full.
TEST(ComponentV1Import, AppendsTheImportsEvenWhenTheModuleHasThem) {
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(
      "import KUVComponent from 'io.brenlo.kuv.component.KUVComponent';\n"
      "class A extends KUVComponent {}");
  ASSERT_TRUE(parsed.module);
  ASSERT_FALSE(component_import()(*parsed.module));
  const auto& body = parsed.module->body;
  // Two items of the module's own plus the eight appended ones.
  ASSERT_EQ(body.size(), 10u);
  // std::get throws when the item holds another alternative, so a successful call also proves that
  // body[i] is an import with a default specifier.
  auto local_name = [&](size_t i) {
    const auto& decl =
        std::get<kuv_ast::ImportDecl>(std::get<kuv_ast::ModuleDecl>(body[i].base()).base());
    return std::get<kuv_ast::ImportDefaultSpecifier>(decl.specifiers.at(0).base()).local.sym.str();
  };
  // The module's own import and class stay in front; the component's own
  // import of the base class comes again.
  EXPECT_EQ(local_name(0), "KUVComponent");
  EXPECT_TRUE(std::holds_alternative<kuv_ast::Stmt>(body[1].base()));
  EXPECT_EQ(local_name(2), "JSMethod");
  // Index 7 is the sixth appended import; it binds the same local name as index 0, which shows
  // that the pass does not drop duplicates.
  EXPECT_EQ(local_name(7), "KUVComponent");
  EXPECT_EQ(local_name(9), "KUVSize");
}

TEST(ComponentV1DollarWrapper, PrefixesWholeNamesThatStartWithDollar) {
  // The prefix goes before the whole name, so "$" becomes "__$" + "$". In "a$b" the dollar is not
  // first and the name stays. The backslash in the string and the backticks around the type `$T`
  // are the printer's escaping, while the value `$t` is renamed.
  expect_rows(dollar_wrapper(), {
                                    {"const $ = 1;", "val __$$ = 1;\n"},
                                    {"const a$b = '$x';", "val a$b = \"\\$x\";\n"},
                                    {"let v: $T = $t;", "var v: `$T` = __$$t;\n"},
                                });
}

}  // namespace
}  // namespace kuv_transforms_test
