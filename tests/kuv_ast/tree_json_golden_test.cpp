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
  m.body.push_back(ModuleItem(Stmt(ExprStmt{.span = sp(1, 3), .expr = bx(num(1, 1, 2, "1"))})));
  return json(m);
}

std::string module_with_package() {
  Module m{.span = sp(0, 0), .body = {}, .package = NodeText("io.kuv.app")};
  return json(m);
}

// `function f(a?: string) {}`
std::string function_declaration() {
  Ident a = id("a", 11, 12);
  a.optional = true;
  BindingIdent binding{.id = a,
                       .type_ann = Box<TsTypeAnn>(TsTypeAnn{
                           .span = sp(13, 21),
                           .type_ann = Box<TsType>(TsKeywordType{
                               .span = sp(15, 21), .kind = TsKeywordTypeKind::TsStringKeyword})})};
  Function fn;
  fn.params.push_back(Param{.span = sp(11, 22), .decorators = {}, .pat = Pat(std::move(binding))});
  fn.span = sp(0, 25);
  fn.body = BlockStmt{.span = sp(23, 25), .stmts = {}};
  FnDecl decl{.ident = id("f", 9, 10), .declare = false, .function = Box<Function>(std::move(fn))};
  Module m{.span = sp(0, 25), .body = {}, .package = std::nullopt};
  m.body.push_back(ModuleItem(Stmt(Decl(std::move(decl)))));
  return json(m);
}

// `class A { m() {} private readonly x; ; constructor() {} }`
std::string class_declaration() {
  Class cls;
  cls.span = sp(0, 60);
  Function m_fn;
  m_fn.span = sp(10, 16);
  m_fn.body = BlockStmt{.span = sp(14, 16), .stmts = {}};
  cls.body.push_back(ClassMember(ClassMethod{.span = sp(10, 16),
                                             .key = PropName(id("m", 10, 11)),
                                             .function = Box<Function>(std::move(m_fn)),
                                             .kind = MethodKind::Method,
                                             .is_static = false,
                                             .accessibility = std::nullopt,
                                             .is_abstract = false,
                                             .is_optional = false,
                                             .is_override = false}));
  ClassProp prop;
  prop.span = sp(17, 35);
  prop.key = PropName(id("x", 34, 35));
  prop.accessibility = Accessibility::Private;
  prop.readonly = true;
  cls.body.push_back(ClassMember(std::move(prop)));
  cls.body.push_back(ClassMember(EmptyStmt{.span = sp(36, 37)}));
  Constructor ctor;
  ctor.span = sp(38, 55);
  ctor.key = PropName(id("constructor", 38, 49));
  ctor.body = BlockStmt{.span = sp(52, 55), .stmts = {}};
  cls.body.push_back(ClassMember(std::move(ctor)));
  return json(Stmt(Decl(
      ClassDecl{.ident = id("A", 6, 7), .declare = false, .class_ = Box<Class>(std::move(cls))})));
}

std::string string_escaping() {
  return json(Expr(Lit(Str{.span = sp(0, 20),
                           .value = InternedStr("q\"n\nu\x01\x1f"
                                                "b\bf\fr\rt\t/\\\xC3\xA9"),
                           .raw = NodeText("'raw'")})));
}

std::string statement_nulls() {
  BlockStmt block{.span = sp(0, 100), .stmts = {}};
  block.stmts.push_back(Stmt(ForStmt{.span = sp(0, 9),
                                     .init = std::nullopt,
                                     .test = std::nullopt,
                                     .update = std::nullopt,
                                     .body = Box<Stmt>(Stmt(EmptyStmt{.span = sp(8, 9)}))}));
  block.stmts.push_back(Stmt(BreakStmt{.span = sp(10, 16), .label = std::nullopt}));
  block.stmts.push_back(Stmt(ReturnStmt{.span = sp(17, 24), .arg = std::nullopt}));
  block.stmts.push_back(
      Stmt(Box<TryStmt>(TryStmt{.span = sp(25, 40),
                                .block = BlockStmt{.span = sp(29, 31), .stmts = {}},
                                .handler = std::nullopt,
                                .finalizer = BlockStmt{.span = sp(38, 40), .stmts = {}}})));
  block.stmts.push_back(Stmt(Box<TryStmt>(
      TryStmt{.span = sp(41, 56),
              .block = BlockStmt{.span = sp(45, 47), .stmts = {}},
              .handler = CatchClause{.span = sp(48, 56),
                                     .param = std::nullopt,
                                     .body = BlockStmt{.span = sp(54, 56), .stmts = {}}},
              .finalizer = std::nullopt})));
  ForOfStmt for_await{.span = sp(57, 80),
                      .await_token = sp(61, 66),
                      .left = VarDeclOrPat(Box<Pat>(Pat(BindingIdent::from(id("x", 68, 69))))),
                      .right = ident_expr("xs", 73, 75),
                      .body = Box<Stmt>(Stmt(EmptyStmt{.span = sp(79, 80)}))};
  block.stmts.push_back(Stmt(std::move(for_await)));
  ForOfStmt plain{.span = sp(81, 99),
                  .await_token = std::nullopt,
                  .left = VarDeclOrPat(Box<Pat>(Pat(BindingIdent::from(id("y", 86, 87))))),
                  .right = ident_expr("ys", 91, 93),
                  .body = Box<Stmt>(Stmt(EmptyStmt{.span = sp(98, 99)}))};
  block.stmts.push_back(Stmt(std::move(plain)));
  return json(Stmt(std::move(block)));
}

