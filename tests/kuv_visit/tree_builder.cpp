/*
 * Builds one large TypeScript module by hand, node by node, and also a left-nested binary
 * expression of a chosen depth. The module is put together from file-local functions that each
 * produce one family of nodes; the types and signature parameters are not items themselves but
 * reach the module inside declarations. Nodes move one way, from local vectors into boxes, then
 * into parent nodes and at last into the module. The TreeBuilder passed by reference is the one
 * object these functions share, and it supplies spans, identifiers and small ready-made nodes. No
 * text is parsed, so the tree can hold combinations that source code could not.
 */
#include "tree_builder.hpp"

namespace kuv_visit_test {

namespace {

// Takes the declaration by value and moves it on, so a temporary reaches the module item without
// being copied.
ModuleItem item(ModuleDecl d) { return ModuleItem(std::move(d)); }

// Returns ten module-level declarations in a fixed order, which full_module puts at the front. In
// the import, a is renamed to b2 through imported, while c leaves that field empty because the
// local name is then the imported one too. In the named export, x goes out under a string name, z
// has no separate exported name, and the default and namespace specifiers follow, so a reader of
// specifiers has to handle each shape.
std::vector<ModuleItem> module_decls(TreeBuilder& b) {
  std::vector<ModuleItem> out;
  // import d, { a as b2, c }, * as ns from "m" assert { type: "json" };
  out.push_back(item(ModuleDecl(ImportDecl{
      .span = b.sp(),
      .specifiers =
          list(ImportSpecifier(ImportDefaultSpecifier{.span = b.sp(), .local = b.ident("d")}),
               ImportSpecifier(ImportNamedSpecifier{.span = b.sp(),
                                                    .local = b.ident("b2"),
                                                    .imported = ModuleExportName(b.ident("a")),
                                                    .is_type_only = false}),
               ImportSpecifier(ImportNamedSpecifier{.span = b.sp(),
                                                    .local = b.ident("c"),
                                                    .imported = std::nullopt,
                                                    .is_type_only = false}),
               ImportSpecifier(ImportStarAsSpecifier{.span = b.sp(), .local = b.ident("ns")})),
      .src = bx(b.str("m")),
      .type_only = false,
      .asserts = bx(ObjectLit{
          .span = b.sp(),
          .props = list(PropOrSpread(bx(Prop(KeyValueProp{
              .key = PropName(b.ident("type")), .value = bx(Expr(Lit(b.str("json"))))})))),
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
               ExportSpecifier(ExportDefaultSpecifier{.exported = b.ident("dflt")}),
               ExportSpecifier(ExportNamespaceSpecifier{.span = b.sp(),
                                                        .name = ModuleExportName(b.ident("n2"))})),
      .src = bx(b.str("src")),
      .type_only = false,
      .asserts = std::nullopt})));
  // Exporting an expression as default has its own node. The default-exported function two entries
  // below goes through DefaultDecl instead, so code looking for the default export must check
  // both.
  out.push_back(item(ModuleDecl(ExportDefaultExpr{.span = b.sp(), .expr = bx(b.id("dexpr"))})));
  out.push_back(item(
      ModuleDecl(ExportAll{.span = b.sp(), .src = bx(b.str("all")), .asserts = std::nullopt})));
  // DefaultDecl takes a function expression rather than a FnDecl: a default-exported function may
  // have no name, and the ident of FnExpr is optional.
  out.push_back(item(ModuleDecl(ExportDefaultDecl{
      .span = b.sp(),
      .decl = DefaultDecl(FnExpr{.ident = b.ident("dfn"),
                                 .function = bx(b.function({}, list(b.ret(b.num(1)))))})})));
  out.push_back(item(ModuleDecl(ExportDecl{
      .span = b.sp(),
      .decl = Decl(FnDecl{
          .ident = b.ident("efn"), .declare = false, .function = bx(b.function({}, {}))})})));
  // The text form is import req = require("ext"), with the external form of module_ref. ModuleDecl
  // holds this alternative in a Box, so bx goes around the whole declaration.
  out.push_back(item(ModuleDecl(bx(TsImportEqualsDecl{
      .span = b.sp(),
      .declare = false,
      .is_export = false,
      .is_type_only = false,
      .id = b.ident("req"),
      .module_ref = TsModuleRef(TsExternalModuleRef{.span = b.sp(), .expr = b.str("ext")})}))));
  // Here module_ref is an entity name, as in import alias = q1.q2. TsQualifiedName is boxed
  // because its left side is again a TsEntityName, and a type cannot contain itself by value; a
  // name of three parts would nest a second qualified name on the left.
  out.push_back(item(ModuleDecl(bx(TsImportEqualsDecl{
      .span = b.sp(),
      .declare = false,
      .is_export = false,
      .is_type_only = false,
      .id = b.ident("alias"),
      .module_ref = TsModuleRef(TsEntityName(
          bx(TsQualifiedName{.left = TsEntityName(b.ident("q1")), .right = b.ident("q2")})))}))));
  // In text this is export = assigned, and the entry after it is export as namespace nsexp. The
  // first holds its name as an expression and the second as a bare identifier, so a walk reaches
  // the two names along different paths.
  out.push_back(item(ModuleDecl(TsExportAssignment{.span = b.sp(), .expr = bx(b.id("assigned"))})));
  out.push_back(item(ModuleDecl(TsNamespaceExportDecl{.span = b.sp(), .id = b.ident("nsexp")})));
  return out;
}

// Returns sixteen statements, which follow the module declarations. Optional parts tend to be
// shown in pairs, once filled and once empty: if with and without else, try with and without
// finally, for with all its clauses and with just an initializer.
std::vector<Stmt> statements(TreeBuilder& b) {
  std::vector<Stmt> out;
  out.push_back(Stmt(EmptyStmt{.span = b.sp()}));
  out.push_back(Stmt(DebuggerStmt{.span = b.sp()}));
  // Module code is strict and may not contain with, but the node can stand here because no parser
  // checks the tree.
  out.push_back(Stmt(
      WithStmt{.span = b.sp(), .obj = bx(b.id("wobj")), .body = bx(b.expr_stmt(b.id("wbody")))}));
  // In text: lbl: while (wt) { break lbl; continue; break; continue lbl; }. The four jumps pair
  // both keywords with a label and with none. Those after the first could not run, yet they are
  // ordinary entries of the block's list and a walk meets all four.
  out.push_back(Stmt(LabeledStmt{
      .span = b.sp(),
      .label = b.ident("lbl"),
      .body = bx(
          Stmt(WhileStmt{.span = b.sp(),
                         .test = bx(b.id("wt")),
                         .body = bx(Stmt(b.block(list(
                             Stmt(BreakStmt{.span = b.sp(), .label = b.ident("lbl")}),
                             Stmt(ContinueStmt{.span = b.sp(), .label = std::nullopt}),
                             Stmt(BreakStmt{.span = b.sp(), .label = std::nullopt}),
                             Stmt(ContinueStmt{.span = b.sp(), .label = b.ident("lbl")})))))}))}));
  out.push_back(Stmt(b.if_stmt(b.id("ift"), b.expr_stmt(b.id("ifc")), b.expr_stmt(b.id("ifa")))));
  // A missing else is std::nullopt, not an empty statement. The two differ in the tree, since an
  // empty statement would be one more child to visit.
  out.push_back(Stmt(b.if_stmt(b.id("ift2"), b.expr_stmt(b.id("ifc2")), std::nullopt)));
  // The second case has no test, which is how default: is represented. Its place among the cases
  // is given by the list order alone.
  out.push_back(Stmt(SwitchStmt{
      .span = b.sp(),
      .discriminant = bx(b.id("disc")),
      .cases = list(
          SwitchCase{
              .span = b.sp(), .test = bx(b.num(1)), .cons = list(b.expr_stmt(b.id("case1")))},
          SwitchCase{.span = b.sp(),
                     .test = std::nullopt,
                     .cons = list(Stmt(BreakStmt{.span = b.sp(), .label = std::nullopt}))})}));
  out.push_back(Stmt(ThrowStmt{.span = b.sp(), .arg = bx(b.id("thrown"))}));
  out.push_back(Stmt(bx(
      TryStmt{.span = b.sp(),
              .block = b.block(list(b.expr_stmt(b.id("tryb")))),
              .handler = CatchClause{.span = b.sp(), .param = b.bind("err"), .body = b.block({})},
              .finalizer = b.block(list(b.expr_stmt(b.id("fin"))))})));
  // In text this is try {} catch {}. The handler exists while its param is empty, so code that
  // looks for the catch binding must test param separately from handler. The try before it has all
  // the parts filled.
  out.push_back(Stmt(
      bx(TryStmt{.span = b.sp(),
                 .block = b.block({}),
                 .handler = CatchClause{.span = b.sp(), .param = std::nullopt, .body = b.block({})},
                 .finalizer = std::nullopt})));
  // The test is given before the body, although do ; while (dwt) reads the other way round,
  // because designated initializers must follow the order in which the fields are declared.
  out.push_back(Stmt(DoWhileStmt{
      .span = b.sp(), .test = bx(b.id("dwt")), .body = bx(Stmt(EmptyStmt{.span = b.sp()}))}));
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
      .update = bx(Expr(UpdateExpr{
          .span = b.sp(), .op = UpdateOp::PlusPlus, .prefix = false, .arg = bx(b.id("i3"))})),
      .body = bx(Stmt(EmptyStmt{.span = b.sp()}))}));
  // In text this is for (finit;;) {}. The initializer is an expression here and a let declaration
  // in the loop before, the two sides of VarDeclOrExpr. An absent test means the loop has no
  // condition, not a false one.
  out.push_back(Stmt(ForStmt{.span = b.sp(),
                             .init = VarDeclOrExpr(bx(b.id("finit"))),
                             .test = std::nullopt,
                             .update = std::nullopt,
                             .body = bx(Stmt(b.block({})))}));
  // The left side is a bare pattern with no let or const, so the loop assigns to fk and does not
  // declare it.
  out.push_back(Stmt(ForInStmt{.span = b.sp(),
                               .left = VarDeclOrPat(bx(b.bind("fk"))),
                               .right = bx(b.id("fobj")),
                               .body = bx(b.expr_stmt(b.id("fibody")))}));
  // In text this is for await (const fv of fiter). The await is an optional span whose presence is
  // the flag; the next loop has std::nullopt there and is a plain for-of. fv has no init because
  // each iteration supplies its value.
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
      .body = bx(Stmt(EmptyStmt{.span = b.sp()}))}));
  out.push_back(Stmt(ForOfStmt{.span = b.sp(),
                               .await_token = std::nullopt,
                               .left = VarDeclOrPat(bx(b.bind("fw"))),
                               .right = bx(b.id("fiter2")),
                               .body = bx(Stmt(EmptyStmt{.span = b.sp()}))}));
  return out;
}

