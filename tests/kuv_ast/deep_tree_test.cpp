// Trees nested 100,000 levels deep (left-nested binary chains, nested unary
// expressions, long qualified names) are built, copied, compared, written and
// destroyed without exhausting the native stack. The expected JSON is built
// with loops, independently of the writer.
#include <gtest/gtest.h>

#include "tree_test_util.hpp"

namespace kuv_ast {
namespace {

using namespace kuv_ast::test;

constexpr uint32_t kDepth = 100000;

// a + a + ... + a, nested to the left: ((a + a) + a) + ...
Expr left_chain(uint32_t depth, uint32_t ctxt = 0) {
  Expr e(id("a", 0, 1, ctxt));
  for (uint32_t i = 1; i <= depth; ++i) {
    e = Expr(BinExpr{sp(0, 4 * i + 1), BinaryOp::Add, bx(std::move(e)), ident_expr("a", 4 * i, 4 * i + 1, ctxt)});
  }
  return e;
}

// -(-(-...x))
Expr unary_chain(uint32_t depth) {
  Expr e(id("x", depth, depth + 1));
  for (uint32_t i = 0; i < depth; ++i) {
    const uint32_t lo = depth - 1 - i;
    e = Expr(UnaryExpr{sp(lo, depth + 1), UnaryOp::Minus, bx(std::move(e))});
  }
  return e;
}

std::string span_json(uint32_t lo, uint32_t hi) {
  return "{\"start\":" + std::to_string(lo) + ",\"end\":" + std::to_string(hi) + ",\"ctxt\":0}";
}

std::string ident_json(const char* name, uint32_t lo, uint32_t hi) {
  return "{\"type\":\"Identifier\",\"span\":" + span_json(lo, hi) + ",\"value\":\"" + name + "\",\"optional\":false}";
}

TEST(DeepTree, LeftNestedBinaryChain) {
  Expr chain = left_chain(kDepth);

  std::string expected;
  for (uint32_t i = kDepth; i >= 1; --i) {
    expected += "{\"type\":\"BinaryExpression\",\"span\":" + span_json(0, 4 * i + 1) + ",\"operator\":\"+\",\"left\":";
  }
  expected += ident_json("a", 0, 1);
  for (uint32_t i = 1; i <= kDepth; ++i) expected += ",\"right\":" + ident_json("a", 4 * i, 4 * i + 1) + "}";
  EXPECT_TRUE(json(chain) == expected) << "JSON of the chain differs";

  Expr copy = chain;
  EXPECT_TRUE(copy == chain);
  EXPECT_TRUE(json(copy) == expected);

  // A difference at the very bottom of the copy is still found.
  BinExpr* bottom = &std::get<BinExpr>(copy.base());
  while (bottom->left->kind() == Expr::Kind::Bin) bottom = &std::get<BinExpr>(bottom->left->base());
  bottom->op = BinaryOp::Sub;
  EXPECT_FALSE(copy == chain);
  EXPECT_FALSE(eq_ignore_span(copy, chain));
  bottom->op = BinaryOp::Add;
  EXPECT_TRUE(eq_ignore_span(copy, chain));

  // Same shape, other contexts: equal only with the switch on.
  Expr other_ctxt = left_chain(kDepth, 3);
  EXPECT_FALSE(eq_ignore_span(other_ctxt, chain));
  {
    EqIgnoreCtxtScope scope;
    EXPECT_TRUE(eq_ignore_span(other_ctxt, chain));
  }
}

TEST(DeepTree, NestedUnaryInsideAModule) {
  Module m{sp(0, kDepth + 2), {}, std::nullopt};
  m.body.push_back(ModuleItem(Stmt(ExprStmt{sp(0, kDepth + 2), bx(unary_chain(kDepth))})));

  std::string expected = "{\"type\":\"Module\",\"span\":" + span_json(0, kDepth + 2) +
                         ",\"body\":[{\"type\":\"ExpressionStatement\",\"span\":" + span_json(0, kDepth + 2) +
                         ",\"expression\":";
  for (uint32_t i = 0; i < kDepth; ++i) {
    expected += "{\"type\":\"UnaryExpression\",\"span\":" + span_json(i, kDepth + 1) + ",\"operator\":\"-\",\"argument\":";
  }
  expected += ident_json("x", kDepth, kDepth + 1);
  expected.append(kDepth, '}');
  expected += "}],\"package\":null}";
  EXPECT_TRUE(to_json(m) == expected);

  Module copy = m;
  EXPECT_TRUE(eq_ignore_span(copy, m));
  copy.body.clear();  // destroys the copy's chain
  EXPECT_FALSE(eq_ignore_span(copy, m));
}

TEST(DeepTree, LongQualifiedTypeName) {
  TsEntityName name(id("n0", 0, 2));
  for (uint32_t i = 1; i <= kDepth; ++i) {
    name = TsEntityName(Box<TsQualifiedName>(TsQualifiedName{std::move(name), id("n", 3 * i, 3 * i + 1)}));
  }
  const TsQualifiedName& top = *std::get<Box<TsQualifiedName>>(name.base());
  EXPECT_EQ(top.span(), sp(0, 3 * kDepth + 1));
  TsEntityName copy = name;
  EXPECT_TRUE(copy == name);
  std::string out;
  serialize(copy, out);
  EXPECT_EQ(out.compare(0, 28, "{\"type\":\"TsQualifiedName\",\"l"), 0);
  size_t count = 0;
  for (size_t p = out.find("TsQualifiedName"); p != std::string::npos; p = out.find("TsQualifiedName", p + 1)) ++count;
  EXPECT_EQ(count, kDepth);
}

TEST(DeepTree, ChainsAssignedOverEachOther) {
  Box<Expr> slot(left_chain(kDepth));
  slot = Box<Expr>(unary_chain(kDepth));  // the old chain is released in a loop
  Expr e = left_chain(kDepth);
  e = *slot;  // copy-assign over a deep value
  EXPECT_EQ(e.kind(), Expr::Kind::Unary);
}

}  // namespace
}  // namespace kuv_ast
