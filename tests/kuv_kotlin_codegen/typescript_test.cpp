// Table tests of the Kotlin printer: type annotations and type declarations.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

kuv_ast::Ident name(std::string_view text) {
  return kuv_ast::Ident{.span = {}, .sym = kuv_common::InternedStr(text), .optional = false};
}

// Wraps the parsed statements in `namespace N { ... }`, or, with `dotted`,
// in `namespace N.Inner { ... }` (a declaration nested in the body).
std::function<void(kuv_ast::Module&)> into_namespace(bool dotted) {
  return [dotted](kuv_ast::Module& module) {
    kuv_ast::TsModuleBlock block{.span = {}, .body = std::move(module.body)};
    kuv_ast::TsNamespaceBody body(std::move(block));
    if (dotted) {
      body = kuv_ast::TsNamespaceBody(kuv_ast::TsNamespaceDecl{
          .span = {},
          .declare = false,
          .global = false,
          .id = name("Inner"),
          .body = kuv_ast::Box<kuv_ast::TsNamespaceBody>(std::move(body))});
    }
    module.body.clear();
    module.body.emplace_back(kuv_ast::Stmt(
        kuv_ast::Decl(kuv_ast::Box(kuv_ast::TsModuleDecl{.span = {},
                                                         .declare = false,
                                                         .global = false,
                                                         .id = kuv_ast::TsModuleName(name("N")),
                                                         .body = std::move(body)}))));
  };
}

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
