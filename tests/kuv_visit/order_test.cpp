// Walk order: field declaration order, the constructor's super call after the
// body, companion members right after the body, accessors last, and
// if-expressions through the if-statement operation. The three interfaces
// must agree on every order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kuv_visit/visit.hpp"
#include "tree_builder.hpp"

namespace kuv_visit_test {
namespace {

using Names = std::vector<std::string>;

// Each logs identifier names, call expressions as "<call>", class member
// lists as "<members:N>" and accessibilities as "<acc>", in walk order.
struct Log : kuv_visit::Visit<Log> {
  // Compared as a whole with a case's expected list, so an extra, missing or misplaced visit fails
  // the test.
  Names names;
  void visit_ident(const Ident& i) { names.push_back(i.sym.str()); }
  // The marker goes in before the default walk descends, so "<call>" precedes whatever the callee
  // and arguments log. A super callee adds no name of its own: the constructor case expects
  // "<call>", "c", "TA", where "c" is already the argument.
  void visit_call_expr(const CallExpr& c) {
    names.push_back("<call>");
    kuv_visit::visit_call_expr(*this, c);
  }
  // A class's own body and its companion list both come through here, which is why a class built
  // with one member and an empty companion list yields "<members:1>" and later "<members:0>". The
  // default walk must still be called, or the members' names would be missing from the log.
  void visit_class_members(const std::vector<ClassMember>& m) {
    names.push_back("<members:" + std::to_string(m.size()) + ">");
    kuv_visit::visit_class_members(*this, m);
  }
  // Reached only for an accessibility that is set; a field holding nullopt logs nothing. In the
  // parameter property case the constructor's own accessibility is empty, so the single "<acc>"
  // there comes from the parameter.
  void visit_accessibility(const Accessibility&) { names.push_back("<acc>"); }
};
// Pushes the same strings as Log, since one expected list per case is compared with all three
// logs. A marker changed in one logger has to change in the other two and in the case table.
struct LogMut : kuv_visit::VisitMut<LogMut> {
  Names names;
  void visit_mut_ident(Ident& i) { names.push_back(i.sym.str()); }
  void visit_mut_call_expr(CallExpr& c) {
    names.push_back("<call>");
    kuv_visit::visit_mut_call_expr(*this, c);
  }
  void visit_mut_class_members(std::vector<ClassMember>& m) {
    names.push_back("<members:" + std::to_string(m.size()) + ">");
    kuv_visit::visit_mut_class_members(*this, m);
  }
  void visit_mut_accessibility(Accessibility&) { names.push_back("<acc>"); }
};
// Each operation hands its node back, because the returned value is what goes into the rebuilt
// tree. Nodes are returned unaltered, so only the order of the calls is being observed.
struct LogFold : kuv_visit::Fold<LogFold> {
  Names names;
  Ident fold_ident(Ident i) {
    names.push_back(i.sym.str());
    return i;
  }
  CallExpr fold_call_expr(CallExpr c) {
    names.push_back("<call>");
    return kuv_visit::fold_call_expr(*this, std::move(c));
  }
  std::vector<ClassMember> fold_class_members(std::vector<ClassMember> m) {
    // The size has to be read before the next statement moves the vector away; taken afterwards,
    // the count in the marker could no longer be relied on.
    names.push_back("<members:" + std::to_string(m.size()) + ">");
    return kuv_visit::fold_class_members(*this, std::move(m));
  }
  Accessibility fold_accessibility(Accessibility a) {
    names.push_back("<acc>");
    return a;
  }
};

// Wraps a function as a declaration statement. The declared name is walked before the function, so
// expected lists of cases built with this start with that name, "f".
Stmt fn_decl(TreeBuilder& b, std::string_view name, Function f) {
  return Stmt(Decl(FnDecl{.ident = b.ident(name), .declare = false, .function = bx(std::move(f))}));
}

// One tree and the log it must produce. The builder is a plain function pointer, so the lambdas in
// the table cannot capture anything and must take all they need from the TreeBuilder passed in.
struct OrderCase {
  const char* what;
  Stmt (*build)(TreeBuilder&);
  Names expected;
};

// Within a case the identifiers are all spelled differently, so a position in the expected list
// points to exactly one field of the tree. Keep that when adding a case: two fields sharing a name
// could be swapped without failing.
const OrderCase kCases[] = {
    {"function: params, decorators, body, type params, return type",
     [](TreeBuilder& b) {
       // The builder call supplies only parameters and body; the remaining fields are assigned
       // afterwards. The order of these assignments has no effect on the log, which depends on the
       // walk alone.
       Function f = b.function(list(b.param(b.bind("p"))), list(b.expr_stmt(b.id("body"))));
       f.decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("dec"))});
       f.type_params = b.type_params("T");
       f.return_type = b.ann(b.type_ref("R"));
       return fn_decl(b, "f", std::move(f));
     },
     {"f", "p", "dec", "body", "T", "R"}},
    {"constructor: super call after the body",
     [](TreeBuilder& b) {
       // Designated initializers must follow declaration order, so super_expr is declared ahead of
       // body. A walk in plain field order would log "<call>", "c", "TA" before "a" and "b"; the
       // expected list has them after "<acc>" instead, behind the body and the accessibility.
       Constructor c{.span = b.sp(),
                     .key = PropName(b.ident("constructor")),
                     .params = list(ParamOrTsParamProp(b.param(b.bind("p")))),
                     .super_expr = CallExpr{.span = b.sp(),
                                            .callee = Callee(Super{.span = b.sp()}),
                                            .args = list(b.arg(b.id("c"))),
                                            .type_args = b.type_args(b.type_ref("TA"))},
                     .body = b.block(list(b.expr_stmt(b.id("a")), b.expr_stmt(b.id("b")))),
                     .accessibility = Accessibility::Public,
                     .is_optional = false};
       return b.class_decl("K", b.class_of(list(ClassMember(std::move(c))), {}, std::nullopt));
     },
     {"K", "<members:1>", "constructor", "p", "a", "b", "<acc>", "<call>", "c", "TA",
      "<members:0>"}},
    {"class: decorators, body, companion, super class, type params, super type args, implements",
     [](TreeBuilder& b) {
       // The lists differ in length, one member against two, so "<members:1>" and "<members:2>"
       // tell body and companion apart. The companion's "m2" and "m3" must come straight after
       // "m1" and before "Sup", the super class.
       Class c =
           b.class_of(list(b.method_member("m1", {})),
                      list(b.method_member("m2", {}), b.method_member("m3", {})), b.id("Sup"));
       c.decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("dec"))});
       c.type_params = b.type_params("T");
       c.super_type_params = b.type_args(b.type_ref("ST"));
       c.implements = list(TsExprWithTypeArgs{
           .span = b.sp(), .expr = bx(b.id("I")), .type_args = b.type_args(b.type_ref("IA"))});
       return b.class_decl("C", std::move(c));
     },
     {"C", "dec", "<members:1>", "m1", "<members:2>", "m2", "m3", "Sup", "T", "ST", "I", "IA"}},
    {"class property: accessors after every other field",
     [](TreeBuilder& b) {
       // The getter has a body statement and the setter has none, so the tail of the log reads
       // "g", "gb", "s": the getter is walked completely, body included, before the setter starts.
       ClassProp p{.span = b.sp(),
                   .key = PropName(b.ident("k")),
                   .value = bx(b.id("v")),
                   .type_ann = b.ann(b.type_ref("T")),
                   .is_static = false,
                   .decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("dec"))}),
                   .accessibility = Accessibility::Private,
                   .is_abstract = false,
                   .is_optional = false,
                   .is_override = false,
                   .readonly = false,
                   .declare = false,
                   .definite = false,
                   .getter = b.method("g", list(b.expr_stmt(b.id("gb")))),
                   .setter = b.method("s", {})};
       return b.class_decl("C", b.class_of(list(ClassMember(std::move(p))), {}, std::nullopt));
     },
     {"C", "<members:1>", "k", "v", "T", "dec", "<acc>", "g", "gb", "s", "<members:0>"}},
    {"for: init, test, update, body",
     [](TreeBuilder& b) {
       return Stmt(ForStmt{.span = b.sp(),
                           .init = VarDeclOrExpr(bx(b.id("init"))),
                           .test = bx(b.id("test")),
                           .update = bx(b.id("update")),
                           .body = bx(b.expr_stmt(b.id("body")))});
     },
     {"init", "test", "update", "body"}},
    {"try: block, catch parameter and body, finalizer",
     [](TreeBuilder& b) {
       // The handler is walked as a unit between the two blocks, and inside it the parameter "e"
       // precedes the body's "h".
       return Stmt(bx(TryStmt{.span = b.sp(),
                              .block = b.block(list(b.expr_stmt(b.id("blk")))),
                              .handler = CatchClause{.span = b.sp(),
                                                     .param = b.bind("e"),
                                                     .body = b.block(list(b.expr_stmt(b.id("h"))))},
                              .finalizer = b.block(list(b.expr_stmt(b.id("fin"))))}));
     },
     {"blk", "e", "h", "fin"}},
    {"holes in array literals and patterns are skipped, the rest kept in order",
     [](TreeBuilder& b) {
       // The initializer is built before the pattern but logged after it, because the declarator's
       // name is walked before its init: "c", "d", "T" come first, then "a", "b".
       Expr arr(ArrayLit{.span = b.sp(),
                         .elems = list(std::optional<ExprOrSpread>(b.arg(b.id("a"))),
                                       std::optional<ExprOrSpread>(),
                                       std::optional<ExprOrSpread>(b.spread_arg(b.id("b"))))});
       // Holes sit at the front and between two bindings, so both a leading and an inner empty
       // element are covered. The annotation "T" follows the elements.
       Pat pat(ArrayPat{.span = b.sp(),
                        .elems = list(std::optional<Pat>(), std::optional<Pat>(b.bind("c")),
                                      std::optional<Pat>(), std::optional<Pat>(b.bind("d"))),
                        .optional = false,
                        .type_ann = b.ann(b.type_ref("T"))});
       return Stmt(Decl(bx(VarDecl{.span = b.sp(),
                                   .kind = VarDeclKind::Let,
                                   .declare = false,
                                   .decls = list(VarDeclarator{.span = b.sp(),
                                                               .name = std::move(pat),
                                                               .init = bx(std::move(arr)),
                                                               .definite = false})})));
     },
     {"c", "d", "T", "a", "b"}},
    {"object pattern properties, then its annotation",
     [](TreeBuilder& b) {
       // Uses the three property forms in one pattern. A key-value pair logs key then value ("k",
       // "v"), a defaulted one its key then the default ("a", "dflt"), and the rest element its
       // binding then its own annotation ("r", "RT"). The annotation of the whole pattern, "T",
       // closes the list.
       Pat pat(ObjectPat{
           .span = b.sp(),
           .props = list(ObjectPatProp(KeyValuePatProp{.key = PropName(b.ident("k")),
                                                       .value = bx(b.bind("v"))}),
                         ObjectPatProp(AssignPatProp{
                             .span = b.sp(), .key = b.ident("a"), .value = bx(b.id("dflt"))}),
                         ObjectPatProp(RestPat{.span = b.sp(),
                                               .dot3_token = b.sp(),
                                               .arg = bx(b.bind("r")),
                                               .type_ann = b.ann(b.type_ref("RT"))})),
           .optional = false,
           .type_ann = b.ann(b.type_ref("T"))});
       return fn_decl(b, "f", b.function(list(b.param(std::move(pat))), {}));
     },
     {"f", "k", "v", "a", "dflt", "r", "RT", "T"}},
    {"arrow: params, body, type params, return type",
     [](TreeBuilder& b) {
       // The parameter carries its own annotation, which belongs to the pattern: "PT" is logged
       // right after "p", whereas the arrow's return type "R" waits until after the body and type
       // parameters.
       return b.expr_stmt(Expr(ArrowExpr{.span = b.sp(),
                                         .params = list(b.bind("p", b.type_ref("PT"))),
                                         .body = BlockStmtOrExpr(bx(b.id("body"))),
                                         .is_async = false,
                                         .is_generator = false,
                                         .type_params = b.type_params("T"),
                                         .return_type = b.ann(b.type_ref("R"))}));
     },
     {"p", "PT", "body", "T", "R"}},
    {"call: callee, arguments, type arguments; member: object then property",
     [](TreeBuilder& b) {
       // The callee is a member expression, so its object and property are both logged before the
       // first argument. A spread argument logs just the name inside it and keeps its place among
       // the arguments.
       return b.expr_stmt(Expr(CallExpr{.span = b.sp(),
                                        .callee = Callee(bx(b.member(b.id("obj"), "prop"))),
                                        .args = list(b.arg(b.id("a1")), b.spread_arg(b.id("a2"))),
                                        .type_args = b.type_args(b.type_ref("TA"))}));
     },
     {"<call>", "obj", "prop", "a1", "a2", "TA"}},
    {"tagged template: tag, type arguments, template expressions",
     [](TreeBuilder& b) {
       // The two text pieces around the expression hold no identifiers and leave no trace in the
       // log, so "e" is all the template contributes, after the type arguments.
       return b.expr_stmt(
           Expr(TaggedTpl{.span = b.sp(),
                          .tag = bx(b.id("tag")),
                          .type_params = b.type_args(b.type_ref("TA")),
                          .tpl = Tpl{.span = b.sp(),
                                     .exprs = list(bx(b.id("e"))),
                                     .quasis = list(TplElement{.span = b.sp(),
                                                               .tail = false,
                                                               .cooked = NodeText("a"),
                                                               .raw = NodeText("a")},
                                                    TplElement{.span = b.sp(),
                                                               .tail = true,
                                                               .cooked = NodeText("b"),
                                                               .raw = NodeText("b")})}}));
     },
     {"tag", "TA", "e"}},
    {"JSX opening element: name before attributes",
     [](TreeBuilder& b) {
       // The opening element is finished, type arguments included, before the child is walked, and
       // the closing name comes last. Naming the closing element "Close" rather than "Tag" makes
       // the two element names distinguishable.
       return b.expr_stmt(Expr(bx(JSXElement{
           .span = b.sp(),
           .opening =
               JSXOpeningElement{.name = JSXElementName(b.ident("Tag")),
                                 .span = b.sp(),
                                 .attrs = list(JSXAttrOrSpread(JSXAttr{
                                     .span = b.sp(),
                                     .name = JSXAttrName(b.ident("attr")),
                                     .value = JSXAttrValue(JSXExprContainer{
                                         .span = b.sp(), .expr = JSXExpr(bx(b.id("val")))})})),
                                 .self_closing = false,
                                 .type_args = b.type_args(b.type_ref("TA"))},
           .children = list(JSXElementChild(
               JSXExprContainer{.span = b.sp(), .expr = JSXExpr(bx(b.id("child")))})),
           .closing =
               JSXClosingElement{.span = b.sp(), .name = JSXElementName(b.ident("Close"))}})));
     },
     {"Tag", "attr", "val", "TA", "child", "Close"}},
    {"index signature: parameters, then annotation",
     [](TreeBuilder& b) {
       return b.class_decl(
           "C", b.class_of(list(ClassMember(TsIndexSignature{
                               .params = list(TsFnParam(
                                   BindingIdent{.id = b.ident("key"), .type_ann = std::nullopt})),
                               .type_ann = b.ann(b.type_ref("V")),
                               .readonly = false,
                               .is_static = false,
                               .span = b.sp()})),
                           {}, std::nullopt));
     },
     {"C", "<members:1>", "key", "V", "<members:0>"}},
    {"if-expression: test, consequent, alternate",
     [](TreeBuilder& b) {
       // The if node is placed directly in an Expr, not in a Stmt, so the walk has to reach its
       // three parts through the expression variant.
       return b.expr_stmt(
           Expr(b.if_stmt(b.id("t"), b.expr_stmt(b.id("c")), b.expr_stmt(b.id("a")))));
     },
     {"t", "c", "a"}},
    {"parameter property: decorators, accessibility, then the parameter",
     [](TreeBuilder& b) {
       // With super_expr, body and accessibility all empty, nothing but the key and the parameter
       // can log here, so "dec", "<acc>", "x" show the order inside the parameter property alone.
       Constructor c{.span = b.sp(),
                     .key = PropName(b.ident("constructor")),
                     .params = list(ParamOrTsParamProp(TsParamProp{
                         .span = b.sp(),
                         .decorators = list(Decorator{.span = b.sp(), .expr = bx(b.id("dec"))}),
                         .accessibility = Accessibility::Public,
                         .is_override = false,
                         .readonly = true,
                         .param = TsParamPropParam(
                             BindingIdent{.id = b.ident("x"), .type_ann = std::nullopt})})),
                     .super_expr = std::nullopt,
                     .body = std::nullopt,
                     .accessibility = std::nullopt,
                     .is_optional = false};
       return b.class_decl("C", b.class_of(list(ClassMember(std::move(c))), {}, std::nullopt));
     },
     {"C", "<members:1>", "constructor", "dec", "<acc>", "x", "<members:0>"}},
};