std::string expression_shapes() {
  SeqExpr seq{.span = sp(0, 200), .exprs = {}};
  // [a, , ...b]
  ArrayLit arr{.span = sp(0, 11), .elems = {}};
  arr.elems.push_back(ExprOrSpread{.spread = std::nullopt, .expr = ident_expr("a", 1, 2)});
  arr.elems.push_back(std::nullopt);
  arr.elems.push_back(ExprOrSpread{.spread = sp(6, 9), .expr = ident_expr("b", 9, 10)});
  seq.exprs.push_back(bx(Expr(std::move(arr))));
  // new A, new B()
  seq.exprs.push_back(bx(Expr(NewExpr{.span = sp(12, 17),
                                      .callee = ident_expr("A", 16, 17),
                                      .args = std::nullopt,
                                      .type_args = std::nullopt})));
  seq.exprs.push_back(bx(Expr(NewExpr{.span = sp(18, 25),
                                      .callee = ident_expr("B", 22, 23),
                                      .args = std::vector<ExprOrSpread>{},
                                      .type_args = std::nullopt})));
  // a?.()
  seq.exprs.push_back(
      bx(Expr(OptChainExpr{.span = sp(26, 31),
                           .question_dot_token = sp(27, 28),
                           .base = OptChainBase(OptCall{.span = sp(26, 31),
                                                        .callee = ident_expr("a", 26, 27),
                                                        .args = {},
                                                        .type_args = std::nullopt})})));
  // { a, ...b } with a super class set by a transform
  ObjectLit obj{.span = sp(32, 45), .props = {}, .super_class = NodeText("Base")};
  obj.props.push_back(PropOrSpread(Box<Prop>(Prop(id("a", 34, 35)))));
  obj.props.push_back(
      PropOrSpread(SpreadElement{.dot3_token = sp(37, 40), .expr = ident_expr("b", 40, 41)}));
  seq.exprs.push_back(bx(Expr(std::move(obj))));
  // x ?? y, x ??= y, typeof x, x++, new.target
  seq.exprs.push_back(bx(Expr(BinExpr{.span = sp(46, 52),
                                      .op = BinaryOp::NullishCoalescing,
                                      .left = ident_expr("x", 46, 47),
                                      .right = ident_expr("y", 51, 52)})));
  seq.exprs.push_back(bx(Expr(AssignExpr{.span = sp(53, 60),
                                         .op = AssignOp::NullishAssign,
                                         .left = PatOrExpr(ident_expr("x", 53, 54)),
                                         .right = ident_expr("y", 59, 60)})));
  seq.exprs.push_back(bx(
      Expr(UnaryExpr{.span = sp(61, 69), .op = UnaryOp::TypeOf, .arg = ident_expr("x", 68, 69)})));
  seq.exprs.push_back(bx(Expr(UpdateExpr{.span = sp(70, 73),
                                         .op = UpdateOp::PlusPlus,
                                         .prefix = false,
                                         .arg = ident_expr("x", 70, 71)})));
  seq.exprs.push_back(bx(Expr(MetaPropExpr{.span = sp(74, 84), .kind = MetaPropKind::NewTarget})));
  // The dialect's if-expression reads like an if statement.
  seq.exprs.push_back(bx(Expr(IfStmt{.span = sp(85, 100),
                                     .test = ident_expr("c", 89, 90),
                                     .cons = Box<Stmt>(Stmt(EmptyStmt{.span = sp(92, 93)})),
                                     .alt = std::nullopt})));
  return json(Expr(std::move(seq)));
}