// Returns forty-four expressions, and full_module gives each a statement of its own. Neighbouring
// nodes of one kind carry different names, such as mo, mo2 and mo3 for the three member accesses,
// so a name seen during a walk points back to its entry. Some stand where the language would not
// allow them, such as super(sarg) and yield outside a function.
std::vector<Expr> expressions(TreeBuilder& b) {
  std::vector<Expr> out;
  out.push_back(Expr(ThisExpr{.span = b.sp()}));
  // [a, , ...s]
  out.push_back(Expr(ArrayLit{
      .span = b.sp(),
      .elems = list(std::optional<ExprOrSpread>(b.arg(b.id("ea"))), std::optional<ExprOrSpread>(),
                    std::optional<ExprOrSpread>(b.spread_arg(b.id("es"))))}));
  // { a, b: 1, c = 2, [k]: 3, get g() {}, set s(v) {}, m() {}, ...o, 'q': 1, 2: 2, 3n: 3 }
  std::vector<PropOrSpread> props;
  // A bare identifier is the shorthand form, { short }. One node stands for both key and value, so
  // renaming it would change the property name as well.
  props.push_back(PropOrSpread(bx(Prop(b.ident("short")))));
  props.push_back(
      PropOrSpread(bx(Prop(KeyValueProp{.key = PropName(b.ident("kv")), .value = bx(b.num(1))}))));
  // The form ap = 2 belongs to a destructuring target, as in ({ ap = 2 } = o), so source text
  // could not have it in a plain object literal like this one.
  props.push_back(PropOrSpread(bx(Prop(AssignProp{.key = b.ident("ap"), .value = bx(b.num(2))}))));
  // From here the keys run through five kinds: computed, identifier, string, number and BigInt.
  // The computed key is the one that holds an expression, ck, so a walk has a further child below
  // it.
  props.push_back(PropOrSpread(bx(
      Prop(KeyValueProp{.key = PropName(ComputedPropName{.span = b.sp(), .expr = bx(b.id("ck"))}),
                        .value = bx(b.num(3))}))));
  props.push_back(PropOrSpread(bx(Prop(GetterProp{.span = b.sp(),
                                                  .key = PropName(b.ident("gp")),
                                                  .type_ann = b.ann(b.kw()),
                                                  .body = b.block(list(b.ret(b.num(4))))}))));
  // The parameter is a single boxed pattern and not a list, since a setter takes exactly one. The
  // body is absent here, while the getter above has one.
  props.push_back(PropOrSpread(bx(Prop(SetterProp{.span = b.sp(),
                                                  .key = PropName(b.str("sp")),
                                                  .param = bx(b.bind("sv")),
                                                  .body = std::nullopt}))));
  props.push_back(PropOrSpread(
      bx(Prop(MethodProp{.key = PropName(b.number(7)), .function = bx(b.function({}, {}))}))));
  props.push_back(PropOrSpread(bx(Prop(KeyValueProp{
      .key =
          PropName(BigInt{.span = b.sp(), .value = kuv_common::BigIntValue(), .raw = std::nullopt}),
      .value = bx(Expr(Lit(Null{.span = b.sp()})))}))));
  props.push_back(PropOrSpread(SpreadElement{.dot3_token = b.sp(), .expr = bx(b.id("spr"))}));
  out.push_back(
      Expr(ObjectLit{.span = b.sp(), .props = std::move(props), .super_class = NodeText("Base")}));
  out.push_back(Expr(
      FnExpr{.ident = std::nullopt, .function = bx(b.function(list(b.param(b.bind("fp"))), {}))}));
  out.push_back(Expr(UnaryExpr{.span = b.sp(), .op = UnaryOp::Bang, .arg = bx(b.id("un"))}));
  // This assignment and the next show both sides of PatOrExpr. A plain = may destructure, so its
  // target is a pattern; += has to read its target first, and holds the expression as2.
  out.push_back(Expr(AssignExpr{.span = b.sp(),
                                .op = AssignOp::Assign,
                                .left = PatOrExpr(bx(b.bind("as1"))),
                                .right = bx(b.num(1))}));
  out.push_back(Expr(AssignExpr{.span = b.sp(),
                                .op = AssignOp::AddAssign,
                                .left = PatOrExpr(bx(b.id("as2"))),
                                .right = bx(b.num(1))}));
  // The three member accesses name their property differently: mo.#priv by a private name, mo2[mk]
  // by a computed expression, and mo3 by the text given to the builder. In the computed one, mk is
  // a second expression below the node, next to the object.
  out.push_back(
      Expr(MemberExpr{.span = b.sp(),
                      .obj = bx(b.id("mo")),
                      .prop = MemberProp(PrivateName{.span = b.sp(), .id = b.ident("priv")})}));
  out.push_back(Expr(
      MemberExpr{.span = b.sp(),
                 .obj = bx(b.id("mo2")),
                 .prop = MemberProp(ComputedPropName{.span = b.sp(), .expr = bx(b.id("mk"))})}));
  out.push_back(b.member(b.id("mo3"), "mp"));
  // The object is a Super node held by value, so there is no expression below obj. In the computed
  // form that follows, supk is the only one.
  out.push_back(Expr(SuperPropExpr{
      .span = b.sp(), .obj = Super{.span = b.sp()}, .prop = SuperProp(b.ident("sup"))}));
  out.push_back(Expr(SuperPropExpr{
      .span = b.sp(),
      .obj = Super{.span = b.sp()},
      .prop = SuperProp(ComputedPropName{.span = b.sp(), .expr = bx(b.id("supk"))})}));
  out.push_back(Expr(CondExpr{
      .span = b.sp(), .test = bx(b.id("ct")), .cons = bx(b.id("cc")), .alt = bx(b.id("ca"))}));
  // The three calls from here run through Callee: super(sarg), import("dyn") and callee<CT>(a1,
  // ...a2). Super and Import are nodes of their own, not names, so code that wants the callee as
  // an expression must first check which alternative it has.
  out.push_back(Expr(CallExpr{.span = b.sp(),
                              .callee = Callee(Super{.span = b.sp()}),
                              .args = list(b.arg(b.id("sarg"))),
                              .type_args = std::nullopt}));
  out.push_back(Expr(CallExpr{.span = b.sp(),
                              .callee = Callee(Import{.span = b.sp()}),
                              .args = list(b.arg(Expr(Lit(b.str("dyn"))))),
                              .type_args = std::nullopt}));
  out.push_back(Expr(CallExpr{.span = b.sp(),
                              .callee = Callee(bx(b.id("callee"))),
                              .args = list(b.arg(b.id("a1")), b.spread_arg(b.id("a2"))),
                              .type_args = b.type_args(b.type_ref("CT"))}));
  out.push_back(Expr(NewExpr{.span = b.sp(),
                             .callee = bx(b.id("New1")),
                             .args = list(b.arg(b.id("na"))),
                             .type_args = std::nullopt}));
  // Absent args stand for new without parentheses. That differs from an empty list, which would
  // stand for New2().
  out.push_back(Expr(NewExpr{.span = b.sp(),
                             .callee = bx(b.id("New2")),
                             .args = std::nullopt,
                             .type_args = b.type_args(b.kw())}));
  out.push_back(Expr(SeqExpr{.span = b.sp(), .exprs = list(bx(b.id("s1")), bx(b.id("s2")))}));
  out.push_back(Expr(Lit(Bool{.span = b.sp(), .value = true})));
  // Pattern and flags are held as separate texts without the slashes, so /a+/g becomes a+ and g.
  out.push_back(Expr(Lit(Regex{.span = b.sp(), .exp = NodeText("a+"), .flags = NodeText("g")})));
  // The raw text includes the n suffix. The BigInt used as an object key above has no raw text, so
  // a reader of raw must cope with its absence.
  out.push_back(
      Expr(Lit(BigInt{.span = b.sp(), .value = kuv_common::BigIntValue(), .raw = NodeText("0n")})));
  out.push_back(Expr(Lit(JSXText{.span = b.sp(), .value = NodeText("t"), .raw = NodeText("t")})));
  // A template has one quasi more than it has expressions, here two around te, and tail marks the
  // last one. The second has raw text but no cooked text, the state JavaScript gives a tagged
  // template part with an invalid escape, so cooked must be tested before use.
  Tpl tpl{
      .span = b.sp(),
      .exprs = list(bx(b.id("te"))),
      .quasis = list(
          TplElement{.span = b.sp(), .tail = false, .cooked = NodeText("a"), .raw = NodeText("a")},
          TplElement{.span = b.sp(), .tail = true, .cooked = std::nullopt, .raw = NodeText("b")})};
  out.push_back(Expr(tpl));
  // With no expressions there is a single quasi, which is therefore also the tail: 0 + 1 = 1.
  out.push_back(Expr(TaggedTpl{
      .span = b.sp(),
      .tag = bx(b.id("tag")),
      .type_params = b.type_args(b.kw()),
      .tpl =
          Tpl{.span = b.sp(),
              .exprs = {},
              .quasis = list(TplElement{
                  .span = b.sp(), .tail = true, .cooked = NodeText("x"), .raw = NodeText("x")})}}));
  // An async arrow whose body is an expression; the next arrow has a block, the other side of
  // BlockStmtOrExpr. That one also leaves the parameters, type parameters and return type empty,
  // where this one fills all three.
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
  out.push_back(
      Expr(ClassExpr{.ident = b.ident("CE"), .class_ = bx(b.class_of({}, {}, std::nullopt))}));
  // A delegating yield needs an operand, so arg and delegate are both set. The bare yield after it
  // has neither.
  out.push_back(Expr(YieldExpr{.span = b.sp(), .arg = bx(b.id("y")), .delegate = true}));
  out.push_back(Expr(YieldExpr{.span = b.sp(), .arg = std::nullopt, .delegate = false}));
  out.push_back(Expr(MetaPropExpr{.span = b.sp(), .kind = MetaPropKind::ImportMeta}));
  out.push_back(Expr(AwaitExpr{.span = b.sp(), .arg = bx(b.id("aw"))}));
  out.push_back(Expr(ParenExpr{.span = b.sp(), .expr = bx(b.id("par"))}));
  // From here to the ST entry, each TypeScript form wraps one inner expression. Four of them carry
  // types as well: <TA>tass, asx as AsT, inst<IT> and sat satisfies ST. The const assertion and
  // nn! name no type, so the expression is their one child.
  out.push_back(Expr(
      TsTypeAssertion{.span = b.sp(), .expr = bx(b.id("tass")), .type_ann = bx(b.type_ref("TA"))}));
  out.push_back(Expr(TsConstAssertion{.span = b.sp(), .expr = bx(b.id("cass"))}));
  out.push_back(Expr(TsNonNullExpr{.span = b.sp(), .expr = bx(b.id("nn"))}));
  out.push_back(
      Expr(TsAsExpr{.span = b.sp(), .expr = bx(b.id("asx")), .type_ann = bx(b.type_ref("AsT"))}));
  out.push_back(Expr(TsInstantiation{
      .span = b.sp(), .expr = bx(b.id("inst")), .type_args = b.type_args(b.type_ref("IT"))}));
  out.push_back(Expr(
      TsSatisfiesExpr{.span = b.sp(), .expr = bx(b.id("sat")), .type_ann = bx(b.type_ref("ST"))}));
  out.push_back(Expr(PrivateName{.span = b.sp(), .id = b.ident("pn")}));
  // This is oc?.ocp, and the entry below is ocall?.(oca), the two sides of OptChainBase. The ?. is
  // recorded on the wrapper, so the inner node is an ordinary MemberExpr; a pass must look at the
  // parent to learn that the access may short-circuit.
  out.push_back(Expr(OptChainExpr{
      .span = b.sp(),
      .question_dot_token = b.sp(),
      .base = OptChainBase(
          MemberExpr{.span = b.sp(), .obj = bx(b.id("oc")), .prop = MemberProp(b.ident("ocp"))})}));
  out.push_back(
      Expr(OptChainExpr{.span = b.sp(),
                        .question_dot_token = b.sp(),
                        .base = OptChainBase(OptCall{.span = b.sp(),
                                                     .callee = bx(b.id("ocall")),
                                                     .args = list(b.arg(b.id("oca"))),
                                                     .type_args = b.type_args(b.kw())})}));
  out.push_back(Expr(Invalid{.span = b.sp()}));
  // An if node used directly as an expression, for which JavaScript has no syntax. Expr accepts
  // what statements() wraps in Stmt, so a pass may meet an if below an expression too.
  out.push_back(Expr(b.if_stmt(b.id("kit"), b.expr_stmt(b.id("kic")), b.expr_stmt(b.id("kia")))));
  return out;
}