TEST(WalkOrder, FollowsFieldOrderWithTheDialectDepartures) {
  // One module serves all three walks of a case. That works because the read-only walk cannot
  // alter it and LogMut only records, leaving the tree intact for the next walk.
  for (const OrderCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TreeBuilder b;
    Module m = b.module_of_stmts(list(c.build(b)));

    Log read;
    kuv_visit::visit_with(m, read);
    EXPECT_EQ(read.names, c.expected);

    LogMut mut;
    kuv_visit::visit_mut_with(m, mut);
    EXPECT_EQ(mut.names, c.expected);

    LogFold fold;
    // The fold has to run last, as it takes the module by move and m must not be walked again
    // afterwards.
    Module folded = kuv_visit::fold_with(std::move(m), fold);
    EXPECT_EQ(fold.names, c.expected);
  }
}

// One override of the if-statement operation serves statements and
// if-expressions alike, in all three interfaces.
struct IfCount : kuv_visit::Visit<IfCount> {
  Names tests;
  void visit_if_stmt(const IfStmt& s) {
    // The test must be a plain identifier; std::get throws std::bad_variant_access for another
    // kind of expression. Recording before the default walk puts an outer if ahead of the ifs
    // nested in it.
    tests.push_back(std::get<Ident>(s.test->base()).sym.str());
    kuv_visit::visit_if_stmt(*this, s);
  }
};
struct IfCountMut : kuv_visit::VisitMut<IfCountMut> {
  Names tests;
  void visit_mut_if_stmt(IfStmt& s) {
    tests.push_back(std::get<Ident>(s.test->base()).sym.str());
    kuv_visit::visit_mut_if_stmt(*this, s);
  }
};
// Swaps the branches, to show the folded if-expression stays an expression.
struct IfSwapFold : kuv_visit::Fold<IfSwapFold> {
  Names tests;
  IfStmt fold_if_stmt(IfStmt s) {
    // Read the name first: the next statement moves the node into the default fold.
    tests.push_back(std::get<Ident>(s.test->base()).sym.str());
    // The children are folded before the swap, so nested ifs have already had their own branches
    // exchanged when this one is handled.
    s = kuv_visit::fold_if_stmt(*this, std::move(s));
    // The alternate is an optional box, so one dereference gives the box and the second the
    // statement; the statements trade places and the boxes stay put. The check is needed because
    // the outer if in the test below has no alternate, and dereferencing an empty optional is
    // undefined.
    if (s.alt) std::swap(*s.cons, **s.alt);
    return s;
  }
};