std::string functions_and_classes() {
  SeqExpr seq{.span = sp(0, 100), .exprs = {}};
  Function f1;
  f1.span = sp(0, 14);
  f1.is_async = true;
  f1.body = BlockStmt{.span = sp(12, 14), .stmts = {}};
  seq.exprs.push_back(
      bx(Expr(FnExpr{.ident = std::nullopt, .function = Box<Function>(std::move(f1))})));
  Class c;
  c.span = sp(15, 25);
  c.super_class = ident_expr("B", 23, 24);
  seq.exprs.push_back(
      bx(Expr(ClassExpr{.ident = std::nullopt, .class_ = Box<Class>(std::move(c))})));
  ObjectLit obj{.span = sp(26, 40), .props = {}, .super_class = std::nullopt};
  Function m;
  m.span = sp(27, 33);
  m.is_generator = true;
  obj.props.push_back(PropOrSpread(Box<Prop>(Prop(
      MethodProp{.key = PropName(id("m", 28, 29)), .function = Box<Function>(std::move(m))}))));
  obj.props.push_back(PropOrSpread(Box<Prop>(Prop(KeyValueProp{
      .key = PropName(Str{.span = sp(34, 37), .value = InternedStr("k"), .raw = NodeText("\"k\"")}),
      .value = bx(num(0.5, 38, 41, ".5"))}))));
  seq.exprs.push_back(bx(Expr(std::move(obj))));
  seq.exprs.push_back(bx(Expr(ArrowExpr{.span = sp(41, 48),
                                        .params = {},
                                        .body = BlockStmtOrExpr(ident_expr("x", 47, 48)),
                                        .is_async = false,
                                        .is_generator = false,
                                        .type_params = std::nullopt,
                                        .return_type = std::nullopt})));
  return json(Expr(std::move(seq)));
}

std::string patterns() {
  // const [a, , ...r] = v, { k: x, d = 1, ...o } = w;
  VarDecl decl{.span = sp(0, 50), .kind = VarDeclKind::Const, .declare = false, .decls = {}};
  ArrayPat arr{.span = sp(6, 17), .elems = {}, .optional = false, .type_ann = std::nullopt};
  arr.elems.push_back(Pat(BindingIdent::from(id("a", 7, 8))));
  arr.elems.push_back(std::nullopt);
  arr.elems.push_back(Pat(RestPat{.span = sp(12, 16),
                                  .dot3_token = sp(12, 15),
                                  .arg = Box<Pat>(Pat(BindingIdent::from(id("r", 15, 16)))),
                                  .type_ann = std::nullopt}));
  decl.decls.push_back(VarDeclarator{.span = sp(6, 21),
                                     .name = Pat(std::move(arr)),
                                     .init = ident_expr("v", 20, 21),
                                     .definite = false});
  ObjectPat obj{.span = sp(23, 45), .props = {}, .optional = false, .type_ann = std::nullopt};
  obj.props.push_back(
      ObjectPatProp(KeyValuePatProp{.key = PropName(id("k", 25, 26)),
                                    .value = Box<Pat>(Pat(BindingIdent::from(id("x", 28, 29))))}));
  obj.props.push_back(ObjectPatProp(
      AssignPatProp{.span = sp(31, 36), .key = id("d", 31, 32), .value = bx(num(1, 35, 36))}));
  decl.decls.push_back(VarDeclarator{.span = sp(23, 49),
                                     .name = Pat(std::move(obj)),
                                     .init = ident_expr("w", 48, 49),
                                     .definite = true});
  return json(Decl(Box<VarDecl>(std::move(decl))));
}

