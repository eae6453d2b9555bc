/*
 * Checks source spans and hygiene marks through their public operations. Span cases are built from
 * raw positions and compared by ends, dummy status, containment, equality and hash, with failures
 * labelled by case name or values where a table drives them. The mark test instead runs several
 * threads against one shared set of hygiene globals and compares the results only after joining
 * them.
 */
#include "kuv_common/span.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "hash_agreement.hpp"
#include "kuv_common/hygiene.hpp"

namespace {

using kuv_common::BytePosition;
using kuv_common::HygieneContext;
using kuv_common::HygieneMark;
using kuv_common::SourceSpan;

BytePosition pos(uint32_t v) { return BytePosition(v); }

TEST(SourceSpan, NeverReversed) {
  struct Case {
    const char* name;
    SourceSpan span;
    uint32_t lo, hi;
  };
  // The non-default context 3 lets the checks after the loop show that moving an end or covering
  // another span keeps the receiver's context, even when the argument carries 9.
  SourceSpan base(pos(10), pos(20), HygieneContext(3));
  // An end moved past the other swaps roles with it instead of being clamped: 10..20 with its
  // start set to 30 becomes 20..30, so the old end is now the start.
  const Case cases[] = {
      {"ordered", SourceSpan(pos(1), pos(5)), 1, 5},
      {"reversed ends", SourceSpan(pos(9), pos(4)), 4, 9},
      {"lo moved past hi", base.with_lo(pos(30)), 20, 30},
      {"hi moved before lo", base.with_hi(pos(2)), 2, 10},
      {"cover of a later span", base.to(SourceSpan(pos(25), pos(40))), 10, 40},
      {"cover of an earlier span", base.to(SourceSpan(pos(1), pos(3))), 1, 20},
  };
  for (const auto& c : cases) {
    EXPECT_LE(c.span.lo, c.span.hi) << c.name;
    EXPECT_EQ(c.span.lo.value, c.lo) << c.name;
    EXPECT_EQ(c.span.hi.value, c.hi) << c.name;
  }
  EXPECT_EQ(base.with_lo(pos(30)).ctxt, HygieneContext(3));
  EXPECT_EQ(base.to(SourceSpan(pos(1), pos(3), HygieneContext(9))).ctxt, HygieneContext(3));
}

TEST(SourceSpan, DummyAtTheBoundaries) {
  struct Case {
    uint32_t lo, hi, ctxt;
    bool dummy;
  };
  // A start of 0 is dummy only if the end is 0 too, while a start from 0xFFFEFFFF upwards is dummy
  // whatever the end; 0xFFFEFFFE is the last ordinary start.
  const Case cases[] = {
      {0, 0, 0, true},
      // Made by a pass, then given a context: still made by a pass.
      {0, 0, 7, true},
      {0, 1, 0, false},
      {1, 1, 0, false},
      {0xFFFEFFFE, 0xFFFEFFFE, 0, false},
      {0xFFFEFFFE, 0xFFFFFFFF, 0, false},
      {0xFFFEFFFF, 0xFFFEFFFF, 0, true},
      {0xFFFEFFFF, 0xFFFFFFFF, 3, true},
      {0xFFFFFFFF, 0xFFFFFFFF, 0, true},
      // Only the start decides in the reserved range.
      {5, 0xFFFFFFFF, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SourceSpan(pos(c.lo), pos(c.hi), HygieneContext(c.ctxt)).is_dummy(), c.dummy)
        << c.lo << ".." << c.hi << " in " << c.ctxt;
  }
  EXPECT_TRUE(SourceSpan::dummy().is_dummy());
}

// Equal spans hash alike however they were built; spans that differ in one
// member hash apart.
TEST(SourceSpan, HashAgreesWithEquality) {
  const std::vector<SourceSpan> spans = {
      SourceSpan(pos(2), pos(9), HygieneContext(1)),
      SourceSpan(pos(9), pos(2), HygieneContext(1)),  // equal: ends are ordered
      SourceSpan(pos(2), pos(5)).with_hi(pos(9)).with_ctxt(HygieneContext(1)),  // equal
      SourceSpan(pos(3), pos(9), HygieneContext(1)),
      SourceSpan(pos(2), pos(10), HygieneContext(1)),
      SourceSpan(pos(2), pos(9), HygieneContext(2)),
      SourceSpan(pos(2), pos(9)),
      SourceSpan(pos(9), pos(9), HygieneContext(1)),
      SourceSpan(pos(2), pos(2), HygieneContext(1)),
      SourceSpan::dummy(),
      SourceSpan(pos(0), pos(0), HygieneContext(1)),
      SourceSpan(pos(0xFFFFFFFF), pos(0xFFFFFFFF)),
  };
  // The first three of the 12 spans are one value, leaving 10 distinct ones; adding another equal
  // span changes the 2 subtracted here.
  EXPECT_EQ(kuv_test::expect_hash_agrees_with_equality(spans), spans.size() - 2);
}

TEST(SourceSpan, Containment) {
  SourceSpan outer(pos(10), pos(20));
  EXPECT_TRUE(outer.contains(SourceSpan(pos(10), pos(20))));
  EXPECT_TRUE(outer.contains(SourceSpan(pos(12), pos(15))));
  EXPECT_FALSE(outer.contains(SourceSpan(pos(9), pos(15))));
  EXPECT_FALSE(outer.contains(SourceSpan(pos(15), pos(21))));
}

TEST(HygieneMark, FreshMarksAreDistinctAcrossThreads) {
  constexpr int kThreads = 8, kMarks = 500;
  kuv_common::HygieneGlobals globals;
  std::vector<std::vector<uint32_t>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop changes it. Each thread appends only to its
    // own, already allocated inner vector, so no lock is needed.
    threads.emplace_back([t, &made, &globals] {
      kuv_common::HygieneScope scope(globals);
      for (int i = 0; i < kMarks; ++i) made[t].push_back(HygieneMark::fresh().value);
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> all;
  for (const auto& v : made) all.insert(v.begin(), v.end());
  // The set drops duplicates, so its size reaches 8 * 500 = 4000 only if no mark was handed out
  // twice.
  EXPECT_EQ(all.size(), size_t{kThreads * kMarks});
  EXPECT_FALSE(all.contains(HygieneMark::root().value));
}

}  // namespace
