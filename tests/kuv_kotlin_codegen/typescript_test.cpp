// Table tests of the Kotlin printer: type annotations and type declarations.
#include "node_build.hpp"
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

using kuv_test::build::into_namespace;

TEST(TypeScriptPrint, NamespaceBody) {
  PrintOptions options;
  options.edit = into_namespace(false);
  expect_rows({{"const a: number = 1; type T = string;",
                "module N {\n    val a: Number = 1;\n    typealias T = String;\n}\n"},
               {"", "module N {\n}\n"}},
              options);
}

// Kotlin has no dotted namespace: printing stops with the form's name.
TEST(TypeScriptPrint, NestedNamespaceIsNotImplemented) {
  PrintOptions options;
  options.edit = into_namespace(true);
  const Printed p = print_source("const a = 1;", options);
  EXPECT_NE(p.err.find("not implemented: emit_ts_ns_decl"), std::string::npos) << p.err;
  EXPECT_EQ(p.err.find("failed to handle"), std::string::npos) << p.err;
}

TEST(TypeScriptPrint, Minified) {
  PrintOptions options;
  options.config.minify = true;
  expect_rows({{"type U = A | B & C;", "typealias U=A|B&C;"},
               {"type F = (a: Int) => void;", "typealias F=(a:Int)->Unit;"},
               {"interface I { a: Int; b(): void; }", "interface I{var a:Int;fun b():Unit;}"}},
              options);
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
