#include "tree_builder.hpp"

namespace kuv_visit_test {

namespace {

ModuleItem item(ModuleDecl d) { return ModuleItem(std::move(d)); }

std::vector<ModuleItem> module_decls(TreeBuilder& b) {
  std::vector<ModuleItem> out;
  // import d, { a as b2, c }, * as ns from "m" assert { type: "json" };
  out.push_back(item(ModuleDecl(ImportDecl{
      .span = b.sp(),
      .specifiers =
          list(ImportSpecifier(ImportDefaultSpecifier{b.sp(), b.ident("d")}),
               ImportSpecifier(ImportNamedSpecifier{.span = b.sp(),
                                                    .local = b.ident("b2"),
                                                    .imported = ModuleExportName(b.ident("a")),
                                                    .is_type_only = false}),
               ImportSpecifier(ImportNamedSpecifier{.span = b.sp(),
                                                    .local = b.ident("c"),
                                                    .imported = std::nullopt,
                                                    .is_type_only = false}),
               ImportSpecifier(ImportStarAsSpecifier{b.sp(), b.ident("ns")})),
      .src = bx(b.str("m")),
      .type_only = false,
      .asserts = bx(ObjectLit{.span = b.sp(),
                              .props = list(PropOrSpread(bx(Prop(KeyValueProp{
                                  PropName(b.ident("type")), bx(Expr(Lit(b.str("json"))))})))),
                              .super_class = std::nullopt})})));
  // export { x as y, z, default, * as n2 } from "src";
  out.push_back(item(ModuleDecl(NamedExport{
      .span = b.sp(),
      .specifiers =
          list(ExportSpecifier(ExportNamedSpecifier{.span = b.sp(),
                                                    .orig = ModuleExportName(b.ident("x")),
                                                    .exported = ModuleExportName(b.str("y")),
                                                    .is_type_only = false}),
               ExportSpecifier(ExportNamedSpecifier{.span = b.sp(),
                                                    .orig = ModuleExportName(b.ident("z")),
                                                    .exported = std::nullopt,
                                                    .is_type_only = false}),
               ExportSpecifier(ExportDefaultSpecifier{b.ident("dflt")}),
               ExportSpecifier(ExportNamespaceSpecifier{b.sp(), ModuleExportName(b.ident("n2"))})),
      .src = bx(b.str("src")),
      .type_only = false,
      .asserts = std::nullopt})));
  out.push_back(item(ModuleDecl(ExportDefaultExpr{b.sp(), bx(b.id("dexpr"))})));
  out.push_back(item(ModuleDecl(ExportAll{b.sp(), bx(b.str("all")), std::nullopt})));
  out.push_back(item(ModuleDecl(ExportDefaultDecl{
      b.sp(), DefaultDecl(FnExpr{b.ident("dfn"), bx(b.function({}, list(b.ret(b.num(1)))))})})));
  out.push_back(
      item(ModuleDecl(ExportDecl{b.sp(), Decl(FnDecl{.ident = b.ident("efn"),
                                                     .declare = false,
                                                     .function = bx(b.function({}, {}))})})));
  out.push_back(item(ModuleDecl(bx(
      TsImportEqualsDecl{.span = b.sp(),
                         .declare = false,
                         .is_export = false,
                         .is_type_only = false,
                         .id = b.ident("req"),
                         .module_ref = TsModuleRef(TsExternalModuleRef{b.sp(), b.str("ext")})}))));
  out.push_back(item(
      ModuleDecl(bx(TsImportEqualsDecl{.span = b.sp(),
                                       .declare = false,
                                       .is_export = false,
                                       .is_type_only = false,
                                       .id = b.ident("alias"),
                                       .module_ref = TsModuleRef(TsEntityName(bx(TsQualifiedName{
                                           TsEntityName(b.ident("q1")), b.ident("q2")})))}))));
  out.push_back(item(ModuleDecl(TsExportAssignment{b.sp(), bx(b.id("assigned"))})));
  out.push_back(item(ModuleDecl(TsNamespaceExportDecl{b.sp(), b.ident("nsexp")})));
  return out;
}

std::vector<Stmt> statements(TreeBuilder& b) {
  std::vector<Stmt> out;
  out.push_back(Stmt(EmptyStmt{b.sp()}));
  out.push_back(Stmt(DebuggerStmt{b.sp()}));
  out.push_back(Stmt(WithStmt{b.sp(), bx(b.id("wobj")), bx(b.expr_stmt(b.id("wbody")))}));
  out.push_back(Stmt(LabeledStmt{
      b.sp(), b.ident("lbl"),
      bx(Stmt(WhileStmt{b.sp(), bx(b.id("wt")),
                        bx(Stmt(b.block(list(Stmt(BreakStmt{b.sp(), b.ident("lbl")}),
                                             Stmt(ContinueStmt{b.sp(), std::nullopt}),
                                             Stmt(BreakStmt{b.sp(), std::nullopt}),
                                             Stmt(ContinueStmt{b.sp(), b.ident("lbl")})))))}))}));
  out.push_back(Stmt(b.if_stmt(b.id("ift"), b.expr_stmt(b.id("ifc")), b.expr_stmt(b.id("ifa")))));
  out.push_back(Stmt(b.if_stmt(b.id("ift2"), b.expr_stmt(b.id("ifc2")), std::nullopt)));
  out.push_back(Stmt(SwitchStmt{
      b.sp(), bx(b.id("disc")),
      list(SwitchCase{b.sp(), bx(b.num(1)), list(b.expr_stmt(b.id("case1")))},
           SwitchCase{b.sp(), std::nullopt, list(Stmt(BreakStmt{b.sp(), std::nullopt}))})}));
  out.push_back(Stmt(ThrowStmt{b.sp(), bx(b.id("thrown"))}));
  out.push_back(Stmt(bx(TryStmt{.span = b.sp(),
                                .block = b.block(list(b.expr_stmt(b.id("tryb")))),
                                .handler = CatchClause{b.sp(), b.bind("err"), b.block({})},
                                .finalizer = b.block(list(b.expr_stmt(b.id("fin"))))})));
  out.push_back(Stmt(bx(TryStmt{.span = b.sp(),
                                .block = b.block({}),
                                .handler = CatchClause{b.sp(), std::nullopt, b.block({})},
                                .finalizer = std::nullopt})));
  out.push_back(Stmt(DoWhileStmt{b.sp(), bx(b.id("dwt")), bx(Stmt(EmptyStmt{b.sp()}))}));
  // for (let i = 0; i < n; i++) ;
  out.push_back(Stmt(ForStmt{
      .span = b.sp(),
      .init = VarDeclOrExpr(bx(VarDecl{
          .span = b.sp(),
          .kind = VarDeclKind::Let,
          .declare = false,
          .decls = list(VarDeclarator{
              .span = b.sp(), .name = b.bind("i"), .init = bx(b.num(0)), .definite = false})})),
      .test = bx(b.bin(b.id("i2"), b.id("n"), BinaryOp::Lt)),
      .update = bx(Expr(UpdateExpr{b.sp(), UpdateOp::PlusPlus, false, bx(b.id("i3"))})),
      .body = bx(Stmt(EmptyStmt{b.sp()}))}));
  out.push_back(Stmt(ForStmt{.span = b.sp(),
                             .init = VarDeclOrExpr(bx(b.id("finit"))),
                             .test = std::nullopt,
                             .update = std::nullopt,
                             .body = bx(Stmt(b.block({})))}));
  out.push_back(Stmt(ForInStmt{b.sp(), VarDeclOrPat(bx(b.bind("fk"))), bx(b.id("fobj")),
                               bx(b.expr_stmt(b.id("fibody")))}));
  out.push_back(Stmt(ForOfStmt{
      .span = b.sp(),
      .await_token = b.sp(),
      .left = VarDeclOrPat(bx(VarDecl{
          .span = b.sp(),
          .kind = VarDeclKind::Const,
          .declare = false,
          .decls = list(VarDeclarator{
              .span = b.sp(), .name = b.bind("fv"), .init = std::nullopt, .definite = false})})),
      .right = bx(b.id("fiter")),
      .body = bx(Stmt(EmptyStmt{b.sp()}))}));
  out.push_back(Stmt(ForOfStmt{.span = b.sp(),
                               .await_token = std::nullopt,
                               .left = VarDeclOrPat(bx(b.bind("fw"))),
                               .right = bx(b.id("fiter2")),
                               .body = bx(Stmt(EmptyStmt{b.sp()}))}));
  return out;
}

std::vector<Expr> expressions(TreeBuilder& b) {
  std::vector<Expr> out;
  out.push_back(Expr(ThisExpr{b.sp()}));
  // [a, , ...s]
  out.push_back(Expr(ArrayLit{
      b.sp(), list(std::optional<ExprOrSpread>(b.arg(b.id("ea"))), std::optional<ExprOrSpread>(),
                   std::optional<ExprOrSpread>(b.spread_arg(b.id("es"))))}));
  // { a, b: 1, c = 2, [k]: 3, get g() {}, set s(v) {}, m() {}, ...o, 'q': 1, 2: 2, 3n: 3 }
  std::vector<PropOrSpread> props;
  props.push_back(PropOrSpread(bx(Prop(b.ident("short")))));
  props.push_back(PropOrSpread(bx(Prop(KeyValueProp{PropName(b.ident("kv")), bx(b.num(1))}))));
  props.push_back(PropOrSpread(bx(Prop(AssignProp{b.ident("ap"), bx(b.num(2))}))));
  props.push_back(PropOrSpread(
      bx(Prop(KeyValueProp{PropName(ComputedPropName{b.sp(), bx(b.id("ck"))}), bx(b.num(3))}))));
  props.push_back(PropOrSpread(bx(Prop(GetterProp{.span = b.sp(),
                                                  .key = PropName(b.ident("gp")),
                                                  .type_ann = b.ann(b.kw()),
                                                  .body = b.block(list(b.ret(b.num(4))))}))));
  props.push_back(PropOrSpread(bx(Prop(SetterProp{.span = b.sp(),
                                                  .key = PropName(b.str("sp")),
                                                  .param = bx(b.bind("sv")),
                                                  .body = std::nullopt}))));
  props.push_back(
      PropOrSpread(bx(Prop(MethodProp{PropName(b.number(7)), bx(b.function({}, {}))}))));
  props.push_back(PropOrSpread(
      bx(Prop(KeyValueProp{PropName(BigInt{b.sp(), kuv_common::BigIntValue(), std::nullopt}),
                           bx(Expr(Lit(Null{b.sp()})))}))));
  props.push_back(PropOrSpread(SpreadElement{b.sp(), bx(b.id("spr"))}));
  out.push_back(Expr(ObjectLit{b.sp(), std::move(props), SharedStr("Base")}));
  out.push_back(Expr(FnExpr{std::nullopt, bx(b.function(list(b.param(b.bind("fp"))), {}))}));
  out.push_back(Expr(UnaryExpr{b.sp(), UnaryOp::Bang, bx(b.id("un"))}));
  out.push_back(
      Expr(AssignExpr{b.sp(), AssignOp::Assign, PatOrExpr(bx(b.bind("as1"))), bx(b.num(1))}));
  out.push_back(
      Expr(AssignExpr{b.sp(), AssignOp::AddAssign, PatOrExpr(bx(b.id("as2"))), bx(b.num(1))}));
  out.push_back(
      Expr(MemberExpr{b.sp(), bx(b.id("mo")), MemberProp(PrivateName{b.sp(), b.ident("priv")})}));
  out.push_back(Expr(
      MemberExpr{b.sp(), bx(b.id("mo2")), MemberProp(ComputedPropName{b.sp(), bx(b.id("mk"))})}));
  out.push_back(b.member(b.id("mo3"), "mp"));
  out.push_back(Expr(SuperPropExpr{b.sp(), Super{b.sp()}, SuperProp(b.ident("sup"))}));
  out.push_back(Expr(
      SuperPropExpr{b.sp(), Super{b.sp()}, SuperProp(ComputedPropName{b.sp(), bx(b.id("supk"))})}));
  out.push_back(Expr(CondExpr{b.sp(), bx(b.id("ct")), bx(b.id("cc")), bx(b.id("ca"))}));
  out.push_back(Expr(CallExpr{.span = b.sp(),
                              .callee = Callee(Super{b.sp()}),
                              .args = list(b.arg(b.id("sarg"))),
                              .type_args = std::nullopt}));
  out.push_back(Expr(CallExpr{.span = b.sp(),
                              .callee = Callee(Import{b.sp()}),
                              .args = list(b.arg(Expr(Lit(b.str("dyn"))))),
                              .type_args = std::nullopt}));
  out.push_back(Expr(CallExpr{.span = b.sp(),
                              .callee = Callee(bx(b.id("callee"))),
                              .args = list(b.arg(b.id("a1")), b.spread_arg(b.id("a2"))),
                              .type_args = b.type_args(b.type_ref("CT"))}));
  out.push_back(Expr(NewExpr{b.sp(), bx(b.id("New1")), list(b.arg(b.id("na"))), std::nullopt}));
  out.push_back(Expr(NewExpr{b.sp(), bx(b.id("New2")), std::nullopt, b.type_args(b.kw())}));
  out.push_back(Expr(SeqExpr{b.sp(), list(bx(b.id("s1")), bx(b.id("s2")))}));
  out.push_back(Expr(Lit(Bool{b.sp(), true})));
  out.push_back(Expr(Lit(Regex{b.sp(), SharedStr("a+"), SharedStr("g")})));
  out.push_back(Expr(Lit(BigInt{b.sp(), kuv_common::BigIntValue(), SharedStr("0n")})));
  out.push_back(Expr(Lit(JSXText{b.sp(), SharedStr("t"), SharedStr("t")})));
  Tpl tpl{b.sp(), list(bx(b.id("te"))),
          list(TplElement{b.sp(), false, SharedStr("a"), SharedStr("a")},
               TplElement{b.sp(), true, std::nullopt, SharedStr("b")})};
  out.push_back(Expr(tpl));
  out.push_back(Expr(
      TaggedTpl{b.sp(), bx(b.id("tag")), b.type_args(b.kw()),
                Tpl{b.sp(), {}, list(TplElement{b.sp(), true, SharedStr("x"), SharedStr("x")})}}));
  out.push_back(
      Expr(ArrowExpr{.span = b.sp(),
                     .params = list(b.bind("ap1", b.kw()), Pat(RestPat{.span = b.sp(),
                                                                       .dot3_token = b.sp(),
                                                                       .arg = bx(b.bind("rest")),
                                                                       .type_ann = std::nullopt})),
                     .body = BlockStmtOrExpr(bx(b.id("abody"))),
                     .is_async = true,
                     .is_generator = false,
                     .type_params = b.type_params("AT"),
                     .return_type = b.ann(b.type_ref("AR"))}));
  out.push_back(Expr(ArrowExpr{.span = b.sp(),
                               .params = {},
                               .body = BlockStmtOrExpr(b.block(list(b.expr_stmt(b.id("ab2"))))),
                               .is_async = false,
                               .is_generator = false,
                               .type_params = std::nullopt,
                               .return_type = std::nullopt}));
  out.push_back(Expr(ClassExpr{b.ident("CE"), bx(b.class_of({}, {}, std::nullopt))}));
  out.push_back(Expr(YieldExpr{b.sp(), bx(b.id("y")), true}));
  out.push_back(Expr(YieldExpr{b.sp(), std::nullopt, false}));
  out.push_back(Expr(MetaPropExpr{b.sp(), MetaPropKind::ImportMeta}));
  out.push_back(Expr(AwaitExpr{b.sp(), bx(b.id("aw"))}));
  out.push_back(Expr(ParenExpr{b.sp(), bx(b.id("par"))}));
  out.push_back(Expr(TsTypeAssertion{b.sp(), bx(b.id("tass")), bx(b.type_ref("TA"))}));
  out.push_back(Expr(TsConstAssertion{b.sp(), bx(b.id("cass"))}));
  out.push_back(Expr(TsNonNullExpr{b.sp(), bx(b.id("nn"))}));
  out.push_back(Expr(TsAsExpr{b.sp(), bx(b.id("asx")), bx(b.type_ref("AsT"))}));
  out.push_back(Expr(TsInstantiation{b.sp(), bx(b.id("inst")), b.type_args(b.type_ref("IT"))}));
  out.push_back(Expr(TsSatisfiesExpr{b.sp(), bx(b.id("sat")), bx(b.type_ref("ST"))}));
  out.push_back(Expr(PrivateName{b.sp(), b.ident("pn")}));
  out.push_back(Expr(
      OptChainExpr{b.sp(), b.sp(),
                   OptChainBase(MemberExpr{b.sp(), bx(b.id("oc")), MemberProp(b.ident("ocp"))})}));
  out.push_back(
      Expr(OptChainExpr{b.sp(), b.sp(),
                        OptChainBase(OptCall{b.sp(), bx(b.id("ocall")), list(b.arg(b.id("oca"))),
                                             b.type_args(b.kw())})}));
  out.push_back(Expr(Invalid{b.sp()}));
  out.push_back(Expr(b.if_stmt(b.id("kit"), b.expr_stmt(b.id("kic")), b.expr_stmt(b.id("kia")))));
  return out;
}

Expr jsx(TreeBuilder& b) {
  // <A.B.C x="1" n:s={e} {...sp} flag t={<i/>} f={<></>}>text{c}{...sc}{}<>frag</></A.B.C>
  auto name = [&b]() {
    return JSXElementName(JSXMemberExpr{
        JSXObject(bx(JSXMemberExpr{JSXObject(b.ident("A")), b.ident("B")})), b.ident("C")});
  };
  std::vector<JSXAttrOrSpread> attrs;
  attrs.push_back(
      JSXAttrOrSpread(JSXAttr{b.sp(), JSXAttrName(b.ident("x")), JSXAttrValue(Lit(b.str("1")))}));
  attrs.push_back(
      JSXAttrOrSpread(JSXAttr{b.sp(), JSXAttrName(JSXNamespacedName{b.ident("n"), b.ident("s")}),
                              JSXAttrValue(JSXExprContainer{b.sp(), JSXExpr(bx(b.id("je")))})}));
  attrs.push_back(JSXAttrOrSpread(SpreadElement{b.sp(), bx(b.id("jsp"))}));
  attrs.push_back(JSXAttrOrSpread(JSXAttr{b.sp(), JSXAttrName(b.ident("flag")), std::nullopt}));
  attrs.push_back(JSXAttrOrSpread(JSXAttr{
      b.sp(), JSXAttrName(b.ident("t")),
      JSXAttrValue(bx(JSXElement{.span = b.sp(),
                                 .opening = JSXOpeningElement{.name = JSXElementName(b.ident("i")),
                                                              .span = b.sp(),
                                                              .attrs = {},
                                                              .self_closing = true,
                                                              .type_args = b.type_args(b.kw())},
                                 .children = {},
                                 .closing = std::nullopt}))}));
  attrs.push_back(JSXAttrOrSpread(
      JSXAttr{b.sp(), JSXAttrName(b.ident("f")),
              JSXAttrValue(JSXFragment{
                  b.sp(), JSXOpeningFragment{b.sp()}, {}, JSXClosingFragment{b.sp()}})}));
  std::vector<JSXElementChild> children;
  children.push_back(JSXElementChild(JSXText{b.sp(), SharedStr("text"), SharedStr("text")}));
  children.push_back(JSXElementChild(JSXExprContainer{b.sp(), JSXExpr(bx(b.id("jc")))}));
  children.push_back(JSXElementChild(JSXSpreadChild{b.sp(), bx(b.id("jsc"))}));
  children.push_back(JSXElementChild(JSXExprContainer{b.sp(), JSXExpr(JSXEmptyExpr{b.sp()})}));
  children.push_back(JSXElementChild(
      JSXFragment{b.sp(), JSXOpeningFragment{b.sp()},
                  list(JSXElementChild(JSXText{b.sp(), SharedStr("frag"), SharedStr("frag")})),
                  JSXClosingFragment{b.sp()}}));
  children.push_back(JSXElementChild(bx(
      JSXElement{.span = b.sp(),
                 .opening = JSXOpeningElement{.name = JSXElementName(
                                                  JSXNamespacedName{b.ident("ns2"), b.ident("el")}),
                                              .span = b.sp(),
                                              .attrs = {},
                                              .self_closing = false,
                                              .type_args = std::nullopt},
                 .children = {},
                 .closing = JSXClosingElement{
                     b.sp(), JSXElementName(JSXNamespacedName{b.ident("ns3"), b.ident("el2")})}})));
  JSXOpeningElement opening{.name = name(),
                            .span = b.sp(),
                            .attrs = std::move(attrs),
                            .self_closing = false,
                            .type_args = std::nullopt};
  std::vector<Expr> parts;
  parts.push_back(Expr(bx(JSXElement{.span = b.sp(),
                                     .opening = std::move(opening),
                                     .children = std::move(children),
                                     .closing = JSXClosingElement{b.sp(), name()}})));
  parts.push_back(Expr(JSXMemberExpr{JSXObject(b.ident("jm")), b.ident("jp")}));
  parts.push_back(Expr(JSXNamespacedName{b.ident("jns"), b.ident("jn")}));
  parts.push_back(Expr(JSXEmptyExpr{b.sp()}));
  parts.push_back(
      Expr(JSXFragment{b.sp(), JSXOpeningFragment{b.sp()}, {}, JSXClosingFragment{b.sp()}}));
  std::vector<Box<Expr>> boxed;
  for (Expr& e : parts) boxed.push_back(bx(std::move(e)));
  return Expr(SeqExpr{b.sp(), std::move(boxed)});
}

// A list of parameters of a function type or signature: (p: T, [q], ...r, {s})
std::vector<TsFnParam> fn_params(TreeBuilder& b) {
  return list(
      TsFnParam(BindingIdent{b.ident("tp"), b.ann(b.kw())}),
      TsFnParam(ArrayPat{b.sp(), list(std::optional<Pat>(b.bind("tq")), std::optional<Pat>()),
                         false, std::nullopt}),
      TsFnParam(RestPat{b.sp(), b.sp(), bx(b.bind("tr")), b.ann(b.kw())}),
      TsFnParam(ObjectPat{b.sp(),
                          list(ObjectPatProp(AssignPatProp{b.sp(), b.ident("ts1"), std::nullopt})),
                          false, std::nullopt}));
}

std::vector<TsType> types(TreeBuilder& b) {
  std::vector<TsType> out;
  out.push_back(b.kw(TsKeywordTypeKind::TsStringKeyword));
  out.push_back(TsType(TsThisType{b.sp()}));
  out.push_back(TsType(
      TsFnOrConstructorType(TsFnType{b.sp(), fn_params(b), b.type_params("FT"), b.ann(b.kw())})));
  out.push_back(TsType(
      TsFnOrConstructorType(TsConstructorType{b.sp(), {}, std::nullopt, b.ann(b.kw()), true})));
  out.push_back(TsType(TsTypeRef{
      b.sp(), TsEntityName(bx(TsQualifiedName{TsEntityName(b.ident("QA")), b.ident("QB")})),
      b.type_args(b.kw())}));
  out.push_back(
      TsType(TsTypeQuery{b.sp(), TsTypeQueryExpr(TsEntityName(b.ident("tq"))), std::nullopt}));
  out.push_back(TsType(
      TsTypeQuery{b.sp(),
                  TsTypeQueryExpr(TsImportType{b.sp(), b.str("imp"), TsEntityName(b.ident("IQ")),
                                               b.type_args(b.kw())}),
                  b.type_args(b.kw())}));
  std::vector<TsTypeElement> members;
  members.push_back(
      TsTypeElement(TsCallSignatureDecl{b.sp(), fn_params(b), b.ann(b.kw()), b.type_params("CS")}));
  members.push_back(
      TsTypeElement(TsConstructSignatureDecl{b.sp(), {}, std::nullopt, std::nullopt}));
  members.push_back(TsTypeElement(TsPropertySignature{.span = b.sp(),
                                                      .readonly = true,
                                                      .key = bx(b.id("psk")),
                                                      .computed = false,
                                                      .optional = true,
                                                      .init = bx(b.id("psi")),
                                                      .params = {},
                                                      .type_ann = b.ann(b.kw()),
                                                      .type_params = std::nullopt}));
  members.push_back(TsTypeElement(
      TsGetterSignature{b.sp(), false, bx(b.id("gsk")), false, false, b.ann(b.kw())}));
  members.push_back(
      TsTypeElement(TsSetterSignature{b.sp(), false, bx(b.id("ssk")), false, false,
                                      TsFnParam(BindingIdent{b.ident("ssp"), std::nullopt})}));
  members.push_back(
      TsTypeElement(TsMethodSignature{b.sp(), false, bx(b.id("msk")), false, false, fn_params(b),
                                      b.ann(b.kw()), b.type_params("MS")}));
  members.push_back(
      TsTypeElement(TsIndexSignature{fn_params(b), b.ann(b.kw()), false, false, b.sp()}));
  out.push_back(TsType(TsTypeLit{b.sp(), std::move(members)}));
  out.push_back(TsType(TsArrayType{b.sp(), bx(b.kw())}));
  out.push_back(
      TsType(TsTupleType{b.sp(), list(TsTupleElement{b.sp(), b.bind("lab"), bx(b.kw())},
                                      TsTupleElement{b.sp(), std::nullopt, bx(b.kw())})}));
  out.push_back(TsType(TsOptionalType{b.sp(), bx(b.kw())}));
  out.push_back(TsType(TsRestType{b.sp(), bx(b.kw())}));
  out.push_back(TsType(
      TsUnionOrIntersectionType(TsUnionType{b.sp(), list(bx(b.kw()), bx(b.type_ref("U2")))})));
  out.push_back(
      TsType(TsUnionOrIntersectionType(TsIntersectionType{b.sp(), list(bx(b.kw()), bx(b.kw()))})));
  out.push_back(TsType(TsConditionalType{b.sp(), bx(b.type_ref("C1")), bx(b.type_ref("C2")),
                                         bx(b.type_ref("C3")), bx(b.type_ref("C4"))}));
  out.push_back(TsType(TsInferType{b.sp(), TsTypeParam{.span = b.sp(),
                                                       .name = b.ident("Inf"),
                                                       .is_in = false,
                                                       .is_out = false,
                                                       .is_const = false,
                                                       .constraint = bx(b.kw()),
                                                       .default_ = bx(b.kw())}}));
  out.push_back(TsType(TsParenthesizedType{b.sp(), bx(b.kw())}));
  out.push_back(TsType(TsTypeOperator{b.sp(), TsTypeOperatorOp::KeyOf, bx(b.type_ref("Op"))}));
  out.push_back(
      TsType(TsIndexedAccessType{b.sp(), false, bx(b.type_ref("IO")), bx(b.type_ref("II"))}));
  out.push_back(TsType(TsMappedType{.span = b.sp(),
                                    .readonly = TruePlusMinus::Plus,
                                    .type_param = TsTypeParam{.span = b.sp(),
                                                              .name = b.ident("MK"),
                                                              .is_in = false,
                                                              .is_out = false,
                                                              .is_const = false,
                                                              .constraint = std::nullopt,
                                                              .default_ = std::nullopt},
                                    .name_type = bx(b.kw()),
                                    .optional = TruePlusMinus::Minus,
                                    .type_ann = bx(b.kw())}));
  out.push_back(TsType(TsLitType{b.sp(), TsLit(b.number(1))}));
  out.push_back(TsType(TsLitType{b.sp(), TsLit(b.str("ls"))}));
  out.push_back(TsType(TsLitType{b.sp(), TsLit(Bool{b.sp(), false})}));
  out.push_back(
      TsType(TsLitType{b.sp(), TsLit(BigInt{b.sp(), kuv_common::BigIntValue(), std::nullopt})}));
  out.push_back(TsType(TsLitType{
      b.sp(),
      TsLit(TsTplLitType{b.sp(), list(bx(b.kw())),
                         list(TplElement{b.sp(), false, SharedStr("a"), SharedStr("a")},
                              TplElement{b.sp(), true, SharedStr("b"), SharedStr("b")})})}));
  out.push_back(
      TsType(TsTypePredicate{b.sp(), false, TsThisTypeOrIdent(b.ident("pred")), b.ann(b.kw())}));
  out.push_back(
      TsType(TsTypePredicate{b.sp(), true, TsThisTypeOrIdent(TsThisType{b.sp()}), std::nullopt}));
  return out;
}

std::vector<Stmt> declarations(TreeBuilder& b) {
  std::vector<Stmt> out;
  // Class with every member kind; companion members; super call; accessors.
  std::vector<ClassMember> body;
  body.push_back(ClassMember(Constructor{
      .span = b.sp(),
      .key = PropName(b.ident("constructor")),
      .params = list(ParamOrTsParamProp(TsParamProp{
                         .span = b.sp(),
                         .decorators = list(Decorator{b.sp(), bx(b.id("pdec"))}),
                         .accessibility = Accessibility::Private,
                         .is_override = false,
                         .readonly = true,
                         .param = TsParamPropParam(BindingIdent{b.ident("pp"), b.ann(b.kw())})}),
                     ParamOrTsParamProp(
                         TsParamProp{.span = b.sp(),
                                     .decorators = {},
                                     .accessibility = std::nullopt,
                                     .is_override = false,
                                     .readonly = false,
                                     .param = TsParamPropParam(AssignPat{
                                         b.sp(), bx(b.bind("pa")), bx(b.num(1)), std::nullopt})}),
                     ParamOrTsParamProp(b.param(b.bind("plain")))),
      .super_expr = CallExpr{.span = b.sp(),
                             .callee = Callee(Super{b.sp()}),
                             .args = list(b.arg(b.id("superarg"))),
                             .type_args = std::nullopt},
      .body = b.block(list(b.expr_stmt(b.id("ctorbody")))),
      .accessibility = Accessibility::Public,
      .is_optional = false}));
  ClassMethod m = b.method("meth", list(b.ret(b.id("mret"))));
  m.accessibility = Accessibility::Protected;
  body.push_back(ClassMember(std::move(m)));
  body.push_back(ClassMember(PrivateMethod{.span = b.sp(),
                                           .key = PrivateName{b.sp(), b.ident("pm")},
                                           .function = bx(b.function({}, {})),
                                           .kind = MethodKind::Getter,
                                           .is_static = false,
                                           .accessibility = std::nullopt,
                                           .is_abstract = false,
                                           .is_optional = false,
                                           .is_override = false}));
  body.push_back(ClassMember(ClassProp{.span = b.sp(),
                                       .key = PropName(b.ident("prop")),
                                       .value = bx(b.id("pval")),
                                       .type_ann = b.ann(b.kw()),
                                       .is_static = false,
                                       .decorators = list(Decorator{b.sp(), bx(b.id("propdec"))}),
                                       .accessibility = Accessibility::Public,
                                       .is_abstract = false,
                                       .is_optional = false,
                                       .is_override = false,
                                       .readonly = false,
                                       .declare = false,
                                       .definite = false,
                                       .getter = b.method("get", list(b.ret(b.id("gret")))),
                                       .setter = b.method("set", {})}));
  body.push_back(ClassMember(PrivateProp{.span = b.sp(),
                                         .key = PrivateName{b.sp(), b.ident("pprop")},
                                         .value = std::nullopt,
                                         .type_ann = std::nullopt,
                                         .is_static = true,
                                         .decorators = {},
                                         .accessibility = std::nullopt,
                                         .is_optional = false,
                                         .is_override = false,
                                         .readonly = false,
                                         .definite = false}));
  body.push_back(ClassMember(TsIndexSignature{fn_params(b), b.ann(b.kw()), false, true, b.sp()}));
  body.push_back(ClassMember(EmptyStmt{b.sp()}));
  body.push_back(ClassMember(StaticBlock{b.sp(), b.block(list(b.expr_stmt(b.id("sblock"))))}));
  Class c = b.class_of(std::move(body), list(b.method_member("comp", {})), b.id("Super"));
  c.decorators = list(Decorator{b.sp(), bx(b.id("cdec"))});
  c.type_params = b.type_params("CT");
  c.super_type_params = b.type_args(b.kw());
  c.implements = list(TsExprWithTypeArgs{b.sp(), bx(b.id("Impl")), b.type_args(b.kw())});
  out.push_back(b.class_decl("Cls", std::move(c)));

  Function f = b.function(
      list(b.param(Pat(AssignPat{b.sp(), bx(b.bind("dp")), bx(b.id("dflt2")), b.ann(b.kw())})),
           b.param(Pat(ArrayPat{b.sp(),
                                list(std::optional<Pat>(b.bind("ap_a")), std::optional<Pat>(),
                                     std::optional<Pat>(Pat(bx(b.member(b.id("pe"), "x"))))),
                                false, b.ann(b.kw())})),
           b.param(Pat(ObjectPat{
               b.sp(),
               list(ObjectPatProp(KeyValuePatProp{PropName(b.ident("ok")), bx(b.bind("ov"))}),
                    ObjectPatProp(AssignPatProp{b.sp(), b.ident("oa"), bx(b.num(5))}),
                    ObjectPatProp(RestPat{b.sp(), b.sp(), bx(b.bind("orest")), std::nullopt})),
               false, std::nullopt})),
           b.param(Pat(Invalid{b.sp()}))),
      list(b.ret(b.id("fret"))));
  f.decorators = list(Decorator{b.sp(), bx(b.id("fdec"))});
  f.type_params = b.type_params("FT2");
  f.return_type = b.ann(b.kw());
  out.push_back(
      Stmt(Decl(FnDecl{.ident = b.ident("fnd"), .declare = false, .function = bx(std::move(f))})));

  out.push_back(Stmt(Decl(bx(TsInterfaceDecl{
      .span = b.sp(),
      .id = b.ident("Iface"),
      .declare = false,
      .type_params = b.type_params("IT2"),
      .extends = list(TsExprWithTypeArgs{b.sp(), bx(b.id("IBase")), std::nullopt}),
      .body = TsInterfaceBody{b.sp(), list(TsTypeElement(TsPropertySignature{
                                          .span = b.sp(),
                                          .readonly = false,
                                          .key = bx(b.id("ifk")),
                                          .computed = false,
                                          .optional = false,
                                          .init = std::nullopt,
                                          .params = {},
                                          .type_ann = b.ann(b.kw()),
                                          .type_params = std::nullopt}))}}))));
  std::vector<TsType> all_types = types(b);
  std::vector<Box<TsType>> boxed;
  for (TsType& t : all_types) boxed.push_back(bx(std::move(t)));
  out.push_back(Stmt(Decl(
      bx(TsTypeAliasDecl{.span = b.sp(),
                         .declare = false,
                         .id = b.ident("Alias"),
                         .type_params = std::nullopt,
                         .type_ann = bx(TsType(TsTupleType{
                             b.sp(), [&] {
                               std::vector<TsTupleElement> els;
                               for (Box<TsType>& t : boxed)
                                 els.push_back(TsTupleElement{b.sp(), std::nullopt, std::move(t)});
                               return els;
                             }()}))}))));
  out.push_back(Stmt(Decl(bx(TsEnumDecl{
      .span = b.sp(),
      .declare = false,
      .is_const = false,
      .id = b.ident("Enum"),
      .members = list(TsEnumMember{b.sp(), TsEnumMemberId(b.ident("EA")), bx(b.id("einit"))},
                      TsEnumMember{b.sp(), TsEnumMemberId(b.str("EB")), std::nullopt})}))));
  out.push_back(Stmt(
      Decl(bx(TsModuleDecl{.span = b.sp(),
                           .declare = true,
                           .global = false,
                           .id = TsModuleName(b.ident("NS")),
                           .body = TsNamespaceBody(TsNamespaceDecl{
                               .span = b.sp(),
                               .declare = false,
                               .global = false,
                               .id = b.ident("Inner"),
                               .body = bx(TsNamespaceBody(TsModuleBlock{
                                   b.sp(), list(ModuleItem(b.expr_stmt(b.id("nsb"))))}))})}))));
  out.push_back(Stmt(Decl(bx(TsModuleDecl{.span = b.sp(),
                                          .declare = true,
                                          .global = false,
                                          .id = TsModuleName(b.str("mod")),
                                          .body = std::nullopt}))));
  out.push_back(b.var("v", b.id("vinit")));
  return out;
}

}  // namespace

Module full_module(TreeBuilder& b) {
  std::vector<ModuleItem> items = module_decls(b);
  for (Stmt& s : statements(b)) items.push_back(ModuleItem(std::move(s)));
  for (Expr& e : expressions(b)) items.push_back(ModuleItem(b.expr_stmt(std::move(e))));
  items.push_back(ModuleItem(b.expr_stmt(jsx(b))));
  for (Stmt& s : declarations(b)) items.push_back(ModuleItem(std::move(s)));
  Module m = b.module(std::move(items));
  m.package = SharedStr("com.example.app");
  return m;
}

Expr left_chain(TreeBuilder& b, size_t depth) {
  Expr e = b.id("x0");
  for (size_t i = 1; i <= depth; ++i) e = b.bin(std::move(e), b.id("x"));
  return e;
}

}  // namespace kuv_visit_test
