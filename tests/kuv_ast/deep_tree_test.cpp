// Trees nested 100,000 levels deep (left-nested binary chains, nested unary
// expressions, long qualified names) are built, copied, compared, written and
// destroyed without exhausting the native stack. The expected JSON is built
// with loops, independently of the writer.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "kuv_ast/json_writer.hpp"
#include "tree_test_util.hpp"

namespace kuv_ast {
namespace {

using namespace kuv_ast::test;

constexpr uint32_t kDepth = 100000;

// a + a + ... + a, nested to the left: ((a + a) + a) + ...
Expr left_chain(uint32_t depth, uint32_t ctxt = 0) {
  Expr e(id("a", 0, 1, ctxt));
  for (uint32_t i = 1; i <= depth; ++i) {
    e = Expr(BinExpr{.span = sp(0, 4 * i + 1),
                     .op = BinaryOp::Add,
                     .left = bx(std::move(e)),
                     .right = ident_expr("a", 4 * i, 4 * i + 1, ctxt)});
  }
  return e;
}

// -(-(-...x))
Expr unary_chain(uint32_t depth) {
  Expr e(id("x", depth, depth + 1));
  for (uint32_t i = 0; i < depth; ++i) {
    const uint32_t lo = depth - 1 - i;
    e = Expr(UnaryExpr{.span = sp(lo, depth + 1), .op = UnaryOp::Minus, .arg = bx(std::move(e))});
  }
  return e;
}

std::string span_json(uint32_t lo, uint32_t hi) {
  return "{\"start\":" + std::to_string(lo) + ",\"end\":" + std::to_string(hi) + ",\"ctxt\":0}";
}

std::string ident_json(const char* name, uint32_t lo, uint32_t hi) {
  return "{\"type\":\"Identifier\",\"span\":" + span_json(lo, hi) + ",\"value\":\"" + name +
         "\",\"optional\":false}";
}

TEST(DeepTree, LeftNestedBinaryChain) {
  Expr chain = left_chain(kDepth);

  std::string expected;
  for (uint32_t i = kDepth; i >= 1; --i) {
    expected += "{\"type\":\"BinaryExpression\",\"span\":" + span_json(0, 4 * i + 1) +
                ",\"operator\":\"+\",\"left\":";
  }
  expected += ident_json("a", 0, 1);
  for (uint32_t i = 1; i <= kDepth; ++i)
    expected += ",\"right\":" + ident_json("a", 4 * i, 4 * i + 1) + "}";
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
  Module m{.span = sp(0, kDepth + 2), .body = {}, .package = std::nullopt};
  m.body.push_back(
      ModuleItem(Stmt(ExprStmt{.span = sp(0, kDepth + 2), .expr = bx(unary_chain(kDepth))})));

  std::string expected =
      "{\"type\":\"Module\",\"span\":" + span_json(0, kDepth + 2) +
      ",\"body\":[{\"type\":\"ExpressionStatement\",\"span\":" + span_json(0, kDepth + 2) +
      ",\"expression\":";
  for (uint32_t i = 0; i < kDepth; ++i) {
    expected += "{\"type\":\"UnaryExpression\",\"span\":" + span_json(i, kDepth + 1) +
                ",\"operator\":\"-\",\"argument\":";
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
    name = TsEntityName(Box<TsQualifiedName>(
        TsQualifiedName{.left = std::move(name), .right = id("n", 3 * i, 3 * i + 1)}));
  }
  const TsQualifiedName& top = *std::get<Box<TsQualifiedName>>(name.base());
  EXPECT_EQ(top.span(), sp(0, 3 * kDepth + 1));
  TsEntityName copy = name;
  EXPECT_TRUE(copy == name);
  std::string out;
  serialize(copy, out);
  EXPECT_EQ(out.compare(0, 28, "{\"type\":\"TsQualifiedName\",\"l"), 0);
  size_t count = 0;
  for (size_t p = out.find("TsQualifiedName"); p != std::string::npos;
       p = out.find("TsQualifiedName", p + 1))
    ++count;
  EXPECT_EQ(count, kDepth);
}

// Memory that moves on every request for more: the writer must pick up the
// new place each time, carry over exactly what it wrote, and splice holes in
// whatever memory it ends in. The old memory is overwritten on each move.
class MovingOutput final : public JsonOutput {
 public:
  char* grow(size_t kept, size_t wanted, size_t& capacity) override {
    auto next = std::make_unique<std::vector<char>>(wanted, '#');
    if (memory_) {
      std::copy_n(memory_->data(), kept, next->data());
      std::fill(memory_->begin(), memory_->end(), '!');
      old_.push_back(std::move(memory_));
    }
    memory_ = std::move(next);
    ++moves;
    capacity = memory_->size();
    return memory_->data();
  }
  void finish(size_t size) override { text.assign(memory_->data(), size); }

  std::string text;
  int moves = 0;