TEST(WalkOrder, IfExpressionsGoThroughTheIfStatementOperation) {
  TreeBuilder b;
  // An if-statement whose consequent is an expression statement holding an if-expression, so a
  // single walk meets both forms. The result {"stmt", "nested"} requires the override to fire for
  // each of them, outer first.
  Module m = b.module_of_stmts(list(Stmt(b.if_stmt(
      b.id("stmt"),
      b.expr_stmt(Expr(b.if_stmt(b.id("nested"), b.expr_stmt(b.id("x")), b.expr_stmt(b.id("y"))))),
      std::nullopt))));
  const Names expected{"stmt", "nested"};
  IfCount read;
  kuv_visit::visit_with(m, read);
  EXPECT_EQ(read.tests, expected);
  IfCountMut mut;
  kuv_visit::visit_mut_with(m, mut);
  EXPECT_EQ(mut.tests, expected);

  IfSwapFold fold;
  Module folded = kuv_visit::fold_with(std::move(m), fold);
  EXPECT_EQ(fold.tests, expected);
  // The outer if has no alternate and was therefore not swapped, so the nested one is still found
  // under its consequent.
  const IfStmt& outer = std::get<IfStmt>(std::get<Stmt>(folded.body[0].base()).base());
  const ExprStmt& cons = std::get<ExprStmt>(outer.cons->base());
  const IfStmt& inner = std::get<IfStmt>(cons.expr->base());  // still the if-expression variant
  // Built with "x" as consequent and "y" as alternate; after one swap the consequent holds "y" and
  // the alternate "x". A second visit to the same node would swap them back and fail here.
  EXPECT_EQ(std::get<Ident>(std::get<ExprStmt>(inner.cons->base()).expr->base()).sym.view(), "y");
  EXPECT_EQ(std::get<Ident>(std::get<ExprStmt>((*inner.alt)->base()).expr->base()).sym.view(), "x");
}