std::string module_declarations() {
  Module m{.span = sp(0, 100), .body = {}, .package = std::nullopt};
  ImportDecl imp{.span = sp(0, 30),
                 .specifiers = {},
                 .src = Box<Str>(Str{
                     .span = sp(20, 29), .value = InternedStr("./m"), .raw = NodeText("'./m'")}),
                 .type_only = false,
                 .asserts = std::nullopt};
  imp.specifiers.push_back(
      ImportSpecifier(ImportDefaultSpecifier{.span = sp(7, 8), .local = id("d", 7, 8)}));
  imp.specifiers.push_back(ImportSpecifier(ImportNamedSpecifier{.span = sp(11, 12),
                                                                .local = id("a", 11, 12),
                                                                .imported = std::nullopt,
                                                                .is_type_only = false}));
  imp.specifiers.push_back(
      ImportSpecifier(ImportStarAsSpecifier{.span = sp(14, 19), .local = id("ns", 17, 19)}));
  m.body.push_back(ModuleItem(ModuleDecl(std::move(imp))));
  NamedExport exp{.span = sp(31, 50),
                  .specifiers = {},
                  .src = std::nullopt,
                  .type_only = false,
                  .asserts = std::nullopt};
  exp.specifiers.push_back(
      ExportSpecifier(ExportNamedSpecifier{.span = sp(40, 41),
                                           .orig = ModuleExportName(id("a", 40, 41)),
                                           .exported = std::nullopt,
                                           .is_type_only = false}));
  exp.specifiers.push_back(ExportSpecifier(ExportDefaultSpecifier{.exported = id("b", 43, 44)}));
  m.body.push_back(ModuleItem(ModuleDecl(std::move(exp))));
  m.body.push_back(ModuleItem(ModuleDecl(ExportAll{
      .span = sp(51, 70),
      .src = Box<Str>(Str{.span = sp(65, 69), .value = InternedStr("x"), .raw = std::nullopt}),
      .asserts = std::nullopt})));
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
  method.type_ann =
      Box<TsTypeAnn>(TsTypeAnn{.span = sp(17, 24),
                               .type_ann = Box<TsType>(TsKeywordType{
                                   .span = sp(19, 24), .kind = TsKeywordTypeKind::TsVoidKeyword})});
  iface.body.body.push_back(TsTypeElement(std::move(method)));
  TsIndexSignature index;
  index.params.push_back(TsFnParam(BindingIdent::from(id("k", 27, 28))));
  index.readonly = true;
  index.is_static = false;
  index.span = sp(26, 40);
  iface.body.body.push_back(TsTypeElement(std::move(index)));
  // a.b.c
  TsQualifiedName inner{.left = TsEntityName(id("a", 41, 42)), .right = id("b", 43, 44)};
  TsQualifiedName outer{.left = TsEntityName(Box<TsQualifiedName>(std::move(inner))),
                        .right = id("c", 45, 46)};
  TsPropertySignature prop;
  prop.span = sp(41, 60);
  prop.key = ident_expr("p", 41, 42);
  prop.optional = true;
  prop.type_ann = Box<TsTypeAnn>(TsTypeAnn{
      .span = sp(43, 60),
      .type_ann =
          Box<TsType>(TsTypeRef{.span = sp(45, 50),
                                .type_name = TsEntityName(Box<TsQualifiedName>(std::move(outer))),
                                .type_params = std::nullopt})});
  iface.body.body.push_back(TsTypeElement(std::move(prop)));
  return json(Decl(Box<TsInterfaceDecl>(std::move(iface))));
}

