// Tests of the Kotlin printer's core: module items, the package line, the
// list printer and its failures.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

kuv_ast::Ident ident(std::string_view name) {
  return kuv_ast::Ident{.sym = kuv_common::InternedStr(name)};
}

TEST(ModulePrint, ExportDefaultFromIsNotImplemented) {
  // The tree is built by hand, without source text, so the message can only draw on the nodes: it
  // names the source `foo` but not the exported `v`.
  kuv_ast::Module module;
  module.body.emplace_back(kuv_ast::ModuleDecl(kuv_ast::NamedExport{
      .specifiers = {kuv_ast::ExportSpecifier(
          kuv_ast::ExportDefaultSpecifier{.exported = ident("v")})},
      .src = kuv_ast::Box<kuv_ast::Str>(kuv_ast::Str{.value = kuv_common::InternedStr("foo")}),
  }));
  const Printed p = print_with([&](Emitter& e) { return print_module(e, module, false); });
  EXPECT_EQ(p.err, "not implemented: codegen of `export default from 'foo';`\n");
}

TEST(ModulePrint, PackageLineComesFirst) {
  kuv_ast::Module module;
  module.package = kuv_ast::NodeText("com.example.app");
  module.body.emplace_back(kuv_ast::Stmt(kuv_ast::DebuggerStmt{}));
  EXPECT_EQ(print_with([&](Emitter& e) { return print_module(e, module, true); }).kt,
            "package com.example.app;\ndebugger;\n");
  // The package line does not depend on the body: a module with no items still prints it, with its
  // own semicolon and line break.
  kuv_ast::Module empty;
  empty.package = kuv_ast::NodeText("p");
  EXPECT_EQ(print_with([&](Emitter& e) { return print_module(e, empty, true); }).kt,
            "package p;\n");
}

TEST(ModulePrint, EmptyModulePrintsOnlyItsComments) {
  // With no items there is no node to print, yet a comment in the source must still come out, and
  // an empty source gives no stray line break.
  EXPECT_EQ(print_source("").kt, "");
  EXPECT_EQ(print_source("// only\n").kt, "// only\n");
}

TEST(ModulePrint, ImportsAndExports) {
  // The alias check must compare whole segments: `oo` is a suffix of `p.q.Foo` but not its last
  // segment, so `as oo` is printed. A named import joins source and name into one dotted path. A
  // trailing comma in the braces is kept, and the blank after it plus the padding gives two blanks
  // before the brace.
  expect_rows({
      // The alias is left out only when the local name is the source's last segment.
      {"import Foo from \"p.q.Foo\";", "import p.q.Foo;\n"},
      {"import oo from \"p.q.Foo\";", "import p.q.Foo as oo;\n"},
      {"import Foo from \"Foo\";", "import Foo;\n"},
      // Names Kotlin reserves are quoted.
      {"import { when } from \"p.q\";", "import p.q.`when`;\n"},
      {"export * from \"m\";", "* from \"m\";\n"},
      {"export { a, b, } from \"m\";", "{ a, b,  } from \"m\";\n"},
      // (A comma in the source string does not count, but no printable
      // source holds one: the import source check refuses it.)
      {"export { a, b } from \"m\";", "{ a, b } from \"m\";\n"},
      {"export { a as b, c };", "{ a as b, c };\n"},
      {"export * as ns from \"m\";", "* as ns from \"m\";\n"},
  });
}

TEST(ModulePrint, ExportedDeclarationPrintsLikeALocalOne) {
  // Each declaration is printed with and without `export` and the two results are compared, so the
  // `export` keyword must leave no trace. The expected text is not stated here: a declaration that
  // failed both ways with the same message would pass too.
  for (const std::string_view decl : {"const a = 1;", "enum E { A }", "function f() {}",
                                      "class C {}", "interface I {}", "type T = number;"}) {
    const Printed local = print_source(decl);
    const Printed exported = print_source("export " + std::string(decl));
    EXPECT_EQ(exported.kt, local.kt) << decl;
    EXPECT_EQ(exported.err, local.err) << decl;
  }
}

