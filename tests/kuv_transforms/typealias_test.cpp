// TypeAlias: object type aliases become classes decorated `TypeAlias`, with
// the Kotlin settings (base `KUVJSONObject()`) and the Swift ones (`NSObject`,
// no call).
#include "kuv_transforms/typealias.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "module_pass_util.hpp"

namespace kuv_transforms_test {
namespace {

// The first argument names the class that function-typed properties receive as their type, the
// second names the base class, and the flag decides whether the base is written as a call.
PassRun kotlin_typealias() {
  return pass_run<kuv_transforms::TypeAlias>(
      [] { return kuv_transforms::TypeAlias("KUVCallback", "KUVJSONObject", true); });
}
PassRun swift_typealias() {
  return pass_run<kuv_transforms::TypeAlias>(
      [] { return kuv_transforms::TypeAlias("KUVCallback", "NSObject", false); });
}

KUV_PASS_GOLDEN_SUITE(TypeAliasGolden, pass_suite("typealias", {{".kt", kotlin_typealias()},
                                                                {".swift.kt", swift_typealias()}}))

kuv_ast::ClassDecl& class_item(kuv_ast::ModuleItem& item) {
  // Each std::get throws when the item has another shape, so an alias that was not converted ends
  // the test there. The returned reference points into the item and is valid only as long as the
  // module's body is left alone.
  return std::get<kuv_ast::ClassDecl>(
      std::get<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(item.base()).base()).base());
}

TEST(TypeAlias, TheClassCarriesExactlyTheMarkerAndTheBase) {
  // The Kotlin and Swift settings differ in this flag as well as in the base name, so both values
  // run with one made-up base.
  for (const bool call : {true, false}) {
    Parsed parsed = kuv_kotlin_codegen::test::parse_source(
        "export type G<T> = { value: T; cb: (x: number) => void; m(a: T, { b }: O, ...r: T[]): "
        "void }");
    ASSERT_TRUE(parsed.module);
    kuv_transforms::TypeAlias pass("KUVCallback", "Base", call);
    ASSERT_FALSE(run_on_module(pass, *parsed.module));
    ASSERT_EQ(parsed.module->body.size(), 1u);
    kuv_ast::ClassDecl& decl = class_item(parsed.module->body[0]);
    const kuv_ast::Class& c = *decl.class_;
    EXPECT_EQ(decl.ident.sym.view(), "G");
    EXPECT_FALSE(c.type_params);
    ASSERT_EQ(c.decorators.size(), 1u);
    EXPECT_EQ(std::get<kuv_ast::Ident>(c.decorators[0].expr->base()).sym.view(), "TypeAlias");
    ASSERT_TRUE(c.super_class);
    // The first star opens the optional, the second the box that holds the expression.
    const kuv_ast::Expr* base = &**c.super_class;
    // With the flag set, the base is a call without arguments. Stepping to its callee lets the
    // identifier check below serve both forms.
    if (call) {
      const auto& call_expr = std::get<kuv_ast::CallExpr>(base->base());
      EXPECT_TRUE(call_expr.args.empty());
      base = &*std::get<kuv_ast::Box<kuv_ast::Expr>>(call_expr.callee.base());
    }
    EXPECT_EQ(std::get<kuv_ast::Ident>(base->base()).sym.view(), "Base");
    // The members keep their source order: value at 0, cb at 1, m at 2. The indexes below rely on
    // it.
    ASSERT_EQ(c.body.size(), 3u);
    // The function-typed property has the callback class as its type.
    const auto& cb = std::get<kuv_ast::ClassProp>(c.body[1].base());
    const auto& ref = std::get<kuv_ast::TsTypeRef>(cb.type_ann.value()->type_ann->base());
    EXPECT_EQ(std::get<kuv_ast::Ident>(ref.type_name.base()).sym.view(), "KUVCallback");
    // Only the plain named parameter stays; the method has no body.
    const auto& m = std::get<kuv_ast::ClassMethod>(c.body[2].base());
    EXPECT_EQ(m.function->params.size(), 1u);
    EXPECT_FALSE(m.function->body);
  }
}

TEST(TypeAlias, OtherAliasesAndAliasesInStatementListsStay) {
  expect_rows(kotlin_typealias(), {
                                      {"type A = string | null;", "typealias A = String | null;\n"},
                                      {"type N = number;", "typealias N = Number;\n"},
                                  });
  // The alias inside the function body must not turn into a class. The check looks for that word
  // alone and does not pin the rest of the printed text.
  const std::string in_function =
      run_and_print("function f(): void { type L = { a: string }; }", kotlin_typealias());
  EXPECT_EQ(in_function.find("class"), std::string::npos) << in_function;
}

// The parser refuses namespaces: the test puts an alias into
// `namespace N { ... }` by hand.
TEST(TypeAlias, ConvertsAliasesInNamespaceBodies) {
  using namespace kuv_ast;
  // An exported namespace hangs under a different node than a plain one, so the pass has to reach
  // the body along two paths.
  for (const bool exported : {false, true}) {
    Parsed parsed = kuv_kotlin_codegen::test::parse_source("type O = { a: string };");
    ASSERT_TRUE(parsed.module);
    Module& m = *parsed.module;
    Decl ns = TsModuleDecl{
        .id = Ident::new_(kuv_common::InternedStr("N"), {}),
        .body = TsNamespaceBody(TsModuleBlock{.body = std::move(m.body)}),
    };
    // The items now belong to the namespace. The list starts empty again, so the namespace becomes
    // item 0.
    m.body.clear();
    if (exported) {
      m.body.push_back(ModuleDecl(ExportDecl{.decl = std::move(ns)}));
    } else {
      m.body.push_back(Stmt(std::move(ns)));
    }
    // A run yields an optional error text, so false here means that the pass succeeded.
    ASSERT_FALSE(kotlin_typealias()(m));
    Decl* decl = exported
                     ? &std::get<ExportDecl>(std::get<ModuleDecl>(m.body[0].base()).base()).decl
                     : &std::get<Decl>(std::get<Stmt>(m.body[0].base()).base());
    auto& body = std::get<TsModuleBlock>(*std::get<Box<TsModuleDecl>>(decl->base())->body).body;
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(class_item(body[0]).ident.sym.view(), "O");
  }
}

}  // namespace
}  // namespace kuv_transforms_test