// Returns one sequence expression holding five JSX expressions, so full_module adds a single
// statement for all of them. The first is a full element made from the attribute and child lists
// below. The other four are JSX nodes standing alone: jm.jp, jns:jn, an empty expression and an
// empty fragment.
Expr jsx(TreeBuilder& b) {
  // <A.B.C x="1" n:s={e} {...sp} flag t={<i/>} f={<></>}>text{c}{...sc}{}<>frag</></A.B.C>
  auto name = [&b]() {
    // A.B.C nests to the left: the outer member has C as prop and A.B as obj. The inner member is
    // boxed because a JSXObject may hold a JSXMemberExpr, which holds a JSXObject again. The
    // lambda is called once for the opening tag and once for the closing one, and builds new nodes
    // both times, so neither tag shares its name with the other.
    return JSXElementName(JSXMemberExpr{
        .obj = JSXObject(bx(JSXMemberExpr{.obj = JSXObject(b.ident("A")), .prop = b.ident("B")})),
        .prop = b.ident("C")});
  };
  // Collects six entries. The values are a string, a braced expression, none at all, an element
  // and a fragment; the remaining entry is a spread, which has neither name nor value.
  std::vector<JSXAttrOrSpread> attrs;
  attrs.push_back(JSXAttrOrSpread(JSXAttr{
      .span = b.sp(), .name = JSXAttrName(b.ident("x")), .value = JSXAttrValue(Lit(b.str("1")))}));
  attrs.push_back(JSXAttrOrSpread(JSXAttr{
      .span = b.sp(),
      .name = JSXAttrName(JSXNamespacedName{.ns = b.ident("n"), .name = b.ident("s")}),
      .value = JSXAttrValue(JSXExprContainer{.span = b.sp(), .expr = JSXExpr(bx(b.id("je")))})}));
  attrs.push_back(JSXAttrOrSpread(SpreadElement{.dot3_token = b.sp(), .expr = bx(b.id("jsp"))}));
  // An attribute without a value keeps the field empty. JSX treats it as true, but the tree does
  // not spell that out.
  attrs.push_back(JSXAttrOrSpread(
      JSXAttr{.span = b.sp(), .name = JSXAttrName(b.ident("flag")), .value = std::nullopt}));
  // The element closes itself, so self_closing is true and closing is absent; the two fields state
  // one fact and must agree. The element is boxed because its opening tag holds attributes, whose
  // value may be an element again.
  attrs.push_back(JSXAttrOrSpread(
      JSXAttr{.span = b.sp(),
              .name = JSXAttrName(b.ident("t")),
              .value = JSXAttrValue(
                  bx(JSXElement{.span = b.sp(),
                                .opening = JSXOpeningElement{.name = JSXElementName(b.ident("i")),
                                                             .span = b.sp(),
                                                             .attrs = {},
                                                             .self_closing = true,
                                                             .type_args = b.type_args(b.kw())},
                                .children = {},
                                .closing = std::nullopt}))}));
  attrs.push_back(JSXAttrOrSpread(
      JSXAttr{.span = b.sp(),
              .name = JSXAttrName(b.ident("f")),
              .value = JSXAttrValue(JSXFragment{.span = b.sp(),
                                                .opening = JSXOpeningFragment{.span = b.sp()},
                                                .children = {},
                                                .closing = JSXClosingFragment{.span = b.sp()}})}));
  std::vector<JSXElementChild> children;
  children.push_back(
      JSXElementChild(JSXText{.span = b.sp(), .value = NodeText("text"), .raw = NodeText("text")}));
  children.push_back(
      JSXElementChild(JSXExprContainer{.span = b.sp(), .expr = JSXExpr(bx(b.id("jc")))}));
  children.push_back(JSXElementChild(JSXSpreadChild{.span = b.sp(), .expr = bx(b.id("jsc"))}));
  // Empty braces still give the container an expression node, JSXEmptyExpr, so expr is not
  // optional here and a reader checks its kind instead.
  children.push_back(JSXElementChild(
      JSXExprContainer{.span = b.sp(), .expr = JSXExpr(JSXEmptyExpr{.span = b.sp()})}));
  children.push_back(JSXElementChild(
      JSXFragment{.span = b.sp(),
                  .opening = JSXOpeningFragment{.span = b.sp()},
                  .children = list(JSXElementChild(
                      JSXText{.span = b.sp(), .value = NodeText("frag"), .raw = NodeText("frag")})),
                  .closing = JSXClosingFragment{.span = b.sp()}}));
  // The opening name is ns2:el and the closing one ns3:el2, which source could not have, since
  // tags must match. As the names differ, a walk that visits the opening name twice and misses the
  // closing one gives a visibly different result.
  children.push_back(JSXElementChild(bx(JSXElement{
      .span = b.sp(),
      .opening = JSXOpeningElement{.name = JSXElementName(JSXNamespacedName{.ns = b.ident("ns2"),
                                                                            .name = b.ident("el")}),
                                   .span = b.sp(),
                                   .attrs = {},
                                   .self_closing = false,
                                   .type_args = std::nullopt},
      .children = {},
      .closing = JSXClosingElement{.span = b.sp(),
                                   .name = JSXElementName(JSXNamespacedName{
                                       .ns = b.ident("ns3"), .name = b.ident("el2")})}})));
  // Built ahead of the element so that the attributes can be moved in. Here name precedes span,
  // because designated initializers must keep the order in which the fields are declared.
  JSXOpeningElement opening{.name = name(),
                            .span = b.sp(),
                            .attrs = std::move(attrs),
                            .self_closing = false,
                            .type_args = std::nullopt};
  std::vector<Expr> parts;
  parts.push_back(
      Expr(bx(JSXElement{.span = b.sp(),
                         .opening = std::move(opening),
                         .children = std::move(children),
                         .closing = JSXClosingElement{.span = b.sp(), .name = name()}})));
  parts.push_back(Expr(JSXMemberExpr{.obj = JSXObject(b.ident("jm")), .prop = b.ident("jp")}));
  parts.push_back(Expr(JSXNamespacedName{.ns = b.ident("jns"), .name = b.ident("jn")}));
  parts.push_back(Expr(JSXEmptyExpr{.span = b.sp()}));
  parts.push_back(Expr(JSXFragment{.span = b.sp(),
                                   .opening = JSXOpeningFragment{.span = b.sp()},
                                   .children = {},
                                   .closing = JSXClosingFragment{.span = b.sp()}}));
  // SeqExpr takes boxed expressions while parts holds bare ones, so each is moved into a box of
  // its own. The vector parts is left with moved-from values and is not read again.
  std::vector<Box<Expr>> boxed;
  for (Expr& e : parts) boxed.push_back(bx(std::move(e)));
  return Expr(SeqExpr{.span = b.sp(), .exprs = std::move(boxed)});
}

