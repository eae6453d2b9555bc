// Deep trees: a long left-nested chain of binary expressions walks on an
// ordinary 8 MB thread stack through every interface's default walk, and
// passes that override the expression operation walk ten thousand levels.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "kuv_visit/visit.hpp"
#include "stack_thread.hpp"
#include "tree_builder.hpp"

namespace kuv_visit_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer instrumentation makes each level's frame about a kilobyte, so the
// sanitized run checks the depth the parser can produce on a larger stack.
constexpr size_t kDefaultWalkDepth = 10'000;
constexpr size_t kOverrideDepth = 10'000;
constexpr size_t kStack = 32u << 20;
#else
constexpr size_t kDefaultWalkDepth = 100'000;
constexpr size_t kOverrideDepth = 10'000;
constexpr size_t kStack = 8u << 20;
#endif

// Runs `body` on a fresh thread whose stack is `bytes` large.
void on_stack(size_t bytes, const std::function<void()>& body) {
  ASSERT_TRUE(kuv_test::run_with_stack(bytes, body));
}

struct CountIdents : kuv_visit::Visit<CountIdents> {
  size_t n = 0;
  void visit_ident(const Ident&) { ++n; }
};
struct CountIdentsMut : kuv_visit::VisitMut<CountIdentsMut> {
  size_t n = 0;
  void visit_mut_ident(Ident&) { ++n; }
};
struct CountIdentsFold : kuv_visit::Fold<CountIdentsFold> {
  size_t n = 0;
  Ident fold_ident(Ident i) {
    ++n;
    return i;
  }
};
// Override the expression operation itself, so every level runs the pass's
// own code.
struct ExprOverrideMut : kuv_visit::VisitMut<ExprOverrideMut> {
  size_t n = 0;
  void visit_mut_expr(Expr& e) {
    ++n;
    kuv_visit::visit_mut_expr(*this, e);
  }
};
struct ExprOverrideFold : kuv_visit::Fold<ExprOverrideFold> {
  size_t n = 0;
  Expr fold_expr(Expr e) {
    ++n;
    return kuv_visit::fold_expr(*this, std::move(e));
  }
};

size_t left_depth(const Expr& e) {
  const Expr* cur = &e;
  size_t depth = 0;
  while (const auto* bin = std::get_if<BinExpr>(&cur->base())) {
    cur = &*bin->left;
    ++depth;
  }
  return depth;
}

TEST(DeepTrees, DefaultWalksOfALongLeftNestedChainFitAnOrdinaryThreadStack) {
  size_t read = 0, mut = 0, fold = 0, depth_after = 0;
  on_stack(kStack, [&] {
    TreeBuilder b;
    Expr e = left_chain(b, kDefaultWalkDepth);
    CountIdents r;
    kuv_visit::visit_with(e, r);
    read = r.n;
    CountIdentsMut m;
    kuv_visit::visit_mut_with(e, m);
    mut = m.n;
    CountIdentsFold f;
    Expr out = kuv_visit::fold_with(std::move(e), f);
    fold = f.n;
    depth_after = left_depth(out);
  });
  EXPECT_EQ(read, kDefaultWalkDepth + 1);
  EXPECT_EQ(mut, kDefaultWalkDepth + 1);
  EXPECT_EQ(fold, kDefaultWalkDepth + 1);
  EXPECT_EQ(depth_after, kDefaultWalkDepth);
}

TEST(DeepTrees, ExpressionOverridesWalkTheParsersDepthWithRoomToSpare) {
  size_t mut = 0, fold = 0, depth_after = 0;
  on_stack(kStack, [&] {
    TreeBuilder b;
    Expr e = left_chain(b, kOverrideDepth);
    ExprOverrideMut m;
    kuv_visit::visit_mut_with(e, m);
    mut = m.n;
    ExprOverrideFold f;
    Expr out = kuv_visit::fold_with(std::move(e), f);
    fold = f.n;
    depth_after = left_depth(out);
  });
  EXPECT_EQ(mut, 2 * kOverrideDepth + 1);
  EXPECT_EQ(fold, 2 * kOverrideDepth + 1);
  EXPECT_EQ(depth_after, kOverrideDepth);
}

}  // namespace
}  // namespace kuv_visit_test
