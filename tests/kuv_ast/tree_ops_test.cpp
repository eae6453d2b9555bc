// Operations that travel with the node types: variant order, placeholders,
// deep copy, exact and span-insensitive equality, spans and conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "hash_agreement.hpp"
#include "tree_test_util.hpp"

namespace kuv_ast {
namespace {

using namespace kuv_ast::test;

// Each number is the position of an alternative in its union's variant list. Adding, removing or
// moving an alternative shifts the index of those behind it, so a change to the list shows up here
// even when the rest still compiles.
TEST(VariantOrder, TagsAreTablePositions) {
  EXPECT_EQ(Expr(ThisExpr{}).index(), 0u);
  EXPECT_EQ(Expr(id("x", 0, 1)).index(), 14u);
  EXPECT_EQ(Expr(Invalid{}).index(), 37u);
  EXPECT_EQ(Expr(IfStmt{}).index(), 38u);
  // The Kind enum has to number its members as the variant does: index 38 and KuvIfExpr are two
  // views of the same slot, which holds an IfStmt used as an expression.
  EXPECT_EQ(static_cast<size_t>(Expr::Kind::KuvIfExpr), 38u);
  EXPECT_EQ(Stmt(ExprStmt{}).index(), 18u);
  EXPECT_EQ(Stmt(Box<TryStmt>()).index(), 11u);
  EXPECT_EQ(Decl(Box<TsModuleDecl>()).index(), 6u);
  EXPECT_EQ(ModuleDecl(TsNamespaceExportDecl{}).index(), 8u);
  EXPECT_EQ(Pat(Box<Expr>()).index(), 6u);
  EXPECT_EQ(ClassMember(StaticBlock{}).index(), 7u);
  EXPECT_EQ(TsType(TsImportType{}).index(), 19u);
  EXPECT_EQ(TsTypeElement(TsIndexSignature{}).index(), 6u);
  EXPECT_EQ(Lit(JSXText{}).index(), 6u);
}

TEST(Placeholders, DefaultsAreCheapAndEmpty) {
  EXPECT_EQ(Expr::dummy().kind(), Expr::Kind::Invalid);
  EXPECT_TRUE(Expr::dummy().span().is_dummy());
  EXPECT_EQ(Stmt::dummy().kind(), Stmt::Kind::Empty);
  EXPECT_EQ(Pat::dummy().kind(), Pat::Kind::Invalid);
  // Unions whose first variant nests itself default to the plain identifier.
  EXPECT_EQ(TsEntityName().kind(), TsEntityName::Kind::Ident);
  EXPECT_EQ(JSXObject().kind(), JSXObject::Kind::Ident);
  Ident empty;
  EXPECT_TRUE(empty.sym.empty());
  EXPECT_FALSE(empty.optional);
  Function f;
  EXPECT_TRUE(f.params.empty());
  EXPECT_FALSE(f.body.has_value());
}

// Builds `f(1, ...rest) + y` with each span moved by `shift`. Two calls with different shifts give
// trees of the same structure that differ in spans alone: the call covers 0 to 10 with shift 0 and
// 100 to 110 with shift 100.
Expr sample_call(uint32_t shift) {
  CallExpr call{.span = sp(0 + shift, 10 + shift),
                .callee = Callee(ident_expr("f", 0 + shift, 1 + shift)),
                .args = {},
                .type_args = std::nullopt};
  call.args.push_back(
      ExprOrSpread{.spread = std::nullopt, .expr = bx(num(1, 2 + shift, 3 + shift))});
  // The presence of `spread` marks the argument as spread, and its value is the span of the three
  // dots, 5 to 8 when shift is 0.
  call.args.push_back(ExprOrSpread{.spread = sp(5 + shift, 8 + shift),
                                   .expr = ident_expr("rest", 8 + shift, 9 + shift)});
  return Expr(BinExpr{.span = sp(shift, 20 + shift),
                      .op = BinaryOp::Add,
                      .left = bx(std::move(call)),
                      .right = ident_expr("y", 15 + shift, 16 + shift)});
}

TEST(DeepCopy, CopyOwnsItsChildren) {
  Expr original = sample_call(0);
  Expr copy = original;
  EXPECT_TRUE(copy == original);
  auto& bin = std::get<BinExpr>(copy.base());
  // Writes through a child box of the copy. If the copy shared its children, the original's `y`
  // would turn into `z` too, and both checks below would fail.
  std::get<Ident>(bin.right->base()).sym = InternedStr("z");
  EXPECT_FALSE(copy == original);
  EXPECT_EQ(std::get<Ident>(std::get<BinExpr>(original.base()).right->base()).sym.view(), "y");

  Box<Expr> boxed(sample_call(0));
  Box<Expr> boxed_copy = boxed;
  EXPECT_NE(boxed.get(), boxed_copy.get());
  EXPECT_TRUE(*boxed == *boxed_copy);

  Stmt target = Stmt::dummy();
  target = Stmt(ExprStmt{.span = sp(0, 1), .expr = bx(sample_call(0))});
  Stmt assigned;
  // Copy assignment over a default statement. Comparing with `target` afterwards also shows that
  // the source kept its tree.
  assigned = target;
  EXPECT_TRUE(assigned == target);
}

TEST(Equality, ExactComparesSpansIgnoreSpanDoesNot) {
  const Expr a = sample_call(0);
  const Expr b = sample_call(100);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(a.eq_ignore_span(b));
  EXPECT_TRUE(eq_ignore_span(a, b));
}

// Each case makes one edit to a fresh tree, which must then differ from an untouched one even with
// spans ignored.
TEST(Equality, StructureStillCounts) {
  struct Case {
    const char* what;
    std::function<void(Expr&)> change;
  };
  const Case cases[] = {
      {"operator", [](Expr& e) { std::get<BinExpr>(e.base()).op = BinaryOp::Sub; }},
      {"spread mark",
       [](Expr& e) {
         auto& call = std::get<CallExpr>(std::get<BinExpr>(e.base()).left->base());
         // Ignoring spans drops the positions but not whether the optional is set. The first
         // argument has no spread, so even a 0 to 0 span here makes `1` into `...1`, a different
         // tree.
         call.args[0].spread = sp(0, 0);
       }},
      {"argument count",
       [](Expr& e) {
         std::get<CallExpr>(std::get<BinExpr>(e.base()).left->base()).args.pop_back();
       }},
      {"variant", [](Expr& e) { std::get<BinExpr>(e.base()).right = bx(Expr(ThisExpr{})); }},
      {"number",
       [](Expr& e) {
         auto& call = std::get<CallExpr>(std::get<BinExpr>(e.base()).left->base());
         std::get<Number>(std::get<Lit>(call.args[0].expr->base()).base()).value = -0.0;
       }},
      {"optional mark",
       [](Expr& e) { std::get<Ident>(std::get<BinExpr>(e.base()).right->base()).optional = true; }},
  };
  for (const Case& c : cases) {
    Expr changed = sample_call(0);
    c.change(changed);
    // The cases share this one assertion, so the label is what tells which edit went unnoticed.
    EXPECT_FALSE(eq_ignore_span(sample_call(0), changed)) << c.what;
  }
}

// Number literals don't compare as plain doubles do. With `==` on doubles NaN differs from itself,
// so a tree holding one would not equal its own copy, and 0.0 equals -0.0, which would merge two
// different values.
TEST(Equality, NanLiteralsAreEqual) {
  EXPECT_TRUE(num(std::nan(""), 0, 1) == num(std::nan(""), 0, 1));
  EXPECT_FALSE(num(0.0, 0, 1) == num(-0.0, 0, 1));
}

TEST(Equality, HygieneContextsDifferUnlessSwitchedOff) {
  const Expr a(id("x", 0, 1, 1));
  const Expr b(id("x", 5, 6, 2));
  EXPECT_FALSE(EQ_IGNORE_SPAN_IGNORE_CTXT());
  EXPECT_FALSE(eq_ignore_span(a, b));
  {
    // The switch holds for the lifetime of the scope object, and the destructor puts back the
    // value found on entry. Through this test it reads false, true, false in the inner block, true
    // again, then false.
    EqIgnoreCtxtScope scope;
    EXPECT_TRUE(EQ_IGNORE_SPAN_IGNORE_CTXT());
    EXPECT_TRUE(eq_ignore_span(a, b));
    EXPECT_FALSE(a == b) << "exact equality still sees the spans";
    // Same span and context as `a`, so the name alone makes the difference: the switch drops
    // contexts, not symbols.
    EXPECT_FALSE(eq_ignore_span(a, Expr(id("y", 0, 1, 1))));
    // The switch is per thread.
    bool other_thread_sees = true;
    // Starting from true means that a false result must have been written by the thread. The join
    // comes before the read, so the two threads never touch the flag at once.
    std::thread([&] { other_thread_sees = EQ_IGNORE_SPAN_IGNORE_CTXT(); }).join();
    EXPECT_FALSE(other_thread_sees);
    {
      EqIgnoreCtxtScope off(false);
      EXPECT_FALSE(eq_ignore_span(a, b));
    }
    // The inner scope must restore the outer scope's true rather than reset to the default.
    EXPECT_TRUE(EQ_IGNORE_SPAN_IGNORE_CTXT());
  }
  EXPECT_FALSE(EQ_IGNORE_SPAN_IGNORE_CTXT());
  try {
    EqIgnoreCtxtScope scope;
    // Unwinding has to run the destructor as a normal exit does. Otherwise the switch would stay
    // on for later tests on this thread, and they would ignore contexts.
    throw 1;
  } catch (int) {
  }
  EXPECT_FALSE(EQ_IGNORE_SPAN_IGNORE_CTXT());
}

// A `raw` of nullopt leaves the raw text absent, while "" stores a text that is present and empty.
Str str(const char* value, std::optional<const char*> raw, SourceSpan span) {
  return Str{.span = span,
             .value = InternedStr(value),
             .raw = raw ? std::optional<NodeText>(NodeText(*raw)) : std::nullopt};
}

// String literals key maps (import sources): equal literals hash alike, and
// a literal that differs in one member only, the span's context included,
// hashes apart. The hash follows operator==, not span-insensitive equality.
TEST(Equality, StrHashAgreesWithEquality) {
  std::vector<Str> strs;
  strs.push_back(str("ab", "'ab'", sp(1, 5, 2)));
  // The bounds are given in reverse and still count as equal to 1 to 5, since a span puts its
  // bounds in order.
  strs.push_back(str("ab", "'ab'", sp(5, 1, 2)));  // equal: its own copies of the texts
  strs.push_back(strs[0]);                         // equal: a copy
  strs.push_back(str("ac", "'ab'", sp(1, 5, 2)));
  strs.push_back(str("ab", "\"ab\"", sp(1, 5, 2)));
  strs.push_back(str("ab", std::nullopt, sp(1, 5, 2)));
  strs.push_back(str("ab", "", sp(1, 5, 2)));  // an empty raw text is not an absent one
  strs.push_back(str("ab", "'ab'", sp(0, 5, 2)));
  strs.push_back(str("ab", "'ab'", sp(1, 6, 2)));
  strs.push_back(str("ab", "'ab'", sp(1, 5, 0)));
  strs.push_back(str("", std::nullopt, sp(0, 0)));
  // Eleven literals go in and two of them repeat the first, which leaves nine distinct ones.
  EXPECT_EQ(kuv_test::expect_hash_agrees_with_equality(strs), strs.size() - 2);
  // These two differ only in where they start, 1 against 0. They are equal with spans ignored yet
  // hash apart, so this hash can't serve a map keyed by span-insensitive equality.
  EXPECT_TRUE(eq_ignore_span(strs[0], strs[7]));
}

TEST(Spans, ExpressionsWithoutSpanFieldsComputeTheirs) {
  Function fn;
  fn.span = sp(3, 9);
  // FnExpr has no span of its own and reports that of its function; ClassExpr does the same with
  // its class.
  EXPECT_EQ(Expr(FnExpr{.ident = std::nullopt, .function = Box<Function>(std::move(fn))}).span(),
            sp(3, 9));
  Class cls;
  cls.span = sp(4, 12);
  EXPECT_EQ(Expr(ClassExpr{.ident = std::nullopt, .class_ = Box<Class>(std::move(cls))}).span(),
            sp(4, 12));
  EXPECT_EQ(Expr(Box<JSXElement>(JSXElement{
                     .span = sp(1, 7), .opening = {}, .children = {}, .closing = std::nullopt}))
                .span(),
            sp(1, 7));
  EXPECT_EQ(Expr(IfStmt{.span = sp(2, 30),
                        .test = ident_expr("c", 6, 7),
                        .cons = Box<Stmt>(),
                        .alt = std::nullopt})
                .span(),
            sp(2, 30));
  EXPECT_EQ(num(1, 5, 6).span(), sp(5, 6));
  // <a.b.c>: from the start of `a` to the end of `c`, in `a`'s context
  JSXMemberExpr ab{.obj = JSXObject(id("a", 10, 11, 3)), .prop = id("b", 12, 13)};
  JSXMemberExpr abc{.obj = JSXObject(Box<JSXMemberExpr>(std::move(ab))), .prop = id("c", 14, 15)};
  EXPECT_EQ(Expr(std::move(abc)).span(), sp(10, 15, 3));
  // Runs from the start of `ns` at 20 to the end of `n` at 24 and takes context 4 from the first
  // part, not the 0 of the second.
  EXPECT_EQ(Expr(JSXNamespacedName{.ns = id("ns", 20, 22, 4), .name = id("n", 23, 24)}).span(),
            sp(20, 24, 4));
}

TEST(Spans, QualifiedNameCoversItsParts) {
  TsQualifiedName ab{.left = TsEntityName(id("a", 10, 11, 5)), .right = id("b", 12, 13)};
  TsQualifiedName abc{.left = TsEntityName(Box<TsQualifiedName>(std::move(ab))),
                      .right = id("c", 14, 15)};
  // The left side is itself a qualified name, so its span is computed first: `a.b` gives 10 to 13
  // in context 5, and `c` then extends the end to 15.
  EXPECT_EQ(abc.span(), sp(10, 15, 5));
  EXPECT_EQ(span_of(abc), sp(10, 15, 5));
}

// Entries with no span of their own join their first and last parts and keep the first part's
// context. The spread runs from its dots at 2 to the end of `a` at 6, in context 6.
TEST(Spans, ObjectLiteralEntries) {
  EXPECT_EQ(
      PropOrSpread(SpreadElement{.dot3_token = sp(2, 5, 6), .expr = ident_expr("a", 5, 6)}).span(),
      sp(2, 6, 6));
  EXPECT_EQ(PropOrSpread(Box<Prop>(Prop(id("s", 8, 9)))).span(), sp(8, 9));
  EXPECT_EQ(PropOrSpread(Box<Prop>(Prop(KeyValueProp{.key = PropName(id("k", 10, 11, 2)),
                                                     .value = ident_expr("v", 13, 14)})))
                .span(),
            sp(10, 14, 2));
  EXPECT_EQ(
      PropOrSpread(Box<Prop>(Prop(AssignProp{.key = id("k", 10, 11), .value = bx(num(1, 14, 15))})))
          .span(),
      sp(10, 15));
  Function m;
  m.span = sp(20, 30);
  // A method reports its function's span, 20 to 30, and not just the key's.
  EXPECT_EQ(PropOrSpread(Box<Prop>(Prop(MethodProp{.key = PropName(id("m", 20, 21)),
                                                   .function = Box<Function>(std::move(m))})))
                .span(),
            sp(20, 30));
  // A getter stores its own span, which starts at 31, ahead of the key at 35.
  EXPECT_EQ(PropOrSpread(Box<Prop>(Prop(GetterProp{.span = sp(31, 40),
                                                   .key = PropName(id("g", 35, 36)),
                                                   .type_ann = std::nullopt,
                                                   .body = std::nullopt})))
                .span(),
            sp(31, 40));
}

TEST(Spans, ModuleItemsAndPatterns) {
  Class cls;
  cls.span = sp(0, 40);
  // The request passes through each wrapper, from item to statement to declaration, down to the
  // class. The name at 6 to 7 plays no part.
  EXPECT_EQ(ModuleItem(Stmt(Decl(ClassDecl{.ident = id("A", 6, 7),
                                           .declare = false,
                                           .class_ = Box<Class>(std::move(cls))})))
                .span(),
            sp(0, 40));
  EXPECT_EQ(
      ModuleItem(
          Stmt(Box<TryStmt>(TryStmt{
              .span = sp(1, 9), .block = {}, .handler = std::nullopt, .finalizer = std::nullopt})))
          .span(),
      sp(1, 9));
  EXPECT_EQ(
      ModuleItem(ModuleDecl(ExportDefaultExpr{.span = sp(3, 4), .expr = ident_expr("x", 3, 4)}))
          .span(),
      sp(3, 4));
  EXPECT_EQ(Pat(BindingIdent::from(id("p", 7, 8))).span(), sp(7, 8));
  EXPECT_EQ(Pat(ident_expr("e", 9, 10)).span(), sp(9, 10));
}

// A member base keeps its node as it is, while an optional call is rebuilt as a CallExpr, with its
// callee expression wrapped in a Callee and its span and arguments carried over.
TEST(Conversions, OptionalChainBaseBecomesAPlainExpression) {
  Expr member = Expr::from(OptChainBase(MemberExpr{
      .span = sp(0, 3), .obj = ident_expr("a", 0, 1), .prop = MemberProp(id("b", 2, 3))}));
  ASSERT_EQ(member.kind(), Expr::Kind::Member);
  EXPECT_EQ(member.span(), sp(0, 3));

  OptCall opt{
      .span = sp(0, 6), .callee = ident_expr("f", 0, 1), .args = {}, .type_args = std::nullopt};
  opt.args.push_back(ExprOrSpread{.spread = std::nullopt, .expr = ident_expr("x", 4, 5)});
  Expr call = Expr::from(OptChainBase(std::move(opt)));
  ASSERT_EQ(call.kind(), Expr::Kind::Call);
  const CallExpr& c = std::get<CallExpr>(call.base());
  EXPECT_EQ(c.span, sp(0, 6));
  // Stops the test on a wrong kind, before the std::get below would throw.
  ASSERT_EQ(c.callee.kind(), Callee::Kind::Expr);
  EXPECT_TRUE(eq_ignore_span(*std::get<Box<Expr>>(c.callee.base()), Expr(id("f", 0, 0))));
  ASSERT_EQ(c.args.size(), 1u);
}

TEST(Conversions, WrapIntoTheirVariants) {
  EXPECT_EQ(Decl(VarDecl{.span = sp(0, 1), .kind = VarDeclKind::Let, .declare = false, .decls = {}})
                .kind(),
            Decl::Kind::Var);
  EXPECT_EQ(Decl(Box<TsEnumDecl>()).kind(), Decl::Kind::TsEnum);
  EXPECT_EQ(Stmt(Decl(Box<VarDecl>())).kind(), Stmt::Kind::Decl);
  EXPECT_EQ(ModuleItem(Stmt(BlockStmt{})).kind(), ModuleItem::Kind::Stmt);
  EXPECT_EQ(VarDeclOrExpr(Box<Expr>()).kind(), VarDeclOrExpr::Kind::Expr);
  EXPECT_EQ(PropName(id("k", 0, 1)).kind(), PropName::Kind::Ident);
  // A bare identifier as a property is the shorthand form, as in `{ k }`.
  EXPECT_EQ(Prop(id("k", 0, 1)).kind(), Prop::Kind::Shorthand);
  EXPECT_EQ(TsTypeQueryExpr(TsImportType{}).kind(), TsTypeQueryExpr::Kind::Import);

  const Ident x = id("x", 3, 4, 9);
  const BindingIdent b = BindingIdent::from(x);
  EXPECT_FALSE(b.type_ann.has_value());
  EXPECT_EQ(b->sym.view(), "x");
  // The key pairs the symbol with the context, 9 here, and drops the position.
  EXPECT_EQ(b.to_id(), IdentKey(InternedStr("x"), HygieneContext(9)));
  EXPECT_EQ(Ident::new_(InternedStr("n"), sp(1, 2, 3)).span.ctxt, HygieneContext(3));
  EXPECT_EQ(x.as_ref(), "x");
}

// Which variants a union boxes is a layout choice; reading a variant by type
// or by kind must not depend on it, and must not confuse it with another.
TEST(Conversions, VariantsReadTheSameInPlaceOrBoxed) {
  Expr arrow(ArrowExpr{.span = sp(0, 8), .is_async = true});
  Expr member(MemberExpr{
      .span = sp(0, 3), .obj = ident_expr("a", 0, 1), .prop = MemberProp(id("b", 2, 3))});
  ASSERT_NE(get_node_if<ArrowExpr>(&arrow), nullptr);
  EXPECT_TRUE(get_node<ArrowExpr>(arrow).is_async);
  // Lookup by kind and by type must give the same address, not merely equal nodes.
  EXPECT_EQ(get_node_if<static_cast<size_t>(Expr::Kind::Arrow)>(&arrow),
            get_node_if<ArrowExpr>(&arrow));
  EXPECT_EQ(get_node_if<MemberExpr>(&arrow), nullptr);
  EXPECT_EQ(get_node_if<ArrowExpr>(&member), nullptr);
  EXPECT_EQ(get_node<MemberExpr>(member).span, sp(0, 3));
  EXPECT_EQ(get_node_if<static_cast<size_t>(Expr::Kind::Member)>(&member)->span, sp(0, 3));
  // On a mismatch the pointer form returns null and the reference form throws. std::as_const
  // selects the const overload.
  EXPECT_THROW((void)get_node<TaggedTpl>(std::as_const(member)), std::bad_variant_access);

  // Through a boxed variant the node is shared with the union, not copied.
  get_node<ArrowExpr>(arrow).span = sp(1, 8);
  EXPECT_EQ(arrow.span(), sp(1, 8));
  const Expr copy = arrow;
  EXPECT_NE(get_node_if<ArrowExpr>(&copy), get_node_if<ArrowExpr>(&arrow));
  EXPECT_TRUE(copy == arrow);
}

// Moving a box hands over the heap node, so `raw` stays its address from `a` through `b` to `c`.
// Assigning a bare expression then replaces the content, and `take` moves the node out.
TEST(Box, MovesAreShallowAndAssignmentsReplace) {
  Box<Expr> a(num(1, 0, 1));
  Expr* raw = a.get();
  Box<Expr> b(std::move(a));
  EXPECT_EQ(b.get(), raw);
  Box<Expr> c(num(2, 0, 1));
  c = std::move(b);
  EXPECT_EQ(c.get(), raw);
  c = Expr(ThisExpr{.span = sp(5, 9)});
  EXPECT_EQ(c->kind(), Expr::Kind::This);
  Expr taken = c.take();
  EXPECT_EQ(taken.span(), sp(5, 9));
}

}  // namespace
}  // namespace kuv_ast