 private:
  std::unique_ptr<std::vector<char>> memory_;
  std::vector<std::unique_ptr<std::vector<char>>> old_;
};

TEST(DeepTree, WrittenIntoMemoryThatMovesAsItGrows) {
  Module m{.span = sp(0, kDepth + 2), .body = {}, .package = std::nullopt};
  m.body.push_back(
      ModuleItem(Stmt(ExprStmt{.span = sp(0, 3), .expr = bx(Expr(id("caf\xC3\xA9", 0, 3)))})));
  m.body.push_back(
      ModuleItem(Stmt(ExprStmt{.span = sp(0, kDepth + 2), .expr = bx(unary_chain(kDepth))})));
  MovingOutput out;
  const JsonTextInfo info = serialize_module(m, out);
  EXPECT_GT(out.moves, 10);
  EXPECT_TRUE(out.text == to_json(m)) << "the text differs from the string writer's";
  EXPECT_FALSE(info.ascii);

  m.body.erase(m.body.begin());
  MovingOutput ascii_out;
  EXPECT_TRUE(serialize_module(m, ascii_out).ascii);
  EXPECT_TRUE(ascii_out.text == to_json(m));
}

// Several deep operands side by side: the writer leaves holes at sibling
// positions of one object and inside each other's text, and the copy and the
// comparison defer siblings too. Each operand is a unary chain whose depth
// differs, so a hole spliced into the wrong place changes the text.
TEST(DeepTree, DeepSiblingsKeepTheirPlaces) {
  auto chain = [](const char* name, uint32_t depth, uint32_t at) {
    Expr e(id(name, at + depth, at + depth + 1));
    for (uint32_t i = 0; i < depth; ++i)
      e = Expr(UnaryExpr{.span = sp(at + depth - 1 - i, at + depth + 1),
                         .op = UnaryOp::Bang,
                         .arg = bx(std::move(e))});
    return e;
  };
  auto chain_json = [](const char* name, uint32_t depth, uint32_t at) {
    std::string out;
    for (uint32_t i = 0; i < depth; ++i) {
      out += "{\"type\":\"UnaryExpression\",\"span\":" + span_json(at + i, at + depth + 1) +
             ",\"operator\":\"!\",\"argument\":";
    }
    out += ident_json(name, at + depth, at + depth + 1);
    out.append(depth, '}');
    return out;
  };
  const char* names[] = {"p", "q", "r", "s", "t", "u"};
  const uint32_t depths[] = {2500, 1001, 4321, 999, 3000, 1000};
  SeqExpr seq{.span = sp(0, 100000), .exprs = {}};
  std::string expected =
      "{\"type\":\"SequenceExpression\",\"span\":" + span_json(0, 100000) + ",\"expressions\":[";
  for (int k = 0; k < 3; ++k) {
    const uint32_t at = 20000 * static_cast<uint32_t>(k);
    const int l = 2 * k, r = 2 * k + 1;
    const uint32_t right_at = at + depths[l] + 2;
    seq.exprs.push_back(bx(Expr(BinExpr{.span = sp(at, right_at + depths[r] + 1),
                                        .op = BinaryOp::Add,
                                        .left = bx(chain(names[l], depths[l], at)),
                                        .right = bx(chain(names[r], depths[r], right_at))})));
    if (k) expected += ",";
    expected +=
        "{\"type\":\"BinaryExpression\",\"span\":" + span_json(at, right_at + depths[r] + 1) +
        ",\"operator\":\"+\",\"left\":" + chain_json(names[l], depths[l], at) +
        ",\"right\":" + chain_json(names[r], depths[r], right_at) + "}";
  }
  expected += "]}";
  // Nested once more, so that the holes also sit below a deferred level.
  Expr outer(std::move(seq));
  for (int i = 0; i < 1500; ++i)
    outer = Expr(ParenExpr{.span = sp(0, 100000), .expr = bx(std::move(outer))});
  std::string wrapped;
  for (int i = 0; i < 1500; ++i)
    wrapped +=
        "{\"type\":\"ParenthesisExpression\",\"span\":" + span_json(0, 100000) + ",\"expression\":";
  expected = wrapped + expected + std::string(1500, '}');

  EXPECT_TRUE(json(outer) == expected) << "holes spliced out of place";
  Expr copy = outer;
  EXPECT_TRUE(copy == outer);
  EXPECT_TRUE(json(copy) == expected);

  // A change at the bottom of the last operand is still seen.
  Expr* e = &Expr::unwrap_parens(copy);
  BinExpr& last = std::get<BinExpr>(std::get<SeqExpr>(e->base()).exprs[2]->base());
  Expr* bottom = last.right.get();
  while (bottom->kind() == Expr::Kind::Unary)
    bottom = std::get<UnaryExpr>(bottom->base()).arg.get();
  std::get<Ident>(bottom->base()).sym = InternedStr("changed");
  EXPECT_FALSE(copy == outer);
  EXPECT_FALSE(eq_ignore_span(copy, outer));
}

// Runs `work` on a thread of its own whose stack holds `bytes`.
template <class F>
void run_on_stack(size_t bytes, F work) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<F*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &work), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
}

TEST(DeepTree, WrittenWithinASmallStack) {
  // The writer's own stack stays within a fixed amount whatever the depth:
  // one frame per level would take several megabytes here.
  Module m{.span = sp(0, kDepth + 2), .body = {}, .package = std::nullopt};
  m.body.push_back(
      ModuleItem(Stmt(ExprStmt{.span = sp(0, kDepth + 2), .expr = bx(unary_chain(kDepth))})));
  m.body.push_back(
      ModuleItem(Stmt(ExprStmt{.span = sp(0, 4 * kDepth + 1), .expr = bx(left_chain(kDepth))})));
  const std::string expected = to_json(m);
  std::string text;
  run_on_stack(512 * 1024, [&] { text = to_json(m); });
  EXPECT_TRUE(text == expected);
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
