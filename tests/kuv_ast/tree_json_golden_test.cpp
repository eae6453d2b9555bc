// Golden tests of the tree's JSON form: trees built in code, written, and
// compared with the expected text in golden/<name>.json (stored one node a
// line, see golden_runner.hpp). The writer's own output is compact.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "golden_runner.hpp"
#include "tree_test_util.hpp"

namespace kuv_ast {
namespace {

using namespace kuv_ast::test;

// `1;`
std::string number_statement_module() {
  Module m;
  m.span = sp(1, 3);
  m.body.push_back(ModuleItem(Stmt(ExprStmt{sp(1, 3), bx(num(1, 1, 2, "1"))})));
  return json(m);
}

std::string module_with_package() {
  Module m{sp(0, 0), {}, SharedStr("io.kuv.app")};
  return json(m);
}

// `function f(a?: string) {}`
std::string function_declaration() {
  Ident a = id("a", 11, 12);
  a.optional = true;
  BindingIdent binding{
      a,
      Box<TsTypeAnn>(TsTypeAnn{
          sp(13, 21), Box<TsType>(TsKeywordType{sp(15, 21), TsKeywordTypeKind::TsStringKeyword})})};
  Function fn;
  fn.params.push_back(Param{sp(11, 22), {}, Pat(std::move(binding))});
  fn.span = sp(0, 25);
  fn.body = BlockStmt{sp(23, 25), {}};
  FnDecl decl{id("f", 9, 10), false, Box<Function>(std::move(fn))};
  Module m{sp(0, 25), {}, std::nullopt};
  m.body.push_back(ModuleItem(Stmt(Decl(std::move(decl)))));
  return json(m);
}

// `class A { m() {} private readonly x; ; constructor() {} }`
std::string class_declaration() {
  Class cls;
  cls.span = sp(0, 60);
  Function m_fn;
  m_fn.span = sp(10, 16);
  m_fn.body = BlockStmt{sp(14, 16), {}};
  cls.body.push_back(
      ClassMember(ClassMethod{sp(10, 16), PropName(id("m", 10, 11)), Box<Function>(std::move(m_fn)),
                              MethodKind::Method, false, std::nullopt, false, false, false}));
  ClassProp prop;
  prop.span = sp(17, 35);
  prop.key = PropName(id("x", 34, 35));
  prop.accessibility = Accessibility::Private;
  prop.readonly = true;
  cls.body.push_back(ClassMember(std::move(prop)));
  cls.body.push_back(ClassMember(EmptyStmt{sp(36, 37)}));
  Constructor ctor;
  ctor.span = sp(38, 55);
  ctor.key = PropName(id("constructor", 38, 49));
  ctor.body = BlockStmt{sp(52, 55), {}};
  cls.body.push_back(ClassMember(std::move(ctor)));
  return json(Stmt(Decl(ClassDecl{id("A", 6, 7), false, Box<Class>(std::move(cls))})));
}

std::string string_escaping() {
  return json(Expr(Lit(Str{sp(0, 20),
                           InternedStr("q\"n\nu\x01\x1f"
                                       "b\bf\fr\rt\t/\\\xC3\xA9"),
                           SharedStr("'raw'")})));
}

std::string statement_nulls() {
  BlockStmt block{sp(0, 100), {}};
  block.stmts.push_back(Stmt(ForStmt{sp(0, 9), std::nullopt, std::nullopt, std::nullopt,
                                     Box<Stmt>(Stmt(EmptyStmt{sp(8, 9)}))}));
  block.stmts.push_back(Stmt(BreakStmt{sp(10, 16), std::nullopt}));
  block.stmts.push_back(Stmt(ReturnStmt{sp(17, 24), std::nullopt}));
  block.stmts.push_back(Stmt(Box<TryStmt>(
      TryStmt{sp(25, 40), BlockStmt{sp(29, 31), {}}, std::nullopt, BlockStmt{sp(38, 40), {}}})));
  block.stmts.push_back(Stmt(Box<TryStmt>(
      TryStmt{sp(41, 56), BlockStmt{sp(45, 47), {}},
              CatchClause{sp(48, 56), std::nullopt, BlockStmt{sp(54, 56), {}}}, std::nullopt})));
  ForOfStmt for_await{sp(57, 80), sp(61, 66),
                      VarDeclOrPat(Box<Pat>(Pat(BindingIdent::from(id("x", 68, 69))))),
                      ident_expr("xs", 73, 75), Box<Stmt>(Stmt(EmptyStmt{sp(79, 80)}))};
  block.stmts.push_back(Stmt(std::move(for_await)));
  ForOfStmt plain{sp(81, 99), std::nullopt,
                  VarDeclOrPat(Box<Pat>(Pat(BindingIdent::from(id("y", 86, 87))))),
                  ident_expr("ys", 91, 93), Box<Stmt>(Stmt(EmptyStmt{sp(98, 99)}))};
  block.stmts.push_back(Stmt(std::move(plain)));
  return json(Stmt(std::move(block)));
}

std::string expression_shapes() {
  SeqExpr seq{sp(0, 200), {}};
  // [a, , ...b]
  ArrayLit arr{sp(0, 11), {}};
  arr.elems.push_back(ExprOrSpread{std::nullopt, ident_expr("a", 1, 2)});
  arr.elems.push_back(std::nullopt);
  arr.elems.push_back(ExprOrSpread{sp(6, 9), ident_expr("b", 9, 10)});
  seq.exprs.push_back(bx(Expr(std::move(arr))));
  // new A, new B()
  seq.exprs.push_back(
      bx(Expr(NewExpr{sp(12, 17), ident_expr("A", 16, 17), std::nullopt, std::nullopt})));
  seq.exprs.push_back(bx(Expr(
      NewExpr{sp(18, 25), ident_expr("B", 22, 23), std::vector<ExprOrSpread>{}, std::nullopt})));
  // a?.()
  seq.exprs.push_back(bx(Expr(
      OptChainExpr{sp(26, 31), sp(27, 28),
                   OptChainBase(OptCall{sp(26, 31), ident_expr("a", 26, 27), {}, std::nullopt})})));
  // { a, ...b } with a super class set by a transform
  ObjectLit obj{sp(32, 45), {}, SharedStr("Base")};
  obj.props.push_back(PropOrSpread(Box<Prop>(Prop(id("a", 34, 35)))));
  obj.props.push_back(PropOrSpread(SpreadElement{sp(37, 40), ident_expr("b", 40, 41)}));
  seq.exprs.push_back(bx(Expr(std::move(obj))));
  // x ?? y, x ??= y, typeof x, x++, new.target
  seq.exprs.push_back(bx(Expr(BinExpr{sp(46, 52), BinaryOp::NullishCoalescing,
                                      ident_expr("x", 46, 47), ident_expr("y", 51, 52)})));
  seq.exprs.push_back(
      bx(Expr(AssignExpr{sp(53, 60), AssignOp::NullishAssign, PatOrExpr(ident_expr("x", 53, 54)),
                         ident_expr("y", 59, 60)})));
  seq.exprs.push_back(bx(Expr(UnaryExpr{sp(61, 69), UnaryOp::TypeOf, ident_expr("x", 68, 69)})));
  seq.exprs.push_back(
      bx(Expr(UpdateExpr{sp(70, 73), UpdateOp::PlusPlus, false, ident_expr("x", 70, 71)})));
  seq.exprs.push_back(bx(Expr(MetaPropExpr{sp(74, 84), MetaPropKind::NewTarget})));
  // The dialect's if-expression reads like an if statement.
  seq.exprs.push_back(bx(Expr(IfStmt{sp(85, 100), ident_expr("c", 89, 90),
                                     Box<Stmt>(Stmt(EmptyStmt{sp(92, 93)})), std::nullopt})));
  return json(Expr(std::move(seq)));
}

std::string functions_and_classes() {
  SeqExpr seq{sp(0, 100), {}};
  Function f1;
  f1.span = sp(0, 14);
  f1.is_async = true;
  f1.body = BlockStmt{sp(12, 14), {}};
  seq.exprs.push_back(bx(Expr(FnExpr{std::nullopt, Box<Function>(std::move(f1))})));
  Class c;
  c.span = sp(15, 25);
  c.super_class = ident_expr("B", 23, 24);
  seq.exprs.push_back(bx(Expr(ClassExpr{std::nullopt, Box<Class>(std::move(c))})));
  ObjectLit obj{sp(26, 40), {}, std::nullopt};
  Function m;
  m.span = sp(27, 33);
  m.is_generator = true;
  obj.props.push_back(PropOrSpread(
      Box<Prop>(Prop(MethodProp{PropName(id("m", 28, 29)), Box<Function>(std::move(m))}))));
  obj.props.push_back(PropOrSpread(
      Box<Prop>(Prop(KeyValueProp{PropName(Str{sp(34, 37), InternedStr("k"), SharedStr("\"k\"")}),
                                  bx(num(0.5, 38, 41, ".5"))}))));
  seq.exprs.push_back(bx(Expr(std::move(obj))));
  seq.exprs.push_back(bx(Expr(ArrowExpr{sp(41, 48),
                                        {},
                                        BlockStmtOrExpr(ident_expr("x", 47, 48)),
                                        false,
                                        false,
                                        std::nullopt,
                                        std::nullopt})));
  return json(Expr(std::move(seq)));
}

std::string patterns() {
  // const [a, , ...r] = v, { k: x, d = 1, ...o } = w;
  VarDecl decl{sp(0, 50), VarDeclKind::Const, false, {}};
  ArrayPat arr{sp(6, 17), {}, false, std::nullopt};
  arr.elems.push_back(Pat(BindingIdent::from(id("a", 7, 8))));
  arr.elems.push_back(std::nullopt);
  arr.elems.push_back(Pat(RestPat{
      sp(12, 16), sp(12, 15), Box<Pat>(Pat(BindingIdent::from(id("r", 15, 16)))), std::nullopt}));
  decl.decls.push_back(
      VarDeclarator{sp(6, 21), Pat(std::move(arr)), ident_expr("v", 20, 21), false});
  ObjectPat obj{sp(23, 45), {}, false, std::nullopt};
  obj.props.push_back(ObjectPatProp(KeyValuePatProp{
      PropName(id("k", 25, 26)), Box<Pat>(Pat(BindingIdent::from(id("x", 28, 29))))}));
  obj.props.push_back(
      ObjectPatProp(AssignPatProp{sp(31, 36), id("d", 31, 32), bx(num(1, 35, 36))}));
  decl.decls.push_back(
      VarDeclarator{sp(23, 49), Pat(std::move(obj)), ident_expr("w", 48, 49), true});
  return json(Decl(Box<VarDecl>(std::move(decl))));
}

std::string module_declarations() {
  Module m{sp(0, 100), {}, std::nullopt};
  ImportDecl imp{sp(0, 30),
                 {},
                 Box<Str>(Str{sp(20, 29), InternedStr("./m"), SharedStr("'./m'")}),
                 false,
                 std::nullopt};
  imp.specifiers.push_back(ImportSpecifier(ImportDefaultSpecifier{sp(7, 8), id("d", 7, 8)}));
  imp.specifiers.push_back(
      ImportSpecifier(ImportNamedSpecifier{sp(11, 12), id("a", 11, 12), std::nullopt, false}));
  imp.specifiers.push_back(ImportSpecifier(ImportStarAsSpecifier{sp(14, 19), id("ns", 17, 19)}));
  m.body.push_back(ModuleItem(ModuleDecl(std::move(imp))));
  NamedExport exp{sp(31, 50), {}, std::nullopt, false, std::nullopt};
  exp.specifiers.push_back(ExportSpecifier(
      ExportNamedSpecifier{sp(40, 41), ModuleExportName(id("a", 40, 41)), std::nullopt, false}));
  exp.specifiers.push_back(ExportSpecifier(ExportDefaultSpecifier{id("b", 43, 44)}));
  m.body.push_back(ModuleItem(ModuleDecl(std::move(exp))));
  m.body.push_back(ModuleItem(ModuleDecl(ExportAll{
      sp(51, 70), Box<Str>(Str{sp(65, 69), InternedStr("x"), std::nullopt}), std::nullopt})));
  return json(m);
}

std::string typescript_types() {
  TsInterfaceDecl iface;
  iface.span = sp(0, 80);
  iface.id = id("I", 10, 11);
  iface.body.span = sp(12, 80);
  TsMethodSignature method;
  method.span = sp(14, 25);
  method.key = ident_expr("m", 14, 15);
  method.type_ann = Box<TsTypeAnn>(TsTypeAnn{
      sp(17, 24), Box<TsType>(TsKeywordType{sp(19, 24), TsKeywordTypeKind::TsVoidKeyword})});
  iface.body.body.push_back(TsTypeElement(std::move(method)));
  TsIndexSignature index;
  index.params.push_back(TsFnParam(BindingIdent::from(id("k", 27, 28))));
  index.readonly = true;
  index.is_static = false;
  index.span = sp(26, 40);
  iface.body.body.push_back(TsTypeElement(std::move(index)));
  // a.b.c
  TsQualifiedName inner{TsEntityName(id("a", 41, 42)), id("b", 43, 44)};
  TsQualifiedName outer{TsEntityName(Box<TsQualifiedName>(std::move(inner))), id("c", 45, 46)};
  TsPropertySignature prop;
  prop.span = sp(41, 60);
  prop.key = ident_expr("p", 41, 42);
  prop.optional = true;
  prop.type_ann = Box<TsTypeAnn>(TsTypeAnn{
      sp(43, 60),
      Box<TsType>(TsTypeRef{sp(45, 50), TsEntityName(Box<TsQualifiedName>(std::move(outer))),
                            std::nullopt})});
  iface.body.body.push_back(TsTypeElement(std::move(prop)));
  return json(Decl(Box<TsInterfaceDecl>(std::move(iface))));
}

std::string typescript_type_forms() {
  TsTypeParamInstantiation args{sp(0, 100), {}};
  // { readonly [K in T]?: V }  and { -readonly [K in T]+?: V } and no modifiers
  TsMappedType mapped{
      sp(0, 20),
      TruePlusMinus::True,
      TsTypeParam{sp(11, 17), id("K", 11, 12), false, false, false,
                  Box<TsType>(TsTypeRef{sp(16, 17), TsEntityName(id("T", 16, 17)), std::nullopt}),
                  std::nullopt},
      std::nullopt,
      TruePlusMinus::True,
      Box<TsType>(TsThisType{sp(15, 19)})};
  args.params.push_back(Box<TsType>(TsType(std::move(mapped))));
  TsMappedType mapped2{
      sp(21, 40),
      TruePlusMinus::Minus,
      TsTypeParam{sp(31, 32), id("K", 31, 32), false, false, false, std::nullopt, std::nullopt},
      std::nullopt,
      TruePlusMinus::Plus,
      std::nullopt};
  args.params.push_back(Box<TsType>(TsType(std::move(mapped2))));
  TsMappedType mapped3{
      sp(41, 50),
      std::nullopt,
      TsTypeParam{sp(42, 43), id("K", 42, 43), false, false, false, std::nullopt, std::nullopt},
      std::nullopt,
      std::nullopt,
      std::nullopt};
  args.params.push_back(Box<TsType>(TsType(std::move(mapped3))));
  // `a${string}`
  TsTplLitType tpl{sp(51, 63), {}, {}};
  tpl.types.push_back(Box<TsType>(TsKeywordType{sp(55, 61), TsKeywordTypeKind::TsStringKeyword}));
  tpl.quasis.push_back(TplElement{sp(52, 53), false, SharedStr("a"), SharedStr("a")});
  tpl.quasis.push_back(TplElement{sp(62, 62), true, std::nullopt, SharedStr("")});
  args.params.push_back(Box<TsType>(TsType(TsLitType{sp(51, 63), TsLit(std::move(tpl))})));
  // (a: T) => U
  TsFnType fn{
      sp(64, 76),
      {},
      std::nullopt,
      Box<TsTypeAnn>(TsTypeAnn{
          sp(72, 76), Box<TsType>(TsKeywordType{sp(75, 76), TsKeywordTypeKind::TsNumberKeyword})})};
  fn.params.push_back(TsFnParam(BindingIdent::from(id("a", 65, 66))));
  args.params.push_back(Box<TsType>(TsType(TsFnOrConstructorType(std::move(fn)))));
  // keyof A | 1n
  TsUnionType un{sp(77, 90), {}};
  un.types.push_back(Box<TsType>(TsTypeOperator{
      sp(77, 84), TsTypeOperatorOp::KeyOf,
      Box<TsType>(TsTypeRef{sp(83, 84), TsEntityName(id("A", 83, 84)), std::nullopt})}));
  un.types.push_back(Box<TsType>(TsLitType{
      sp(87, 89), TsLit(BigInt{sp(87, 89), kuv_common::BigIntValue(1), SharedStr("1n")})}));
  args.params.push_back(Box<TsType>(TsType(TsUnionOrIntersectionType(std::move(un)))));
  return json(args);
}

std::string jsx_nodes() {
  // <a.b.c x />
  JSXMemberExpr ab{JSXObject(id("a", 1, 2)), id("b", 3, 4)};
  JSXMemberExpr abc{JSXObject(Box<JSXMemberExpr>(std::move(ab))), id("c", 5, 6)};
  JSXOpeningElement open{JSXElementName(std::move(abc)), sp(0, 11), {}, true, std::nullopt};
  open.attrs.push_back(
      JSXAttrOrSpread(JSXAttr{sp(7, 8), JSXAttrName(id("x", 7, 8)), std::nullopt}));
  JSXElement element{sp(0, 11), std::move(open), {}, std::nullopt};
  // <>{}</>
  JSXFragment frag{sp(12, 21), JSXOpeningFragment{sp(12, 14)}, {}, JSXClosingFragment{sp(16, 21)}};
  frag.children.push_back(
      JSXElementChild(JSXExprContainer{sp(14, 16), JSXExpr(JSXEmptyExpr{sp(15, 15)})}));
  SeqExpr seq{sp(0, 21), {}};
  seq.exprs.push_back(bx(Expr(Box<JSXElement>(std::move(element)))));
  seq.exprs.push_back(bx(Expr(std::move(frag))));
  seq.exprs.push_back(bx(Expr(JSXNamespacedName{id("ns", 22, 24), id("n", 25, 26)})));
  return json(Expr(std::move(seq)));
}

// The cases by name; each builds its tree and returns the tree's JSON.
const std::vector<std::pair<std::string, std::string (*)()>>& tree_cases() {
  static const std::vector<std::pair<std::string, std::string (*)()>> cases = {
      {"number_statement_module", number_statement_module},
      {"module_with_package", module_with_package},
      {"function_declaration", function_declaration},
      {"class_declaration", class_declaration},
      {"string_escaping", string_escaping},
      {"statement_nulls", statement_nulls},
      {"expression_shapes", expression_shapes},
      {"functions_and_classes", functions_and_classes},
      {"patterns", patterns},
      {"module_declarations", module_declarations},
      {"typescript_types", typescript_types},
      {"typescript_type_forms", typescript_type_forms},
      {"jsx_nodes", jsx_nodes},
  };
  return cases;
}

const kuv_test::golden::Suite& tree_suite() {
  static const kuv_test::golden::Suite suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden",
      .kinds = {kuv_test::golden::json_tree_kind()},
      .run =
          [](const kuv_test::golden::Case& c) {
            for (const auto& [name, build] : tree_cases()) {
              if (name == c.name) return kuv_test::golden::Outputs{{".json", build()}};
            }
            ADD_FAILURE() << "no tree case " << c.name;
            return kuv_test::golden::Outputs{};
          },
      .input_ext = "",
      .names =
          [] {
            std::vector<std::string> names;
            for (const auto& entry : tree_cases()) names.push_back(entry.first);
            return names;
          }(),
      .negative = {},
  };
  return suite;
}

// The expected files are laid out for review, but what the writer produces is
// compact: no white space outside strings.
TEST(TreeJson, WriterOutputIsCompact) {
  for (const auto& [name, build] : tree_cases()) {
    const std::string json = build();
    EXPECT_FALSE(json.empty()) << name;
    EXPECT_EQ(json, kuv_test::golden::minify(json)) << name << ": white space outside strings";
  }
}

KUV_GOLDEN_SUITE(TreeJsonGolden, tree_suite)

}  // namespace
}  // namespace kuv_ast