// A list of parameters of a function type or signature: (p: T, [q], ...r, {s})
std::vector<TsFnParam> fn_params(TreeBuilder& b) {
  // The second slot of the array pattern is a hole, so a loop over elems must expect an absent
  // entry. The rest parameter is not last, an order that source would reject. The list is used in
  // five places and built anew for each, so nothing is shared between them, and the names tp, tr
  // and ts1 each occur five times in the full module.
  return list(
      TsFnParam(BindingIdent{.id = b.ident("tp"), .type_ann = b.ann(b.kw())}),
      TsFnParam(ArrayPat{.span = b.sp(),
                         .elems = list(std::optional<Pat>(b.bind("tq")), std::optional<Pat>()),
                         .optional = false,
                         .type_ann = std::nullopt}),
      TsFnParam(RestPat{.span = b.sp(),
                        .dot3_token = b.sp(),
                        .arg = bx(b.bind("tr")),
                        .type_ann = b.ann(b.kw())}),
      TsFnParam(ObjectPat{.span = b.sp(),
                          .props = list(ObjectPatProp(AssignPatProp{
                              .span = b.sp(), .key = b.ident("ts1"), .value = std::nullopt})),
                          .optional = false,
                          .type_ann = std::nullopt}));
}

// Returns twenty-seven types. They do not become statements of their own: declarations() makes
// them the elements of one tuple behind a type alias, so a walk that skips that alias misses them
// all.
std::vector<TsType> types(TreeBuilder& b) {
  std::vector<TsType> out;
  out.push_back(b.kw(TsKeywordTypeKind::TsStringKeyword));
  out.push_back(TsType(TsThisType{.span = b.sp()}));
  out.push_back(TsType(TsFnOrConstructorType(TsFnType{.span = b.sp(),
                                                      .params = fn_params(b),
                                                      .type_params = b.type_params("FT"),
                                                      .type_ann = b.ann(b.kw())})));
  // The counterpart of the function type above: it is abstract and has no parameters or type
  // parameters. Both sit in TsFnOrConstructorType, an extra level to unwrap between TsType and the
  // node itself.
  out.push_back(TsType(TsFnOrConstructorType(TsConstructorType{.span = b.sp(),
                                                               .params = {},
                                                               .type_params = std::nullopt,
                                                               .type_ann = b.ann(b.kw()),
                                                               .is_abstract = true})));
  out.push_back(TsType(TsTypeRef{.span = b.sp(),
                                 .type_name = TsEntityName(bx(TsQualifiedName{
                                     .left = TsEntityName(b.ident("QA")), .right = b.ident("QB")})),
                                 .type_params = b.type_args(b.kw())}));
  // This is typeof tq, and the next entry is a typeof over an import type, the two sides of
  // TsTypeQueryExpr. In the second, type arguments occur twice, on the import type and on the
  // query itself, and a walk has to reach both.
  out.push_back(TsType(TsTypeQuery{.span = b.sp(),
                                   .expr_name = TsTypeQueryExpr(TsEntityName(b.ident("tq"))),
                                   .type_args = std::nullopt}));
  out.push_back(TsType(TsTypeQuery{
      .span = b.sp(),
      .expr_name = TsTypeQueryExpr(TsImportType{.span = b.sp(),
                                                .arg = b.str("imp"),
                                                .qualifier = TsEntityName(b.ident("IQ")),
                                                .type_args = b.type_args(b.kw())}),
      .type_args = b.type_args(b.kw())}));
  // Collects seven members for one type literal. The call signature has its optional parts filled
  // and the construct signature has them all empty. Keys such as psk and gsk are expressions even
  // though computed is false, so a pass that collects variable uses must check computed before it
  // counts them.
  std::vector<TsTypeElement> members;
  members.push_back(TsTypeElement(TsCallSignatureDecl{.span = b.sp(),
                                                      .params = fn_params(b),
                                                      .type_ann = b.ann(b.kw()),
                                                      .type_params = b.type_params("CS")}));
  members.push_back(TsTypeElement(TsConstructSignatureDecl{
      .span = b.sp(), .params = {}, .type_ann = std::nullopt, .type_params = std::nullopt}));
  members.push_back(TsTypeElement(TsPropertySignature{.span = b.sp(),
                                                      .readonly = true,
                                                      .key = bx(b.id("psk")),
                                                      .computed = false,
                                                      .optional = true,
                                                      .init = bx(b.id("psi")),
                                                      .params = {},
                                                      .type_ann = b.ann(b.kw()),
                                                      .type_params = std::nullopt}));
  members.push_back(TsTypeElement(TsGetterSignature{.span = b.sp(),
                                                    .readonly = false,
                                                    .key = bx(b.id("gsk")),
                                                    .computed = false,
                                                    .optional = false,
                                                    .type_ann = b.ann(b.kw())}));
  members.push_back(TsTypeElement(TsSetterSignature{
      .span = b.sp(),
      .readonly = false,
      .key = bx(b.id("ssk")),
      .computed = false,
      .optional = false,
      .param = TsFnParam(BindingIdent{.id = b.ident("ssp"), .type_ann = std::nullopt})}));
  members.push_back(TsTypeElement(TsMethodSignature{.span = b.sp(),
                                                    .readonly = false,
                                                    .key = bx(b.id("msk")),
                                                    .computed = false,
                                                    .optional = false,
                                                    .params = fn_params(b),
                                                    .type_ann = b.ann(b.kw()),
                                                    .type_params = b.type_params("MS")}));
  // The same node type serves as a class member in declarations(), where is_static is true. Source
  // allows one parameter in an index signature, whereas this one takes the four from fn_params.
  members.push_back(TsTypeElement(TsIndexSignature{.params = fn_params(b),
                                                   .type_ann = b.ann(b.kw()),
                                                   .readonly = false,
                                                   .is_static = false,
                                                   .span = b.sp()}));
  out.push_back(TsType(TsTypeLit{.span = b.sp(), .members = std::move(members)}));
  out.push_back(TsType(TsArrayType{.span = b.sp(), .elem_type = bx(b.kw())}));
  out.push_back(TsType(TsTupleType{
      .span = b.sp(),
      .elem_types =
          list(TsTupleElement{.span = b.sp(), .label = b.bind("lab"), .ty = bx(b.kw())},
               TsTupleElement{.span = b.sp(), .label = std::nullopt, .ty = bx(b.kw())})}));
  out.push_back(TsType(TsOptionalType{.span = b.sp(), .type_ann = bx(b.kw())}));
  out.push_back(TsType(TsRestType{.span = b.sp(), .type_ann = bx(b.kw())}));
  // Union and intersection share the wrapper TsUnionOrIntersectionType, so code must unwrap two
  // levels before it can tell | from &.
  out.push_back(TsType(TsUnionOrIntersectionType(
      TsUnionType{.span = b.sp(), .types = list(bx(b.kw()), bx(b.type_ref("U2")))})));
  out.push_back(TsType(TsUnionOrIntersectionType(
      TsIntersectionType{.span = b.sp(), .types = list(bx(b.kw()), bx(b.kw()))})));
  // In text this is C1 extends C2 ? C3 : C4. Each slot has a name of its own, so a walk that
  // visits two of them in the wrong order gives a different sequence of names.
  out.push_back(TsType(TsConditionalType{.span = b.sp(),
                                         .check_type = bx(b.type_ref("C1")),
                                         .extends_type = bx(b.type_ref("C2")),
                                         .true_type = bx(b.type_ref("C3")),
                                         .false_type = bx(b.type_ref("C4"))}));
  // Both the constraint and the default are filled here, although infer in source takes no
  // default. The mapped type below uses the same TsTypeParam with both left empty.
  out.push_back(TsType(TsInferType{.span = b.sp(),
                                   .type_param = TsTypeParam{.span = b.sp(),
                                                             .name = b.ident("Inf"),
                                                             .is_in = false,
                                                             .is_out = false,
                                                             .is_const = false,
                                                             .constraint = bx(b.kw()),
                                                             .default_ = bx(b.kw())}}));
  out.push_back(TsType(TsParenthesizedType{.span = b.sp(), .type_ann = bx(b.kw())}));
  out.push_back(TsType(TsTypeOperator{
      .span = b.sp(), .op = TsTypeOperatorOp::KeyOf, .type_ann = bx(b.type_ref("Op"))}));
  out.push_back(TsType(TsIndexedAccessType{.span = b.sp(),
                                           .readonly = false,
                                           .obj_type = bx(b.type_ref("IO")),
                                           .index_type = bx(b.type_ref("II"))}));
  // The modifiers are three-way values and not flags, since a mapped type can add or remove one:
  // Plus stands for +readonly and Minus for -?, which takes optionality away. The name_type is the
  // part written after as.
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
  out.push_back(TsType(TsLitType{.span = b.sp(), .lit = TsLit(b.number(1))}));
  out.push_back(TsType(TsLitType{.span = b.sp(), .lit = TsLit(b.str("ls"))}));
  out.push_back(
      TsType(TsLitType{.span = b.sp(), .lit = TsLit(Bool{.span = b.sp(), .value = false})}));
  out.push_back(TsType(TsLitType{
      .span = b.sp(),
      .lit =
          TsLit(BigInt{.span = b.sp(), .value = kuv_common::BigIntValue(), .raw = std::nullopt})}));
  // The type-level form of a template: its holes contain types, not expressions, and the count
  // rule is the same, two quasis around one type.
  out.push_back(TsType(TsLitType{
      .span = b.sp(),
      .lit = TsLit(TsTplLitType{
          .span = b.sp(),
          .types = list(bx(b.kw())),
          .quasis = list(
              TplElement{
                  .span = b.sp(), .tail = false, .cooked = NodeText("a"), .raw = NodeText("a")},
              TplElement{.span = b.sp(),
                         .tail = true,
                         .cooked = NodeText("b"),
                         .raw = NodeText("b")})})}));
  // This reads pred is T, and the next entry reads asserts this. An assertion may claim mere
  // truthiness, so its type_ann can be absent. The subject is an identifier in one and this in the
  // other, so param_name needs a check before it is read as a name.
  out.push_back(TsType(TsTypePredicate{.span = b.sp(),
                                       .asserts = false,
                                       .param_name = TsThisTypeOrIdent(b.ident("pred")),
                                       .type_ann = b.ann(b.kw())}));
  out.push_back(TsType(TsTypePredicate{.span = b.sp(),
                                       .asserts = true,
                                       .param_name = TsThisTypeOrIdent(TsThisType{.span = b.sp()}),
                                       .type_ann = std::nullopt}));
  return out;
}