// Records the body statements already visited when the super call is reached.
struct SuperCallSeen : kuv_visit::VisitMut<SuperCallSeen> {
  Names stmts_seen_before_call;
  Names seen;
  void visit_mut_expr_stmt(ExprStmt& s) {
    // Expects each expression statement to hold a bare identifier, so trees given to this pass
    // must not use other expressions as statements; std::get would throw. The super call is not
    // affected, since it sits in the constructor's super_expr field and not in a statement.
    seen.push_back(std::get<Ident>(s.expr->base()).sym.str());
    kuv_visit::visit_mut_expr_stmt(*this, s);
  }
  void visit_mut_call_expr(CallExpr& c) {
    // Copies the list as it stands at this moment, so statements visited later do not show up in
    // it. Another call expression would overwrite the copy, hence the test tree contains just one.
    stmts_seen_before_call = seen;
    kuv_visit::visit_mut_call_expr(*this, c);
  }
};

TEST(WalkOrder, SuperCallIsVisitedAfterEveryStatementOfTheBody) {
  TreeBuilder b;
  // Because super_expr is declared before body, a walk in field order would reach the call while
  // nothing had been seen and record an empty list. Three statements also rule out a call visited
  // partway through the body.
  Constructor c{.span = b.sp(),
                .key = PropName(b.ident("constructor")),
                .params = {},
                .super_expr = CallExpr{.span = b.sp(),
                                       .callee = Callee(Super{.span = b.sp()}),
                                       .args = {},
                                       .type_args = std::nullopt},
                .body = b.block(list(b.expr_stmt(b.id("s1")), b.expr_stmt(b.id("s2")),
                                     b.expr_stmt(b.id("s3")))),
                .accessibility = std::nullopt,
                .is_optional = false};
  Module m = b.module_of_stmts(
      list(b.class_decl("C", b.class_of(list(ClassMember(std::move(c))), {}, std::nullopt))));
  SuperCallSeen v;
  kuv_visit::visit_mut_with(m, v);
  // An empty list would also result if the call were never reached, so this one comparison covers
  // both that the call is visited and when.
  EXPECT_EQ(v.stmts_seen_before_call, (Names{"s1", "s2", "s3"}));
}

}  // namespace
}  // namespace kuv_visit_test