TEST(ModulePrint, TypeAliasClassPrintsWithoutItsDecorator) {
  const Parsed parsed = parse_source(
      "@TypeAlias export class A { x: number }\n"
      "@Other export class B {}\n");
  // The assertion must come before the lambda runs, since the lambda dereferences the module.
  ASSERT_TRUE(parsed.module) << parsed.err;
  // Starts as true so that the check below fails if printing the first class stops early and the
  // flag is never read.
  bool flag_after = true;
  const Printed p = print_with([&](Emitter& e) -> Res {
    KUV_CODEGEN_TRY(e.emit_module_item(parsed.module->body[0]));
    flag_after = e.type_alias_class;
    // The second class goes through the same emitter, which shows that leaving out the decorator
    // does not carry over: `@Other` must still be printed.
    return e.emit_module_item(parsed.module->body[1]);
  });
  EXPECT_EQ(p.err, "");
  EXPECT_FALSE(flag_after);
  EXPECT_EQ(p.kt.find("TypeAlias"), std::string::npos) << p.kt;
  EXPECT_NE(p.kt.find("Other"), std::string::npos) << p.kt;
}

TEST(ListPrinter, RefusesSeveralSeparators) {
  const std::vector<kuv_ast::Stmt> stmts(2);
  const Printed p = print_with([&](Emitter& e) {
    // The number in the expected message is the combined value of the two flags, so renumbering
    // `ListFormat` changes that text.
    return e.emit_list(SourceSpan(), stmts, ListFormat::CommaSeparated | ListFormat::BarSeparated);
  });
  EXPECT_EQ(p.err, "failed to handle: list format 20 with several separators\n");
}

TEST(ListPrinter, Formats) {
  const std::vector<kuv_ast::Stmt> two = {kuv_ast::DebuggerStmt{}, kuv_ast::EmptyStmt{}};
  const std::vector<kuv_ast::Stmt> none;
  struct Row {
    // Null stands for an absent list, which is different from an empty one: `SkipIfAbsent` is
    // tried on the first and `SkipIfEmpty` on the second.
    const std::vector<kuv_ast::Stmt>* list;
    uint32_t format;
    std::string_view text;
  };
  using F = ListFormat;
  // Each statement ends with its own line break, so separators show up at the start of the next
  // line. A bar or ampersand has a blank before it, and a blank after it only with
  // `SpaceBetweenItems`; a comma has none before it. `LineSeparated` adds no second break after a
  // statement's own. Without a skip flag, a null list is padded just like an empty one.
  const std::vector<Row> rows = {
      {nullptr, F::SkipIfAbsent | F::MultiLine, ""},
      {&none, F::SkipIfEmpty | F::MultiLine, ""},
      {&none, F::PadInsideBrackets, " "},
      {&none, F::PadInsideBrackets | F::NoPadIfEmpty, ""},
      {nullptr, F::PadInsideBrackets, " "},
      {&two, F::PadInsideBrackets | F::BarSeparated, " debugger;\n |;\n "},
      {&two, F::AmpersandSeparated | F::SpaceBetweenItems, "debugger;\n & ;\n"},
      {&two, F::CommaSeparated | F::AlwaysTrailingComma, "debugger;\n,;\n, "},
      {&two, F::LineSeparated, "debugger;\n;\n"},
  };
  for (const Row& row : rows) {
    const Printed p =
        print_with([&](Emitter& e) { return e.emit_list(SourceSpan(), row.list, row.format); });
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.kt, row.text) << row.format;
  }
}

// Every element type the tree's lists hold has an element printer and a span
// (boxed, optional and selected elements included).
TEST(ListPrinter, AcceptsTheTreesElementTypes) {
  const Printed p = print_with([](Emitter& e) -> Res {
    // All the lists are empty, so nothing is printed at run time; the point is that each call
    // compiles for its element type. A new list type in the tree needs a line here.
    const ListFormat f = ListFormat::CommaSeparated | ListFormat::SkipIfEmpty;
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<kuv_ast::Box<kuv_ast::Expr>>{}, f));
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<std::optional<kuv_ast::ExprOrSpread>>{}, f));
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<std::optional<kuv_ast::Pat>>{}, f));
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<kuv_ast::Box<kuv_ast::TsType>>{}, f));
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<kuv_ast::ParamOrTsParamProp>{}, f));
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<kuv_ast::ClassMember>{}, f));
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<kuv_ast::TsTypeElement>{}, f));
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), std::vector<kuv_ast::JSXElementChild>{}, f));
    return e.emit_list(SourceSpan(), std::vector<const kuv_ast::ExportNamedSpecifier*>{}, f);
  });
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.kt, "");
  // Array holes print nothing but keep their separators.
  const std::vector<std::optional<kuv_ast::ExprOrSpread>> holes(3);
  // Three holes give two separators, each a comma and a blank, with nothing after the last hole.
  EXPECT_EQ(print_with([&](Emitter& e) {
              return e.emit_list(SourceSpan(), holes,
                                 ListFormat::CommaSeparated | ListFormat::SpaceBetweenItems);
            }).kt,
            ", , ");
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test
