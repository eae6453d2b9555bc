// Default walks: coverage of every span and identifier, identity of the
// do-nothing passes, and replacement of expressions in any slot.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "kuv_visit/visit.hpp"
#include "tree_builder.hpp"

namespace kuv_visit_test {
namespace {

// Records the number of every span and identifier it reaches.
struct SpanLog : kuv_visit::Visit<SpanLog> {
  // Both logs keep the order of the walk, which the test compares between the three interfaces.
  std::vector<uint32_t> spans, idents;
  void visit_span(const SourceSpan& s) { spans.push_back(s.lo.value); }
  void visit_ident(const Ident& i) {
    idents.push_back(i.span.lo.value);
    // Continues with the default walk, which reports the identifier's own span. Without this call
    // that number would be missing from spans. It names the free function because calling the
    // member again would recurse without end.
    kuv_visit::visit_ident(*this, i);
  }
};
// Logs at the same points as SpanLog but through mutable references, and changes nothing, so the
// two logs can be compared directly.
struct SpanLogMut : kuv_visit::VisitMut<SpanLogMut> {
  std::vector<uint32_t> spans, idents;
  void visit_mut_span(SourceSpan& s) { spans.push_back(s.lo.value); }
  void visit_mut_ident(Ident& i) {
    idents.push_back(i.span.lo.value);
    kuv_visit::visit_mut_ident(*this, i);
  }
};
struct SpanLogFold : kuv_visit::Fold<SpanLogFold> {
  std::vector<uint32_t> spans, idents;
  SourceSpan fold_span(SourceSpan s) {
    spans.push_back(s.lo.value);
    // A fold puts what it is given back into the tree, so the span has to be returned unchanged.
    return s;
  }
  Ident fold_ident(Ident i) {
    // Must come before the next line, which moves the identifier away.
    idents.push_back(i.span.lo.value);
    return kuv_visit::fold_ident(*this, std::move(i));
  }
};

// Takes a copy, so the caller's log keeps its walk order for the later order comparison.
std::vector<uint32_t> sorted(std::vector<uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}
// Gives the numbers the builder hands out: one_to(3) is {1, 2, 3}, and one_to(0) is empty.
std::vector<uint32_t> one_to(uint32_t n) {
  std::vector<uint32_t> v(n);
  std::iota(v.begin(), v.end(), 1u);
  return v;
}

TEST(DefaultWalk, ReachesEverySpanAndIdentifierExactlyOnce) {
  TreeBuilder b;
  const Module m = full_module(b);
  ASSERT_GT(b.spans_made(), 400u);  // the fixture really is broad
  const std::vector<uint32_t> all = one_to(b.spans_made());
  const std::vector<uint32_t> idents = sorted(b.ident_spans());

  SpanLog read;
  kuv_visit::visit_with(m, read);
  // Comparing sorted lists catches both kinds of error: with three spans, a skipped one leaves {1,
  // 3} and a repeated one {1, 2, 2, 3}, and neither equals {1, 2, 3}.
  EXPECT_EQ(sorted(read.spans), all);
  EXPECT_EQ(sorted(read.idents), idents);

  // The mutable walk needs a tree it may write to, and m is const.
  Module copy = m;
  SpanLogMut mut;
  kuv_visit::visit_mut_with(copy, mut);
  EXPECT_EQ(sorted(mut.spans), all);
  EXPECT_EQ(sorted(mut.idents), idents);
  // The three interfaces walk in the same order.
  EXPECT_EQ(mut.spans, read.spans);

  SpanLogFold fold;
  Module folded = kuv_visit::fold_with(Module(m), fold);
  // Compared unsorted with the reading walk, whose log was checked above against the full set.
  // Equality therefore proves both the order and the exactly-once rule for the fold.
  EXPECT_EQ(fold.spans, read.spans);
  EXPECT_EQ(fold.idents, read.idents);
}

// With no overrides, these three run the default operation for every node.
struct Nothing : kuv_visit::Visit<Nothing> {};
struct NothingMut : kuv_visit::VisitMut<NothingMut> {};
struct NothingFold : kuv_visit::Fold<NothingFold> {};

TEST(DefaultWalk, DoNothingPassesLeaveTheTreeEqualToItsCopy) {
  TreeBuilder b;
  Module m = full_module(b);
  const Module original = m;
  // Checks copying and comparison before any walk, so that a later mismatch points to a pass and
  // not to them.
  ASSERT_TRUE(m == original);

  Nothing read;
  kuv_visit::visit_with(m, read);
  NothingMut mut;
  kuv_visit::visit_mut_with(m, mut);
  EXPECT_TRUE(m == original);  // exact equality: spans, flags, values, package

  NothingFold fold;
  // The fold may consume m, because only original is read from here on.
  Module folded = kuv_visit::fold_with(std::move(m), fold);
  EXPECT_TRUE(folded == original);
  // Stops the test before the next line would dereference an empty optional.
  ASSERT_TRUE(folded.package.has_value());
  EXPECT_EQ(folded.package->view(), "com.example.app");
}

// Replaces every identifier expression named "old" by the number 42.
bool is_old(const Expr& e) {
  // Gives null when the expression is some other kind of node, so only a bare identifier can
  // match, not a larger expression that contains one.
  const Ident* i = std::get_if<Ident>(&e.base());
  return i != nullptr && i->sym.view() == "old";
}
// Both replacing passes insert this same node with a default span, which lets their resulting
// trees be compared for equality.
Expr forty_two() {
  return Expr(Lit(Number{.span = SourceSpan(), .value = 42.0, .raw = std::nullopt}));
}

struct ReplaceMut : kuv_visit::VisitMut<ReplaceMut> {
  int replaced = 0;
  void visit_mut_expr(Expr& e) {
    if (is_old(e)) {
      // Overwrites the expression inside its parent's slot. The return below skips the default
      // walk, as a number literal has no expressions beneath it.
      e = forty_two();
      ++replaced;
      return;
    }
    // Without this call the pass would stop at the first expression that is not "old" and miss
    // those nested in it.
    kuv_visit::visit_mut_expr(*this, e);
  }
};
struct ReplaceFold : kuv_visit::Fold<ReplaceFold> {
  int replaced = 0;
  Expr fold_expr(Expr e) {
    if (is_old(e)) {
      ++replaced;
      // The returned expression takes the place of the one passed in, so the slot is updated
      // through the result and not by assignment.
      return forty_two();
    }
    return kuv_visit::fold_expr(*this, std::move(e));
  }
};
// Counts identifiers named "old" and number literals 42.
struct OldCount : kuv_visit::Visit<OldCount> {
  int old = 0, fortytwo = 0;
  // Counts matching identifiers in any role, keys and bindings too. The counts agree with the
  // replacements only while the slots below use "old" purely as an expression.
  void visit_ident(const Ident& i) { old += i.sym.view() == "old"; }
  // The slots contain no number literals of their own, so after a pass each match is a
  // replacement.
  void visit_number(const Number& n) { fortytwo += n.value == 42.0; }
};

// One tree shape per entry. The builders capture nothing, which is what lets the lambdas convert
// to plain function pointers.
struct Slot {
  const char* name;
  Stmt (*build)(TreeBuilder&);
};

const Slot kSlots[] = {
    {"binary operand", [](TreeBuilder& b) { return b.expr_stmt(b.bin(b.id("a"), b.id("old"))); }},
    {"call argument",
     [](TreeBuilder& b) { return b.expr_stmt(b.call(b.id("f"), list(b.arg(b.id("old"))))); }},
    {"statement expression", [](TreeBuilder& b) { return b.expr_stmt(b.id("old")); }},
    {"object property value",
     [](TreeBuilder& b) {
       return b.expr_stmt(Expr(ObjectLit{
           .span = b.sp(),
           .props = list(PropOrSpread(
               bx(Prop(KeyValueProp{.key = PropName(b.ident("k")), .value = bx(b.id("old"))})))),
           .super_class = std::nullopt}));
     }},
    {"class super class",
     [](TreeBuilder& b) { return b.class_decl("C", b.class_of({}, {}, b.id("old"))); }},
    {"array element after a hole",
     [](TreeBuilder& b) {
       // The empty optional is the hole. The walk has to pass over it and still reach the element
       // behind it.
       return b.expr_stmt(
           Expr(ArrayLit{.span = b.sp(),
                         .elems = list(std::optional<ExprOrSpread>(),
                                       std::optional<ExprOrSpread>(b.arg(b.id("old"))))}));
     }},
    {"default parameter value",
     [](TreeBuilder& b) {
       return Stmt(Decl(
           FnDecl{.ident = b.ident("f"),
                  .declare = false,
                  .function = bx(b.function(list(b.param(Pat(AssignPat{.span = b.sp(),
                                                                       .left = bx(b.bind("p")),
                                                                       .right = bx(b.id("old")),
                                                                       .type_ann = std::nullopt}))),
                                            {}))}));
     }},
    {"enum initializer",
     [](TreeBuilder& b) {
       return Stmt(Decl(bx(TsEnumDecl{
           .span = b.sp(),
           .declare = false,
           .is_const = false,
           .id = b.ident("E"),
           .members = list(TsEnumMember{
               .span = b.sp(), .id = TsEnumMemberId(b.ident("A")), .init = bx(b.id("old"))})})));
     }},
    {"constructor super call argument",
     [](TreeBuilder& b) {
       // Here "old" lies inside the super call's argument list, and the call is a field of the
       // constructor rather than a statement in its body.
       Constructor c{.span = b.sp(),
                     .key = PropName(b.ident("constructor")),
                     .params = {},
                     .super_expr = CallExpr{.span = b.sp(),
                                            .callee = Callee(Super{.span = b.sp()}),
                                            .args = list(b.arg(b.id("old"))),
                                            .type_args = std::nullopt},
                     .body = b.block({}),
                     .accessibility = std::nullopt,
                     .is_optional = false};
       return b.class_decl("C", b.class_of(list(ClassMember(std::move(c))), {}, std::nullopt));
     }},
    {"if-expression test",
     [](TreeBuilder& b) {
       // The if node is wrapped as an expression here, so its test is reached through an
       // expression and not through an if statement.
       return b.expr_stmt(Expr(b.if_stmt(b.id("old"), b.expr_stmt(b.id("x")), std::nullopt)));
     }},
    {"JSX expression container",
     [](TreeBuilder& b) {
       return b.expr_stmt(Expr(JSXFragment{.span = b.sp(),
                                           .opening = JSXOpeningFragment{.span = b.sp()},
                                           .children = list(JSXElementChild(JSXExprContainer{
                                               .span = b.sp(), .expr = JSXExpr(bx(b.id("old")))})),
                                           .closing = JSXClosingFragment{.span = b.sp()}}));
     }},
    {"nested expression inside a replaced slot's sibling",
     [](TreeBuilder& b) { return b.expr_stmt(b.bin(b.bin(b.id("old"), b.id("y")), b.id("old"))); }},
};

TEST(DefaultWalk, ReplacingAnExpressionReplacesItInWhateverSlotHeldIt) {
  for (const Slot& slot : kSlots) {
    // Adds the slot's name to any failure message, since all slots share the same checks.
    SCOPED_TRACE(slot.name);
    TreeBuilder b;
    Module m = b.module_of_stmts(list(slot.build(b)));
    OldCount before;
    kuv_visit::visit_with(m, before);
    // Keeps the test from passing emptily: with no "old" in the tree, the comparisons below would
    // just be 0 against 0.
    ASSERT_GT(before.old, 0);

    // Must be copied before the mutable pass, which changes m in place.
    Module for_fold = m;
    ReplaceMut mut;
    kuv_visit::visit_mut_with(m, mut);
    OldCount after;
    kuv_visit::visit_with(m, after);
    // For the last slot, which holds "old" twice, before.old is 2, so two replacements, no "old"
    // left and two literals 42 are expected.
    EXPECT_EQ(mut.replaced, before.old);
    EXPECT_EQ(after.old, 0);
    EXPECT_EQ(after.fortytwo, before.old);

    ReplaceFold fold;
    Module folded = kuv_visit::fold_with(std::move(for_fold), fold);
    EXPECT_EQ(fold.replaced, before.old);
    // By now m holds the result of the mutable pass, so this checks that both interfaces build the
    // same tree, untouched nodes included.
    EXPECT_TRUE(folded == m);
  }
}

// The per-node entry points: `with` runs the visitor's own operation, and
// `children_with` only the default walk below the node.
struct ExprCounter : kuv_visit::Visit<ExprCounter> {
  int exprs = 0;
  void visit_expr(const Expr& e) {
    ++exprs;
    // Goes below the node only. Calling visit_with(e, *this) here would run this override on the
    // same expression again, without end.
    kuv_visit::visit_children_with(e, *this);
  }
};

TEST(EntryPoints, WithRunsTheOverrideWhileChildrenWithSkipsIt) {
  TreeBuilder b;
  // The five are a, b, c, the inner sum and the outer sum.
  const Expr e = b.bin(b.id("a"), b.bin(b.id("b"), b.id("c")));  // five expressions
  ExprCounter with;
  kuv_visit::visit_with(e, with);
  EXPECT_EQ(with.exprs, 5);
  ExprCounter children;
  kuv_visit::visit_children_with(e, children);
  // The override does not run for the outer sum, but it does for the four expressions below it.
  EXPECT_EQ(children.exprs, 4);
  // A box forwards to what it holds.
  const Box<Expr> boxed = bx(Expr(e));
  ExprCounter through_box;
  kuv_visit::visit_with(boxed, through_box);
  // The box itself adds nothing to the count.
  EXPECT_EQ(through_box.exprs, 5);
}

// Pruning: an override that does not walk its children hides the subtree.
struct SkipFunctions : kuv_visit::Visit<SkipFunctions> {
  std::vector<std::string> names;
  // The empty body ends the walk here, so parameters and statements of a function are not reached.
  void visit_function(const Function&) {}
  void visit_ident(const Ident& i) { names.push_back(i.sym.str()); }
};

TEST(EntryPoints, AnOverrideThatSkipsTheChildrenWalkPrunes) {
  TreeBuilder b;
  Module m = b.module_of_stmts(
      list(Stmt(Decl(FnDecl{.ident = b.ident("f"),
                            .declare = false,
                            .function = bx(b.function(list(b.param(b.bind("p"))),
                                                      list(b.expr_stmt(b.id("inner")))))})),
           b.expr_stmt(b.id("outer"))));
  SkipFunctions v;
  kuv_visit::visit_with(m, v);
  // The name f belongs to the declaration, outside the Function node, and is still seen; p and
  // inner lie within that node and are not.
  EXPECT_EQ(v.names, (std::vector<std::string>{"f", "outer"}));
}

// A list operation may rebuild its list; the element operations cannot.
struct DropEmpty : kuv_visit::VisitMut<DropEmpty> {
  int lists = 0;
  void visit_mut_stmts(std::vector<Stmt>& stmts) {
    ++lists;
    // Runs before the default walk, which then sees only the statements that remain. Erasing from
    // the list while it is being walked would invalidate the walk's position.
    std::erase_if(stmts, [](const Stmt& s) { return std::holds_alternative<EmptyStmt>(s.base()); });
    // Needed to reach nested blocks; without it only the outer block would be cleaned.
    kuv_visit::visit_mut_stmts(*this, stmts);
  }
};

TEST(EntryPoints, ListOperationsSeeEveryStatementListAndMayRebuildIt) {
  TreeBuilder b;
  Module m = b.module_of_stmts(
      list(Stmt(EmptyStmt{.span = b.sp()}),
           Stmt(b.block(list(Stmt(EmptyStmt{.span = b.sp()}), b.expr_stmt(b.id("a")),
                             Stmt(b.block(list(Stmt(EmptyStmt{.span = b.sp()})))))))));
  DropEmpty v;
  kuv_visit::visit_mut_with(m, v);
  EXPECT_EQ(v.lists, 2);  // the two blocks; module items have their own operation
  // The empty statement at module level stays, because the override handles lists of Stmt and not
  // lists of ModuleItem. The block is therefore still at index 1.
  ASSERT_EQ(m.body.size(), 2u);
  const auto* outer = std::get_if<BlockStmt>(&std::get_if<Stmt>(&m.body[1].base())->base());
  ASSERT_NE(outer, nullptr);
  // Of three statements the empty one is gone, which leaves the expression at index 0 and the
  // inner block at index 1.
  ASSERT_EQ(outer->stmts.size(), 2u);
  const auto* inner = std::get_if<BlockStmt>(&outer->stmts[1].base());
  ASSERT_NE(inner, nullptr);
  // The inner block held just one empty statement, so its removal shows that the walk went on into
  // the list it had rebuilt.
  EXPECT_TRUE(inner->stmts.empty());
}

}  // namespace
}  // namespace kuv_visit_test
