// The standard skip sets: a pass taking either one never enters type syntax,
// but still walks enum and namespace bodies and the expressions beside
// types (heritage entries, `as`, `satisfies`, non-null, const and
// angle-bracket assertions, instantiations).
#include "kuv_visit/skip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tree_builder.hpp"

namespace kuv_visit_test {
namespace {

using Names = std::vector<std::string>;

template <template <class> class Base>
struct ReadNames : Base<ReadNames<Base>> {
  Names names;
  void visit_ident(const Ident& i) { names.push_back(i.sym.str()); }
};
template <template <class> class Base>
struct MutNames : Base<MutNames<Base>> {
  Names names;
  void visit_mut_ident(Ident& i) { names.push_back(i.sym.str()); }
};
template <template <class> class Base>
struct FoldNames : Base<FoldNames<Base>> {
  Names names;
  Ident fold_ident(Ident i) {
    names.push_back(i.sym.str());
    return i;
  }
};

// Names starting with "T_" stand in type positions and must stay unseen.
Module typed_module(TreeBuilder& b) {
  std::vector<Stmt> s;
  // let x: T_1 = foo as T_2;
  s.push_back(Stmt(Decl(bx(
      VarDecl{.span = b.sp(),
              .kind = VarDeclKind::Let,
              .declare = false,
              .decls = list(VarDeclarator{
                  .span = b.sp(),
                  .name = b.bind("x", b.type_ref("T_1")),
                  .init = bx(Expr(TsAsExpr{
                      .span = b.sp(), .expr = bx(b.id("foo")), .type_ann = bx(b.type_ref("T_2"))})),
                  .definite = false})}))));
  // function f<T_3>(p: T_4): T_5 { return qux!; }
  Function f =
      b.function(list(b.param(b.bind("p", b.type_ref("T_4")))),
                 list(b.ret(Expr(TsNonNullExpr{.span = b.sp(), .expr = bx(b.id("qux"))}))));
  f.type_params = b.type_params("T_3");
  f.return_type = b.ann(b.type_ref("T_5"));
  s.push_back(
      Stmt(Decl(FnDecl{.ident = b.ident("f"), .declare = false, .function = bx(std::move(f))})));
  // interface T_I { T_a: T_6 }
  s.push_back(Stmt(Decl(bx(TsInterfaceDecl{
      .span = b.sp(),
      .id = b.ident("T_I"),
      .declare = false,
      .type_params = std::nullopt,
      .extends = list(TsExprWithTypeArgs{
          .span = b.sp(), .expr = bx(b.id("T_IBase")), .type_args = std::nullopt}),
      .body = TsInterfaceBody{
          .span = b.sp(),
          .body = list(TsTypeElement(TsPropertySignature{.span = b.sp(),
                                                         .readonly = false,
                                                         .key = bx(b.id("T_a")),
                                                         .computed = false,
                                                         .optional = false,
                                                         .init = std::nullopt,
                                                         .params = {},
                                                         .type_ann = b.ann(b.type_ref("T_6")),
                                                         .type_params = std::nullopt}))}}))));
  // type T_A = T_7;
  s.push_back(Stmt(Decl(bx(TsTypeAliasDecl{.span = b.sp(),
                                           .declare = false,
                                           .id = b.ident("T_A"),
                                           .type_params = b.type_params("T_P"),
                                           .type_ann = bx(b.type_ref("T_7"))}))));
  // enum E { EA = einit }
  s.push_back(Stmt(Decl(bx(TsEnumDecl{
      .span = b.sp(),
      .declare = false,
      .is_const = false,
      .id = b.ident("E"),
      .members = list(TsEnumMember{
          .span = b.sp(), .id = TsEnumMemberId(b.ident("EA")), .init = bx(b.id("einit"))})}))));
  // class C<T_8> extends Base<T_9> implements Impl<T_10> {
  //   [T_k: T_11]: T_12; prop: T_13 = pval; constructor(private pp: T_14) {} }
  Constructor ctor{.span = b.sp(),
                   .key = PropName(b.ident("constructor")),
                   .params = list(ParamOrTsParamProp(TsParamProp{
                       .span = b.sp(),
                       .decorators = {},
                       .accessibility = Accessibility::Private,
                       .is_override = false,
                       .readonly = false,
                       .param = TsParamPropParam(BindingIdent{
                           .id = b.ident("pp"), .type_ann = b.ann(b.type_ref("T_14"))})})),
                   .super_expr = std::nullopt,
                   .body = b.block({}),
                   .accessibility = std::nullopt,
                   .is_optional = false};
  ClassProp prop{.span = b.sp(),
                 .key = PropName(b.ident("prop")),
                 .value = bx(b.id("pval")),
                 .type_ann = b.ann(b.type_ref("T_13")),
                 .is_static = false,
                 .decorators = {},
                 .accessibility = std::nullopt,
                 .is_abstract = false,
                 .is_optional = false,
                 .is_override = false,
                 .readonly = false,
                 .declare = false,
                 .definite = false,
                 .getter = std::nullopt,
                 .setter = std::nullopt};
  Class c = b.class_of(list(ClassMember(TsIndexSignature{
                                .params = list(TsFnParam(BindingIdent{
                                    .id = b.ident("T_k"), .type_ann = b.ann(b.type_ref("T_11"))})),
                                .type_ann = b.ann(b.type_ref("T_12")),
                                .readonly = false,
                                .is_static = false,
                                .span = b.sp()}),
                            ClassMember(std::move(prop)), ClassMember(std::move(ctor))),
                       {}, b.id("Base"));
  c.type_params = b.type_params("T_8");
  c.super_type_params = b.type_args(b.type_ref("T_9"));
  c.implements = list(TsExprWithTypeArgs{
      .span = b.sp(), .expr = bx(b.id("Impl")), .type_args = b.type_args(b.type_ref("T_10"))});
  s.push_back(b.class_decl("C", std::move(c)));
  // call<T_15>(arg); <T_16>cast; sat satisfies T_17; constv as const; inst<T_18>;
  s.push_back(b.expr_stmt(Expr(CallExpr{.span = b.sp(),
                                        .callee = Callee(bx(b.id("call"))),
                                        .args = list(b.arg(b.id("arg"))),
                                        .type_args = b.type_args(b.type_ref("T_15"))})));
  s.push_back(b.expr_stmt(Expr(TsTypeAssertion{
      .span = b.sp(), .expr = bx(b.id("cast")), .type_ann = bx(b.type_ref("T_16"))})));
  s.push_back(b.expr_stmt(Expr(TsSatisfiesExpr{
      .span = b.sp(), .expr = bx(b.id("sat")), .type_ann = bx(b.type_ref("T_17"))})));
  s.push_back(b.expr_stmt(Expr(TsConstAssertion{.span = b.sp(), .expr = bx(b.id("constv"))})));
  s.push_back(b.expr_stmt(Expr(TsInstantiation{
      .span = b.sp(), .expr = bx(b.id("inst")), .type_args = b.type_args(b.type_ref("T_18"))})));
  // const arrow = <T_19>(a: T_20): T_21 => a;
  s.push_back(b.var("arrow", Expr(ArrowExpr{.span = b.sp(),
                                            .params = list(b.bind("a", b.type_ref("T_20"))),
                                            .body = BlockStmtOrExpr(bx(b.id("a"))),
                                            .is_async = false,
                                            .is_generator = false,
                                            .type_params = b.type_params("T_19"),
                                            .return_type = b.ann(b.type_ref("T_21"))})));
  // namespace NS { inner; }
  s.push_back(Stmt(Decl(bx(
      TsModuleDecl{.span = b.sp(),
                   .declare = false,
                   .global = false,
                   .id = TsModuleName(b.ident("NS")),
                   .body = TsNamespaceBody(TsModuleBlock{
                       .span = b.sp(), .body = list(ModuleItem(b.expr_stmt(b.id("inner"))))})}))));

  std::vector<ModuleItem> items;
  for (Stmt& st : s) items.push_back(ModuleItem(std::move(st)));
  // import req = T_Q1.T_Q2;  export default interface T_DI {}
  items.push_back(ModuleItem(ModuleDecl(bx(TsImportEqualsDecl{
      .span = b.sp(),
      .declare = false,
      .is_export = false,
      .is_type_only = false,
      .id = b.ident("req"),
      .module_ref = TsModuleRef(TsEntityName(bx(
          TsQualifiedName{.left = TsEntityName(b.ident("T_Q1")), .right = b.ident("T_Q2")})))}))));
  items.push_back(ModuleItem(ModuleDecl(ExportDefaultDecl{
      .span = b.sp(),
      .decl =
          DefaultDecl(bx(TsInterfaceDecl{.span = b.sp(),
                                         .id = b.ident("T_DI"),
                                         .declare = false,
                                         .type_params = std::nullopt,
                                         .extends = {},
                                         .body = TsInterfaceBody{.span = b.sp(), .body = {}}}))})));
  return b.module(std::move(items));
}

const Names kVisible = {"x",     "foo",  "f",    "p",    "qux",         "E",      "EA",
                        "einit", "C",    "prop", "pval", "constructor", "pp",     "Base",
                        "Impl",  "call", "arg",  "cast", "sat",         "constv", "inst",
                        "arrow", "a",    "a",    "NS",   "inner",       "req"};

template <class V>
Names run_read(const Module& m) {
  V v;
  kuv_visit::visit_with(m, v);
  return v.names;
}
template <class V>
Names run_mut(Module m) {
  V v;
  kuv_visit::visit_mut_with(m, v);
  return v.names;
}
template <class V>
Names run_fold(Module m) {
  V v;
  Module out = kuv_visit::fold_with(std::move(m), v);
  return v.names;
}

Names sorted(Names n) {
  std::sort(n.begin(), n.end());
  return n;
}

TEST(SkipSets, NeverEnterTypesButWalkExpressionsBesideThem) {
  TreeBuilder b;
  const Module m = typed_module(b);
  const Names expected = sorted(kVisible);

  // Without a skip set every type name is seen: the fixture does hold types.
  Names all = run_read<ReadNames<kuv_visit::Visit>>(m);
  EXPECT_GE(std::count_if(all.begin(), all.end(),
                          [](const std::string& n) { return n.rfind("T_", 0) == 0; }),
            25);

  const struct {
    const char* set;
    Names names;
  } runs[] = {
      {"type entries, read-only", run_read<ReadNames<kuv_visit::VisitSkipTypeEntries>>(m)},
      {"type entries, in place", run_mut<MutNames<kuv_visit::VisitMutSkipTypeEntries>>(m)},
      {"type entries, by value", run_fold<FoldNames<kuv_visit::FoldSkipTypeEntries>>(m)},
      {"all types, read-only", run_read<ReadNames<kuv_visit::VisitSkipAllTypes>>(m)},
      {"all types, in place", run_mut<MutNames<kuv_visit::VisitMutSkipAllTypes>>(m)},
      {"all types, by value", run_fold<FoldNames<kuv_visit::FoldSkipAllTypes>>(m)},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.set);
    EXPECT_EQ(sorted(run.names), expected);
  }
}

// A skip set's do-nothing type operations leave the type parts untouched by
// an in-place pass that rewrites every identifier it reaches.
struct Upper : kuv_visit::VisitMutSkipAllTypes<Upper> {
  void visit_mut_ident(Ident& i) { i.sym = InternedStr("X_" + i.sym.str()); }
};

TEST(SkipSets, InPlacePassLeavesTypeNamesAlone) {
  TreeBuilder b;
  Module m = typed_module(b);
  Upper u;
  kuv_visit::visit_mut_with(m, u);
  Names after = run_read<ReadNames<kuv_visit::Visit>>(m);
  for (const std::string& n : after) {
    const bool type_name = n.rfind("T_", 0) == 0;
    const bool renamed = n.rfind("X_", 0) == 0;
    EXPECT_TRUE(type_name != renamed) << n;
  }
}

}  // namespace
}  // namespace kuv_visit_test