// Returns eight declarations as statements, which close the module. The class and the function are
// made in two steps: the builder creates them with their main parts, then further fields are
// assigned to the local value. Those assignments must come before the value is moved into its
// declaration, or they would change a moved-from object.
std::vector<Stmt> declarations(TreeBuilder& b) {
  std::vector<Stmt> out;
  // Class with every member kind; companion members; super call; accessors.
  std::vector<ClassMember> body;
  // The super call is stored in super_expr, outside body, so a search through the body alone does
  // not find superarg. The first two parameters are parameter properties, one decorated and one
  // with a default value; the third is a plain parameter without that wrapper.
  body.push_back(ClassMember(Constructor{
      .span = b.sp(),
      .key = PropName(b.ident("constructor")),
      .params = list(ParamOrTsParamProp(TsParamProp{
                         .span = b.sp(),
                         .decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("pdec"))}),
                         .accessibility = Accessibility::Private,
                         .is_override = false,
                         .readonly = true,
                         .param = TsParamPropParam(
                             BindingIdent{.id = b.ident("pp"), .type_ann = b.ann(b.kw())})}),
                     ParamOrTsParamProp(TsParamProp{
                         .span = b.sp(),
                         .decorators = {},
                         .accessibility = std::nullopt,
                         .is_override = false,
                         .readonly = false,
                         .param = TsParamPropParam(AssignPat{.span = b.sp(),
                                                             .left = bx(b.bind("pa")),
                                                             .right = bx(b.num(1)),
                                                             .type_ann = std::nullopt})}),
                     ParamOrTsParamProp(b.param(b.bind("plain")))),
      .super_expr = CallExpr{.span = b.sp(),
                             .callee = Callee(Super{.span = b.sp()}),
                             .args = list(b.arg(b.id("superarg"))),
                             .type_args = std::nullopt},
      .body = b.block(list(b.expr_stmt(b.id("ctorbody")))),
      .accessibility = Accessibility::Public,
      .is_optional = false}));
  // Held in a local so that its accessibility can be set before it is moved into the member list.
  ClassMethod m = b.method("meth", list(b.ret(b.id("mret"))));
  m.accessibility = Accessibility::Protected;
  body.push_back(ClassMember(std::move(m)));
  body.push_back(ClassMember(PrivateMethod{.span = b.sp(),
                                           .key = PrivateName{.span = b.sp(), .id = b.ident("pm")},
                                           .function = bx(b.function({}, {})),
                                           .kind = MethodKind::Getter,
                                           .is_static = false,
                                           .accessibility = std::nullopt,
                                           .is_abstract = false,
                                           .is_optional = false,
                                           .is_override = false}));
  // The getter and setter belong to the property and are not entries of the class body. A pass
  // that looks for methods just in that list would miss gret, the value the getter returns.
  body.push_back(ClassMember(
      ClassProp{.span = b.sp(),
                .key = PropName(b.ident("prop")),
                .value = bx(b.id("pval")),
                .type_ann = b.ann(b.kw()),
                .is_static = false,
                .decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("propdec"))}),
                .accessibility = Accessibility::Public,
                .is_abstract = false,
                .is_optional = false,
                .is_override = false,
                .readonly = false,
                .declare = false,
                .definite = false,
                .getter = b.method("get", list(b.ret(b.id("gret")))),
                .setter = b.method("set", {})}));
  // The bare counterpart of the property above: static, with no value, type or decorators.
  body.push_back(ClassMember(PrivateProp{.span = b.sp(),
                                         .key = PrivateName{.span = b.sp(), .id = b.ident("pprop")},
                                         .value = std::nullopt,
                                         .type_ann = std::nullopt,
                                         .is_static = true,
                                         .decorators = {},
                                         .accessibility = std::nullopt,
                                         .is_optional = false,
                                         .is_override = false,
                                         .readonly = false,
                                         .definite = false}));
  body.push_back(ClassMember(TsIndexSignature{.params = fn_params(b),
                                              .type_ann = b.ann(b.kw()),
                                              .readonly = false,
                                              .is_static = true,
                                              .span = b.sp()}));
  // A lone semicolon in a class body is the ordinary EmptyStmt, so a class member can be a
  // statement node.
  body.push_back(ClassMember(EmptyStmt{.span = b.sp()}));
  body.push_back(
      ClassMember(StaticBlock{.span = b.sp(), .body = b.block(list(b.expr_stmt(b.id("sblock"))))}));
  // The arguments are the members, a separate list with the companion method comp, and the
  // superclass. A pass over the members alone does not see comp. The class expression in
  // expressions() passes two empty lists and no superclass.
  Class c = b.class_of(std::move(body), list(b.method_member("comp", {})), b.id("Super"));
  c.decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("cdec"))});
  c.type_params = b.type_params("CT");
  // Type arguments of the superclass are a field of the class and not part of the expression
  // Super, so replacing the superclass leaves them in place.
  c.super_type_params = b.type_args(b.kw());
  c.implements = list(TsExprWithTypeArgs{
      .span = b.sp(), .expr = bx(b.id("Impl")), .type_args = b.type_args(b.kw())});
  out.push_back(b.class_decl("Cls", std::move(c)));

  // Four parameters: a default value, an array pattern, an object pattern and an Invalid node. The
  // third slot of the array pattern is the expression pe.x, an assignment target that declares
  // nothing, so code that gathers declared names from patterns must not count pe. The slot before
  // it is a hole.
  Function f = b.function(
      list(b.param(Pat(AssignPat{.span = b.sp(),
                                 .left = bx(b.bind("dp")),
                                 .right = bx(b.id("dflt2")),
                                 .type_ann = b.ann(b.kw())})),
           b.param(
               Pat(ArrayPat{.span = b.sp(),
                            .elems = list(std::optional<Pat>(b.bind("ap_a")), std::optional<Pat>(),
                                          std::optional<Pat>(Pat(bx(b.member(b.id("pe"), "x"))))),
                            .optional = false,
                            .type_ann = b.ann(b.kw())})),
           b.param(Pat(ObjectPat{
               .span = b.sp(),
               .props = list(ObjectPatProp(KeyValuePatProp{.key = PropName(b.ident("ok")),
                                                           .value = bx(b.bind("ov"))}),
                             ObjectPatProp(AssignPatProp{
                                 .span = b.sp(), .key = b.ident("oa"), .value = bx(b.num(5))}),
                             ObjectPatProp(RestPat{.span = b.sp(),
                                                   .dot3_token = b.sp(),
                                                   .arg = bx(b.bind("orest")),
                                                   .type_ann = std::nullopt})),
               .optional = false,
               .type_ann = std::nullopt})),
           b.param(Pat(Invalid{.span = b.sp()}))),
      list(b.ret(b.id("fret"))));
  f.decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("fdec"))});
  f.type_params = b.type_params("FT2");
  f.return_type = b.ann(b.kw());
  out.push_back(
      Stmt(Decl(FnDecl{.ident = b.ident("fnd"), .declare = false, .function = bx(std::move(f))})));

  // The base IBase is held as an expression although it names a type. The property signature is
  // the plain case, neither readonly nor optional and without init, where the one in types() has
  // all three.
  out.push_back(Stmt(Decl(bx(TsInterfaceDecl{
      .span = b.sp(),
      .id = b.ident("Iface"),
      .declare = false,
      .type_params = b.type_params("IT2"),
      .extends = list(
          TsExprWithTypeArgs{.span = b.sp(), .expr = bx(b.id("IBase")), .type_args = std::nullopt}),
      .body = TsInterfaceBody{
          .span = b.sp(),
          .body = list(TsTypeElement(TsPropertySignature{.span = b.sp(),
                                                         .readonly = false,
                                                         .key = bx(b.id("ifk")),
                                                         .computed = false,
                                                         .optional = false,
                                                         .init = std::nullopt,
                                                         .params = {},
                                                         .type_ann = b.ann(b.kw()),
                                                         .type_params = std::nullopt}))}}))));
  // A tuple element wants its type boxed, while types() returns bare ones, so they are boxed here
  // before the alias is built.
  std::vector<TsType> all_types = types(b);
  std::vector<Box<TsType>> boxed;
  for (TsType& t : all_types) boxed.push_back(bx(std::move(t)));
  out.push_back(Stmt(Decl(bx(TsTypeAliasDecl{
      .span = b.sp(),
      .declare = false,
      .id = b.ident("Alias"),
      .type_params = std::nullopt,
      .type_ann = bx(TsType(TsTupleType{.span = b.sp(), .elem_types = [&] {
                                          // The lambda is called on the spot, which makes room for
                                          // a loop inside an initializer. It sees boxed by
                                          // reference and moves the twenty-seven boxes out, so it
                                          // may run just once; a second run would pick up
                                          // moved-from boxes.
                                          std::vector<TsTupleElement> els;
                                          for (Box<TsType>& t : boxed)
                                            els.push_back(TsTupleElement{.span = b.sp(),
                                                                         .label = std::nullopt,
                                                                         .ty = std::move(t)});
                                          return els;
                                        }()}))}))));
  // EA is an identifier with an initializer and EB a string without one, so both forms of the
  // member name occur, and both states of init.
  out.push_back(Stmt(Decl(bx(TsEnumDecl{
      .span = b.sp(),
      .declare = false,
      .is_const = false,
      .id = b.ident("Enum"),
      .members = list(
          TsEnumMember{
              .span = b.sp(), .id = TsEnumMemberId(b.ident("EA")), .init = bx(b.id("einit"))},
          TsEnumMember{
              .span = b.sp(), .id = TsEnumMemberId(b.str("EB")), .init = std::nullopt})}))));
  // In text this is declare namespace NS.Inner { nsb; }. A dotted name is stored as nested levels:
  // the body of NS is a TsNamespaceDecl, and its own body is the block. The inner body is boxed
  // because TsNamespaceBody can contain itself. Only the outer level has declare set.
  out.push_back(Stmt(Decl(bx(TsModuleDecl{
      .span = b.sp(),
      .declare = true,
      .global = false,
      .id = TsModuleName(b.ident("NS")),
      .body = TsNamespaceBody(TsNamespaceDecl{
          .span = b.sp(),
          .declare = false,
          .global = false,
          .id = b.ident("Inner"),
          .body = bx(TsNamespaceBody(TsModuleBlock{
              .span = b.sp(), .body = list(ModuleItem(b.expr_stmt(b.id("nsb"))))}))})}))));
  // The name is a string and there is no body at all, as in declare module "mod"; so code that
  // descends into modules must test body first.
  out.push_back(Stmt(Decl(bx(TsModuleDecl{.span = b.sp(),
                                          .declare = true,
                                          .global = false,
                                          .id = TsModuleName(b.str("mod")),
                                          .body = std::nullopt}))));
  out.push_back(b.var("v", b.id("vinit")));
  return out;
}

}  // namespace

