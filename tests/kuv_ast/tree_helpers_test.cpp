/*
 * Checks the helpers that look into or build syntax tree nodes: stripping parentheses, joining
 * expressions into a sequence, viewing assignment targets as expressions or identifiers, and
 * comparing identifiers. Small builders make the trees, and several tests compare node addresses
 * to prove that a helper returns or moves the existing node. The const and mutable forms of the
 * helpers are both exercised, the latter by writing through the result and reading the tree again.
 * A last test checks the display text of number nodes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "kuv_ast/ast.hpp"

namespace kuv_ast {
namespace {

using kuv_common::BytePosition;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// Positions are arbitrary in most tests; the third argument matters where identifier keys are
// compared, since it sets the hygiene context.
SourceSpan sp(uint32_t lo, uint32_t hi, uint32_t ctxt = 0) {
  return SourceSpan(BytePosition(lo), BytePosition(hi), HygieneContext(ctxt));
}

Ident ident(const char* name, uint32_t ctxt = 0) {
  return Ident::new_(InternedStr(name), sp(1, 2, ctxt));
}
Expr plain_ident_expr(const char* name, uint32_t ctxt = 0) { return Expr(ident(name, ctxt)); }
Expr paren(Expr inner) {
  return Expr(ParenExpr{.span = sp(0, 9), .expr = Box<Expr>(std::move(inner))});
}
MemberExpr member(const char* obj, const char* prop) {
  return MemberExpr{
      .span = sp(1, 4), .obj = Box<Expr>(plain_ident_expr(obj)), .prop = MemberProp(ident(prop))};
}
Expr member_expr(const char* obj, const char* prop) { return Expr(member(obj, prop)); }
// The same member node as in member(), but wrapped in an optional chain, so the outer expression
// kind differs.
Expr opt_member_expr(const char* obj, const char* prop) {
  return Expr(OptChainExpr{
      .span = sp(1, 5), .question_dot_token = sp(2, 3), .base = OptChainBase(member(obj, prop))});
}

// Returns null for any other kind, parentheses included. The lookup is by index, so the Kind
// enumerators must follow the order of the variant's alternatives.
const Ident* as_ident_expr(const Expr& e) {
  return std::get_if<static_cast<size_t>(Expr::Kind::Ident)>(&e);
}

TEST(UnwrapParensTest, StripsEveryLayerAndReturnsTheInnerNode) {
  Expr plain = plain_ident_expr("x");
  EXPECT_EQ(&Expr::unwrap_parens(plain), &plain) << "no parentheses: the expression itself";

  Expr twice = paren(paren(plain_ident_expr("x")));
  // as_const selects the const overload; the mutable one is tested further down on the same tree.
  const Expr& inner = Expr::unwrap_parens(std::as_const(twice));
  ASSERT_NE(as_ident_expr(inner), nullptr);
  EXPECT_EQ(as_ident_expr(inner)->sym, InternedStr("x"));
  // It is the node inside the tree, not a copy.
  const auto& outer = std::get<static_cast<size_t>(Expr::Kind::Paren)>(twice);
  const auto& mid = std::get<static_cast<size_t>(Expr::Kind::Paren)>(*outer.expr);
  // Equal addresses show that the result is the node owned by the second parenthesis layer.
  EXPECT_EQ(&inner, mid.expr.get());

  // The mutable form gives write access to that node.
  Expr& target = Expr::unwrap_parens(twice);
  target = plain_ident_expr("y");
  // The assignment replaced the innermost node while both parenthesis layers stayed, so unwrapping
  // again from the top finds y.
  EXPECT_EQ(as_ident_expr(Expr::unwrap_parens(std::as_const(twice)))->sym, InternedStr("y"));

  // Only parentheses are stripped.
  Expr in_member = paren(member_expr("a", "b"));
  // The member expression stops the unwrapping; its object is not entered.
  EXPECT_EQ(Expr::unwrap_parens(in_member).index(), static_cast<size_t>(Expr::Kind::Member));
}

TEST(UnwrapParensTest, DeepNestingUsesNoRecursion) {
  Expr e = plain_ident_expr("deep");
  // Each round moves the tree so far into a new box, giving 200000 layers. A recursive unwrap
  // could exhaust the stack at this depth, and the same chain is also destroyed when e leaves
  // scope.
  for (int i = 0; i < 200000; ++i) e = paren(std::move(e));
  const Expr& inner = Expr::unwrap_parens(std::as_const(e));
  ASSERT_NE(as_ident_expr(inner), nullptr);
  EXPECT_EQ(as_ident_expr(inner)->sym, InternedStr("deep"));
}

TEST(FromExprsTest, SingleIsReturnedUnchanged) {
  std::vector<Box<Expr>> one;
  one.push_back(Box<Expr>(plain_ident_expr("a")));
  // The address is taken before the list is moved away, so it can be compared with the box that
  // comes back.
  const Expr* original = one.front().get();
  Box<Expr> result = Expr::from_exprs(std::move(one));
  EXPECT_EQ(result.get(), original) << "moved through, not wrapped or copied";
  EXPECT_NE(as_ident_expr(*result), nullptr);
}

TEST(FromExprsTest, OtherCountsBecomeASequenceWithTheEmptySpan) {
  // Zero is included on purpose: an empty list gives a sequence with no expressions, not a null
  // box.
  for (size_t n : {0u, 2u, 3u}) {
    std::vector<Box<Expr>> list;
    std::vector<const Expr*> originals;
    for (size_t i = 0; i < n; ++i) {
      list.push_back(Box<Expr>(plain_ident_expr(i == 0 ? "a" : i == 1 ? "b" : "c")));
      originals.push_back(list.back().get());
    }
    Box<Expr> result = Expr::from_exprs(std::move(list));
    const auto* seq = std::get_if<static_cast<size_t>(Expr::Kind::Seq)>(result.get());
    ASSERT_NE(seq, nullptr) << n;
    // The span is the default one; it is not computed from the spans of the joined expressions.
    EXPECT_EQ(seq->span, SourceSpan()) << n;
    ASSERT_EQ(seq->exprs.size(), n);
    for (size_t i = 0; i < n; ++i)
      EXPECT_EQ(seq->exprs[i].get(), originals[i]) << "order kept, no copies";
  }
}

// True for a bare identifier spelled exactly eval, whatever its hygiene context, and for a plain
// member expression. Parentheses are not looked through, so (eval) gives false, and neither is an
// optional chain.
TEST(DirectnessTest, Table) {
  struct Case {
    const char* name;
    // A factory builds the tree on demand. Rows in a braced vector are copied, and a std::function
    // can be copied whatever the tree type permits.
    std::function<Expr()> make;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"eval", [] { return plain_ident_expr("eval"); }, true},
      {"eval with a hygiene context", [] { return plain_ident_expr("eval", 7); }, true},
      {"member a.b", [] { return member_expr("a", "b"); }, true},
      {"parenthesized eval", [] { return paren(plain_ident_expr("eval")); }, false},
      {"optional chain a?.b", [] { return opt_member_expr("a", "b"); }, false},
      {"other identifier", [] { return plain_ident_expr("evaluate"); }, false},
      {"case matters", [] { return plain_ident_expr("Eval"); }, false},
      {"this", [] { return Expr(ThisExpr{.span = sp(0, 4)}); }, false},
      {"invalid placeholder", [] { return Expr::dummy(); }, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Expr::directness_maters(c.make()), c.expected) << c.name;
  }
}

// A target holds either a boxed expression or a boxed pattern, and a pattern may itself wrap an
// expression. That last form counts as an expression too. The identifier view finds a name in all
// three places, but does not look through parentheses.
TEST(PatOrExprTest, ExpressionAndIdentifierViews) {
  struct Case {
    const char* name;
    std::function<PatOrExpr()> make;
    bool is_expr;
    const char* ident;  // nullptr: no identifier view
  };
  const std::vector<Case> cases = {
      {"identifier expression", [] { return PatOrExpr(Box<Expr>(plain_ident_expr("x"))); }, true,
       "x"},
      {"member expression", [] { return PatOrExpr(Box<Expr>(member_expr("a", "b"))); }, true,
       nullptr},
      {"identifier pattern",
       [] { return PatOrExpr(Box<Pat>(Pat(BindingIdent::from(ident("y"))))); }, false, "y"},
      {"expression pattern of an identifier",
       [] { return PatOrExpr(Box<Pat>(Pat(Box<Expr>(plain_ident_expr("z"))))); }, true, "z"},
      {"expression pattern of a member",
       [] { return PatOrExpr(Box<Pat>(Pat(Box<Expr>(member_expr("a", "b"))))); }, true, nullptr},
      {"array pattern", [] { return PatOrExpr(Box<Pat>(Pat(ArrayPat{}))); }, false, nullptr},
      {"invalid pattern", [] { return PatOrExpr(Box<Pat>(Pat::dummy())); }, false, nullptr},
      {"parenthesized identifier is not bare",
       [] { return PatOrExpr(Box<Expr>(paren(plain_ident_expr("p")))); }, true, nullptr},
  };
  for (const auto& c : cases) {
    PatOrExpr target = c.make();
    // The const reference makes the calls below use the const overloads; the next test covers the
    // mutable ones.
    const PatOrExpr& ct = target;
    EXPECT_EQ(ct.is_expr(), c.is_expr) << c.name;
    // as_expr() must be non-null exactly when is_expr() is true, so callers may test either.
    EXPECT_EQ(ct.as_expr() != nullptr, c.is_expr) << c.name;
    const Ident* id = ct.as_ident();
    if (c.ident == nullptr) {
      EXPECT_EQ(id, nullptr) << c.name;
    } else {
      ASSERT_NE(id, nullptr) << c.name;
      EXPECT_EQ(id->sym, InternedStr(c.ident)) << c.name;
    }
  }
}

TEST(PatOrExprTest, MutableViewsReachTheHeldNodes) {
  PatOrExpr target(Box<Pat>(Pat(Box<Expr>(plain_ident_expr("z")))));
  Ident* id = target.as_ident();
  ASSERT_NE(id, nullptr);
  id->sym = InternedStr("renamed");
  // Reading back through the target shows that the pointer led into the tree and not to a copy.
  EXPECT_EQ(std::as_const(target).as_ident()->sym, InternedStr("renamed"));

  Expr* e = target.as_expr();
  ASSERT_NE(e, nullptr);
  *e = member_expr("o", "p");
  // The node was overwritten in place by a member expression, so the target is still an expression
  // but has no identifier. The id pointer obtained earlier is stale from here on.
  EXPECT_EQ(target.as_ident(), nullptr);
  EXPECT_TRUE(target.is_expr());
}

TEST(IdentTest, CreationKeyAndText) {
  Ident a = Ident::new_(InternedStr("value"), sp(10, 15, 3));
  EXPECT_FALSE(a.optional);
  EXPECT_EQ(a.as_ref(), "value");
  // The key joins the symbol with the hygiene context: value in context 3 differs from value in
  // context 4, while source positions play no part.
  EXPECT_EQ(a.to_id(), IdentKey(InternedStr("value"), HygieneContext(3)));

  Ident b = Ident::new_(InternedStr("value"), sp(40, 45, 4));
  EXPECT_NE(a.to_id(), b.to_id()) << "same text, different hygiene context";
  EXPECT_EQ(a.to_id(), Ident::new_(InternedStr("value"), sp(99, 104, 3)).to_id())
      << "positions do not matter";

  BindingIdent binding = BindingIdent::from(a);
  EXPECT_FALSE(binding.type_ann.has_value());
  EXPECT_EQ(binding.to_id(), a.to_id());
  // The arrow operator on a binding reaches the identifier inside it.
  EXPECT_EQ(binding->as_ref(), "value");

  EXPECT_FALSE(Ident::new_(InternedStr(""), SourceSpan()).sym.view().size());
}

TEST(IdentTest, VerifySymbolIsReachableFromIdent) {
  // undefined is an ordinary identifier in JavaScript, not a reserved word, so it is accepted.
  EXPECT_TRUE(Ident::verify_symbol("undefined").has_value());
  auto r = Ident::verify_symbol("c-lass");
  ASSERT_FALSE(r.has_value());
  // The error carries a usable replacement name: without its hyphen c-lass would spell the
  // reserved word class, and the expected result has an underscore in front.
  EXPECT_EQ(r.error(), "_class");
}

}  // namespace
}  // namespace kuv_ast

namespace kuv_ast {
namespace {

TEST(NumberNodeTest, DisplayUsesTheValueNotTheRawText) {
  Number n{.span = kuv_common::SourceSpan(), .value = 1e21, .raw = kuv_ast::NodeText("1e21")};
  EXPECT_EQ(n.display(), "1000000000000000000000");
  // The raw text still says 1e21 here, so the result shows that display() ignores it.
  n.value = -std::numeric_limits<double>::infinity();
  EXPECT_EQ(n.display(), "-Infinity");
  n.value = 0x10;
  n.raw = kuv_ast::NodeText("0x10");
  EXPECT_EQ(n.display(), "16");
}

}  // namespace
}  // namespace kuv_ast
