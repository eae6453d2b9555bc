// Table tests of the Swift printer: module items and the forms only passes
// make (namespaces, `export v from`), and the failures they lead to.
#include "node_build.hpp"
#include "print_util.hpp"

namespace kuv_swift_codegen::test {
namespace {

using namespace kuv_test::build;

// Wraps the parsed items in `module N { ... }`, or, with `dotted`, in
// `module N.Inner { ... }` (a declaration nested in the body).
std::function<void(kuv_ast::Module&)> into_namespace(bool dotted) {
  return [dotted](kuv_ast::Module& module) {
    // The items are moved into the block before `module.body` is cleared further down; clearing
    // first would lose them and every namespace would print empty.
    kuv_ast::TsModuleBlock block{.span = {}, .body = std::move(module.body)};
    kuv_ast::TsNamespaceBody body(std::move(block));
    if (dotted) {
      // The block is moved into the box while the new declaration is still being built, and only
      // the finished declaration is assigned back to `body`. N then holds Inner, and Inner holds
      // the block.
      body = kuv_ast::TsNamespaceBody(
          kuv_ast::TsNamespaceDecl{.span = {},
                                   .declare = false,
                                   .global = false,
                                   .id = id("Inner"),
                                   .body = kuv_ast::Box<kuv_ast::TsNamespaceBody>(std::move(body))});
    }
    // A moved-from vector has no guaranteed contents, so it is cleared explicitly; the namespace
    // is then the module's only item.
    module.body.clear();
    module.body.emplace_back(kuv_ast::Stmt(
        kuv_ast::Decl(kuv_ast::Box(kuv_ast::TsModuleDecl{.span = {},
                                                         .declare = false,
                                                         .global = false,
                                                         .id = kuv_ast::TsModuleName(id("N")),
                                                         .body = std::move(body)}))));
  };
}

TEST(ModulePrint, NamespaceBodyHoldsModuleItems) {
  PrintOptions options;
  options.edit = into_namespace(false);
  // In the second row nothing is parsed, so the block is empty, yet the closing brace still gets
  // its own line.
  expect_rows({{"const a: number = 1; type T = string; import \"m\";",
                "module N {\n    var a: NSNumber = 1;\n    typealias T = String;\n    import m;\n"
                "}\n"},
               {"", "module N {\n}\n"}},
              options);
}

TEST(ModulePrint, NestedNamespaceFailsAsAnInternalFailure) {
  PrintOptions options;
  options.edit = into_namespace(true);
  const Printed p = print_source("const a = 1;", options);
  EXPECT_EQ(p.err, "failed to handle: not implemented: emit_ts_ns_decl\n");
  // What was written before stays: the head, "{" and nothing of the body.
  EXPECT_EQ(p.swift, "module N {");
}

TEST(ModulePrint, ExportDefaultFromFails) {
  PrintOptions options;
  // Both `std::get` calls throw on another alternative, so the source printed with this edit has
  // to begin with a named export. The new specifier goes in front, making the tree of `export v, {
  // a } from "m"`.
  options.edit = [](kuv_ast::Module& module) {
    auto& decl = std::get<kuv_ast::ModuleDecl>(module.body.front());
    auto& named = std::get<kuv_ast::NamedExport>(decl);
    named.specifiers.insert(named.specifiers.begin(),
                            kuv_ast::ExportSpecifier(kuv_ast::ExportDefaultSpecifier{.exported = id("v")}));
  };
  const Printed p = print_source("export { a } from \"m\";", options);
  // The 'foo' in the message is fixed text: the source names "m" and the added specifier is `v`.
  EXPECT_EQ(p.err, "failed to handle: not implemented: codegen of `export default from 'foo';`\n");
}

TEST(ModulePrint, TypeAliasModeCoversOneExportedClass) {
  // A has the decorator, so its boolean gets `= false` and its string becomes `String!`, while the
  // optional number stays `NSNumber?`. B follows without one and prints a plain `Bool`, which
  // shows that the mode ended with A. C and D repeat the check for classes that are not exported.
  expect_rows({{"@TypeAlias\nexport class A { b: boolean; s: string; o?: number; }\n"
                "export class B { b: boolean; }\n@TypeAlias\nclass C { s: string; }\nclass D { s: string; }",
                "class A {\n    var b: Bool = false;\n    var s: String!;\n    var o: NSNumber?;\n}\n"
                "class B {\n    var b: Bool;\n}\nclass C {\n    var s: String!;\n}\n"
                "class D {\n    var s: String;\n}\n"}});
}

TEST(ModulePrint, MinifiedItems) {
  PrintOptions options;
  options.config.minify = true;
  // `export` itself is dropped in every row that has it. The default value 42 keeps a leading
  // blank, while `[1]` starts with a bracket and gets none; neither ends in a semicolon.
  expect_rows({{"export { a, b as c };", "{a,b as c};"},
               {"export {};", "{};"},
               {"export * as N from \"m\";", "*as N from\"m\";"},
               {"export default 42;", " 42"},
               {"export default [1];", "[1]"},
               // A named import's line break stays when minified.
               {"import { a } from \"m\";\nimport \"n\";", "import m;\nimport n;"}},
              options);
}

}  // namespace
}  // namespace kuv_swift_codegen::test