std::string typescript_type_forms() {
  TsTypeParamInstantiation args{.span = sp(0, 100), .params = {}};
  // { readonly [K in T]?: V }  and { -readonly [K in T]+?: V } and no modifiers
  TsMappedType mapped{.span = sp(0, 20),
                      .readonly = TruePlusMinus::True,
                      .type_param = TsTypeParam{.span = sp(11, 17),
                                                .name = id("K", 11, 12),
                                                .is_in = false,
                                                .is_out = false,
                                                .is_const = false,
                                                .constraint = Box<TsType>(TsTypeRef{
                                                    .span = sp(16, 17),
                                                    .type_name = TsEntityName(id("T", 16, 17)),
                                                    .type_params = std::nullopt}),
                                                .default_ = std::nullopt},
                      .name_type = std::nullopt,
                      .optional = TruePlusMinus::True,
                      .type_ann = Box<TsType>(TsThisType{.span = sp(15, 19)})};
  args.params.push_back(Box<TsType>(TsType(std::move(mapped))));
  TsMappedType mapped2{.span = sp(21, 40),
                       .readonly = TruePlusMinus::Minus,
                       .type_param = TsTypeParam{.span = sp(31, 32),
                                                 .name = id("K", 31, 32),
                                                 .is_in = false,
                                                 .is_out = false,
                                                 .is_const = false,
                                                 .constraint = std::nullopt,
                                                 .default_ = std::nullopt},
                       .name_type = std::nullopt,
                       .optional = TruePlusMinus::Plus,
                       .type_ann = std::nullopt};
  args.params.push_back(Box<TsType>(TsType(std::move(mapped2))));
  TsMappedType mapped3{.span = sp(41, 50),
                       .readonly = std::nullopt,
                       .type_param = TsTypeParam{.span = sp(42, 43),
                                                 .name = id("K", 42, 43),
                                                 .is_in = false,
                                                 .is_out = false,
                                                 .is_const = false,
                                                 .constraint = std::nullopt,
                                                 .default_ = std::nullopt},
                       .name_type = std::nullopt,
                       .optional = std::nullopt,
                       .type_ann = std::nullopt};
  args.params.push_back(Box<TsType>(TsType(std::move(mapped3))));
  // `a${string}`
  TsTplLitType tpl{.span = sp(51, 63), .types = {}, .quasis = {}};
  tpl.types.push_back(
      Box<TsType>(TsKeywordType{.span = sp(55, 61), .kind = TsKeywordTypeKind::TsStringKeyword}));
  tpl.quasis.push_back(
      TplElement{.span = sp(52, 53), .tail = false, .cooked = NodeText("a"), .raw = NodeText("a")});
  tpl.quasis.push_back(
      TplElement{.span = sp(62, 62), .tail = true, .cooked = std::nullopt, .raw = NodeText("")});
  args.params.push_back(
      Box<TsType>(TsType(TsLitType{.span = sp(51, 63), .lit = TsLit(std::move(tpl))})));
  // (a: T) => U
  TsFnType fn{.span = sp(64, 76),
              .params = {},
              .type_params = std::nullopt,
              .type_ann = Box<TsTypeAnn>(
                  TsTypeAnn{.span = sp(72, 76),
                            .type_ann = Box<TsType>(TsKeywordType{
                                .span = sp(75, 76), .kind = TsKeywordTypeKind::TsNumberKeyword})})};
  fn.params.push_back(TsFnParam(BindingIdent::from(id("a", 65, 66))));
  args.params.push_back(Box<TsType>(TsType(TsFnOrConstructorType(std::move(fn)))));
  // keyof A | 1n
  TsUnionType un{.span = sp(77, 90), .types = {}};
  un.types.push_back(Box<TsType>(
      TsTypeOperator{.span = sp(77, 84),
                     .op = TsTypeOperatorOp::KeyOf,
                     .type_ann = Box<TsType>(TsTypeRef{.span = sp(83, 84),
                                                       .type_name = TsEntityName(id("A", 83, 84)),
                                                       .type_params = std::nullopt})}));
  un.types.push_back(Box<TsType>(TsLitType{
      .span = sp(87, 89),
      .lit = TsLit(BigInt{
          .span = sp(87, 89), .value = kuv_common::BigIntValue(1), .raw = NodeText("1n")})}));
  args.params.push_back(Box<TsType>(TsType(TsUnionOrIntersectionType(std::move(un)))));
  return json(args);
}

std::string jsx_nodes() {
  // <a.b.c x />
  JSXMemberExpr ab{.obj = JSXObject(id("a", 1, 2)), .prop = id("b", 3, 4)};
  JSXMemberExpr abc{.obj = JSXObject(Box<JSXMemberExpr>(std::move(ab))), .prop = id("c", 5, 6)};
  JSXOpeningElement open{.name = JSXElementName(std::move(abc)),
                         .span = sp(0, 11),
                         .attrs = {},
                         .self_closing = true,
                         .type_args = std::nullopt};
  open.attrs.push_back(JSXAttrOrSpread(
      JSXAttr{.span = sp(7, 8), .name = JSXAttrName(id("x", 7, 8)), .value = std::nullopt}));
  JSXElement element{
      .span = sp(0, 11), .opening = std::move(open), .children = {}, .closing = std::nullopt};
  // <>{}</>
  JSXFragment frag{.span = sp(12, 21),
                   .opening = JSXOpeningFragment{.span = sp(12, 14)},
                   .children = {},
                   .closing = JSXClosingFragment{.span = sp(16, 21)}};
  frag.children.push_back(JSXElementChild(
      JSXExprContainer{.span = sp(14, 16), .expr = JSXExpr(JSXEmptyExpr{.span = sp(15, 15)})}));
  SeqExpr seq{.span = sp(0, 21), .exprs = {}};
  seq.exprs.push_back(bx(Expr(Box<JSXElement>(std::move(element)))));
  seq.exprs.push_back(bx(Expr(std::move(frag))));
  seq.exprs.push_back(bx(Expr(JSXNamespacedName{.ns = id("ns", 22, 24), .name = id("n", 25, 26)})));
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