// Hands 79 items to the builder: 10 module declarations at positions 0 to 9, 16 statements at 10
// to 25, 44 expressions at 26 to 69, the JSX statement at 70 and 8 declarations at 71 to 78. An
// entry added to one of the lists shifts the positions of all that follow.
Module full_module(TreeBuilder& b) {
  std::vector<ModuleItem> items = module_decls(b);
  // The loop keeps the returned vector alive until it ends, so s can refer into it and be moved
  // from. The other loops over returned lists rely on the same rule.
  for (Stmt& s : statements(b)) items.push_back(ModuleItem(std::move(s)));
  for (Expr& e : expressions(b)) items.push_back(ModuleItem(b.expr_stmt(std::move(e))));
  items.push_back(ModuleItem(b.expr_stmt(jsx(b))));
  for (Stmt& s : declarations(b)) items.push_back(ModuleItem(std::move(s)));
  Module m = b.module(std::move(items));
  m.package = NodeText("com.example.app");
  return m;
}

// Each round makes the tree so far the left operand of a new node. Depth 0 gives x0 alone; depth 2
// gives (x0 op x) op x, with two binary nodes and three names. Building uses a loop, so the call
// stack does not grow here, but the result is depth levels deep on its left side and a recursive
// walk goes down that far.
Expr left_chain(TreeBuilder& b, size_t depth) {
  Expr e = b.id("x0");
  // The old tree is moved into the new node before e is assigned again. Copying it would repeat
  // the whole chain in every round and make the work grow with the square of depth.
  for (size_t i = 1; i <= depth; ++i) e = b.bin(std::move(e), b.id("x"));
  return e;
}

}  // namespace kuv_visit_test
