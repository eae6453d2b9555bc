#include "kuv_common/hygiene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kuv_common/failure.hpp"

namespace {

using kuv_common::HygieneContext;
using kuv_common::HygieneGlobals;
using kuv_common::HygieneMark;
using kuv_common::HygieneScope;

TEST(Hygiene, ApplyingMarksBuildsStableContexts) {
  HygieneGlobals globals;
  HygieneScope scope(globals);
  HygieneMark unresolved = HygieneMark::fresh();
  HygieneMark top_level = HygieneMark::fresh();
  HygieneContext empty = HygieneContext::empty();

  HygieneContext u = empty.apply_mark(unresolved);
  EXPECT_NE(u, empty);
  // The same pair gives the same context, so an identifier resolved to a
  // global compares equal to the "unresolved context" built elsewhere.
  EXPECT_EQ(empty.apply_mark(unresolved), u);
  EXPECT_NE(empty.apply_mark(top_level), u);

  HygieneContext both = u.apply_mark(top_level);
  EXPECT_NE(both, empty.apply_mark(top_level));  // order of marks matters
  EXPECT_EQ(both.outer(), top_level);
  EXPECT_EQ(both.remove_mark(), u);
  EXPECT_EQ(u.outer(), unresolved);
  EXPECT_EQ(u.remove_mark(), empty);
  EXPECT_EQ(empty.outer(), HygieneMark::root());
  EXPECT_EQ(empty.remove_mark(), empty);
  EXPECT_EQ(globals.context_count(), 4u);
}

TEST(Hygiene, MarksDescendFromTheirAncestors) {
  HygieneGlobals globals;
  HygieneScope scope(globals);
  HygieneMark root = HygieneMark::root();
  HygieneMark top = HygieneMark::fresh(root);
  HygieneMark child = HygieneMark::fresh(top);
  HygieneMark grandchild = HygieneMark::fresh(child);
  HygieneMark other = HygieneMark::fresh();

  EXPECT_EQ(child.parent(), top);
  EXPECT_EQ(top.parent(), root);
  EXPECT_EQ(root.parent(), root);

  struct Case {
    HygieneMark mark, ancestor;
    bool expected;
  };
  const Case cases[] = {
      {grandchild, top, true},  {grandchild, child, true}, {grandchild, grandchild, true},
      {grandchild, root, true}, {root, root, true},        {top, child, false},
      {other, top, false},      {root, top, false},        {grandchild, other, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.mark.is_descendant_of(c.ancestor), c.expected)
        << c.mark.value << " of " << c.ancestor.value;
  }
}

TEST(Hygiene, UnknownValuesAnswerAsRootAndEmpty) {
  HygieneGlobals globals;
  HygieneScope scope(globals);
  HygieneMark stranger(123456);
  EXPECT_EQ(stranger.parent(), HygieneMark::root());
  EXPECT_TRUE(stranger.is_descendant_of(HygieneMark::root()));
  EXPECT_EQ(HygieneContext(98765).outer(), HygieneMark::root());
  EXPECT_EQ(HygieneContext(98765).remove_mark(), HygieneContext::empty());
  // A fresh mark under an unknown parent hangs under the root.
  HygieneMark m = HygieneMark::fresh(stranger);
  EXPECT_EQ(m.parent(), HygieneMark::root());
}

TEST(HygieneScope, EachInstanceKeepsItsOwnTablesAndScopesRestore) {
  HygieneGlobals a, b;
  HygieneGlobals* before = HygieneGlobals::installed();
  {
    HygieneScope sa(a);
    EXPECT_EQ(&HygieneGlobals::current(), &a);
    HygieneMark::fresh();
    try {
      HygieneScope sb(b);
      EXPECT_EQ(&HygieneGlobals::current(), &b);
      HygieneMark::fresh();
      HygieneMark::fresh();
      throw std::runtime_error("pass failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(&HygieneGlobals::current(), &a);
  }
  EXPECT_EQ(HygieneGlobals::installed(), before);
  EXPECT_EQ(a.mark_count(), 2u);  // the root and one fresh mark
  EXPECT_EQ(b.mark_count(), 3u);
}

TEST(Hygiene, ConcurrentRequestsOnOneTableAgree) {
  HygieneGlobals globals;
  HygieneMark shared;
  {
    HygieneScope scope(globals);
    shared = HygieneMark::fresh();
  }
  constexpr int kThreads = 8, kRounds = 300;
  std::vector<std::vector<uint32_t>> contexts(kThreads), marks(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HygieneScope scope(globals);
      for (int i = 0; i < kRounds; ++i) {
        contexts[t].push_back(HygieneContext::empty().apply_mark(shared).value);
        marks[t].push_back(HygieneMark::fresh(shared).value);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::vector<uint32_t> all_marks;
  for (int t = 0; t < kThreads; ++t) {
    for (uint32_t c : contexts[t]) EXPECT_EQ(c, contexts[0][0]);
    all_marks.insert(all_marks.end(), marks[t].begin(), marks[t].end());
  }
  std::sort(all_marks.begin(), all_marks.end());
  EXPECT_EQ(std::adjacent_find(all_marks.begin(), all_marks.end()), all_marks.end());
  EXPECT_EQ(globals.mark_count(), size_t{2 + kThreads * kRounds});
  EXPECT_EQ(globals.context_count(), 2u);
}

// Threads applying many marks at once, each in its own order: every pair
// gets one context whichever thread asks first, numbers stay unique, and
// each context knows its mark and parent. Enough pairs to grow the tables
// well past their first allocation while other threads read them.
TEST(Hygiene, ConcurrentlyAppliedPairsGetOneContextEach) {
  HygieneGlobals globals;
  constexpr int kThreads = 8, kMarks = 3000;
  std::vector<HygieneMark> marks;
  HygieneContext base;
  {
    HygieneScope scope(globals);
    for (int i = 0; i < kMarks; ++i) marks.push_back(HygieneMark::fresh());
    base = HygieneContext::empty().apply_mark(marks[0]);
  }
  // seen[t][i]: what thread t got for the pair (base, marks[i]).
  std::vector<std::vector<uint32_t>> seen(kThreads, std::vector<uint32_t>(kMarks));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HygieneScope scope(globals);
      for (int n = 0; n < kMarks; ++n) {
        // Odd threads walk the marks backwards, so that pairs meet from
        // both sides.
        const int i = t % 2 == 0 ? n : kMarks - 1 - n;
        seen[t][i] = base.apply_mark(marks[i]).value;
      }
    });
  }
  for (auto& th : threads) th.join();

  HygieneScope scope(globals);
  std::vector<uint32_t> values = seen[0];
  for (int i = 0; i < kMarks; ++i) {
    for (int t = 1; t < kThreads; ++t) ASSERT_EQ(seen[t][i], seen[0][i]) << "mark " << i;
    const HygieneContext c(seen[0][i]);
    EXPECT_EQ(c.outer(), marks[i]);
    EXPECT_EQ(c.remove_mark(), base);
    // Asked again on this thread, whose cache has never seen it.
    EXPECT_EQ(base.apply_mark(marks[i]), c);
  }
  std::sort(values.begin(), values.end());
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
  EXPECT_EQ(globals.context_count(), size_t{2 + kMarks});  // empty, base, one per mark
}

// A mark's first pair is kept apart from the shared table of pairs, and
// every later pair of the same mark goes to that table: threads applying
// fresh marks to several contexts at once, each thread starting from
// another context, must still get one context per pair, each knowing its
// mark and parent, and no context number made and thrown away.
TEST(Hygiene, AMarkAppliedToManyContextsAtOnceGetsOneContextPerPair) {
  HygieneGlobals globals;
  constexpr int kThreads = 8, kMarks = 500, kBases = 4;
  std::vector<HygieneMark> marks;
  std::vector<HygieneContext> bases;
  size_t contexts_before = 0;
  {
    HygieneScope scope(globals);
    bases.push_back(HygieneContext::empty());
    for (int b = 1; b < kBases; ++b) bases.push_back(bases.back().apply_mark(HygieneMark::fresh()));
    for (int i = 0; i < kMarks; ++i) marks.push_back(HygieneMark::fresh());
    contexts_before = globals.context_count();
  }
  // seen[t][b * kMarks + i]: what thread t got for (bases[b], marks[i]).
  std::vector<std::vector<uint32_t>> seen(kThreads, std::vector<uint32_t>(kBases * kMarks));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      HygieneScope scope(globals);
      for (int i = 0; i < kMarks; ++i) {
        for (int n = 0; n < kBases; ++n) {
          const int b = (n + t) % kBases;
          seen[t][b * kMarks + i] = bases[b].apply_mark(marks[i]).value;
        }
      }
    });
  }
  for (auto& th : threads) th.join();

  HygieneScope scope(globals);
  std::vector<uint32_t> values = seen[0];
  for (int b = 0; b < kBases; ++b) {
    for (int i = 0; i < kMarks; ++i) {
      const int at = b * kMarks + i;
      for (int t = 1; t < kThreads; ++t) {
        ASSERT_EQ(seen[t][at], seen[0][at]) << "base " << b << ", mark " << i;
      }
      const HygieneContext c(seen[0][at]);
      EXPECT_EQ(c.outer(), marks[i]);
      EXPECT_EQ(c.remove_mark(), bases[b]);
      EXPECT_EQ(bases[b].apply_mark(marks[i]), c);
    }
  }
  std::sort(values.begin(), values.end());
  EXPECT_EQ(std::adjacent_find(values.begin(), values.end()), values.end());
  EXPECT_EQ(globals.context_count(), contexts_before + size_t{kBases * kMarks});
}

// Each thread remembers the pairs it applied recently; a table made after
// another was dropped, quite possibly at the same address, must not be
// answered from what the thread remembers of the old one.
TEST(Hygiene, ANewTableIsNotAnsweredFromADroppedOnesPairs) {
  for (int round = 0; round < 4; ++round) {
    HygieneGlobals globals;
    HygieneScope scope(globals);
    HygieneMark first = HygieneMark::fresh();
    HygieneMark second = HygieneMark::fresh();
    // Even rounds apply `second` first, odd ones `first`: the same pair gets
    // context 1 in one round and 2 in the next.
    HygieneMark early = round % 2 == 0 ? second : first;
    HygieneMark late = round % 2 == 0 ? first : second;
    HygieneContext a = HygieneContext::empty().apply_mark(early);
    HygieneContext b = HygieneContext::empty().apply_mark(late);
    EXPECT_EQ(a.value, 1u) << "round " << round;
    EXPECT_EQ(b.value, 2u) << "round " << round;
    EXPECT_EQ(a.outer(), early);
    EXPECT_EQ(b.outer(), late);
  }
}

// There is no default table: every way to the tables fails as an internal
// failure on a thread with none installed, in every build, and the failure
// reads as a failed request at the request boundary.
TEST(Hygiene, NoTablesInstalledIsAnInternalFailure) {
  ASSERT_EQ(HygieneGlobals::installed(), nullptr);
  const std::pair<const char*, std::function<void()>> uses[] = {
      {"current", [] { HygieneGlobals::current(); }},
      {"fresh", [] { HygieneMark::fresh(); }},
      {"parent", [] { HygieneMark(1).parent(); }},
      {"is_descendant_of", [] { HygieneMark(1).is_descendant_of(HygieneMark::root()); }},
      {"apply_mark", [] { HygieneContext::empty().apply_mark(HygieneMark(1)); }},
      {"outer", [] { HygieneContext(1).outer(); }},
      {"remove_mark", [] { HygieneContext(1).remove_mark(); }},
  };
  const std::string expected =
      "no hygiene tables are installed on this thread (a HygieneScope must be active)";
  for (const auto& [name, use] : uses) {
    try {
      use();
      ADD_FAILURE() << name << " read tables that were never installed";
    } catch (const kuv_common::InternalFailure& failure) {
      EXPECT_EQ(failure.what(), expected) << name;
    }
  }
  EXPECT_EQ(kuv_common::report_internal_failure(std::make_exception_ptr(
                kuv_common::InternalFailure(expected, std::source_location::current()))),
            "failed to handle: " + expected);

  // A thread of its own starts with nothing installed; its scope installs
  // the table for as long as it lasts.
  HygieneGlobals globals;
  {
    HygieneScope scope(globals);
    std::thread([&] {
      EXPECT_THROW(HygieneMark::fresh(), kuv_common::InternalFailure);
      HygieneScope inner(globals);
      EXPECT_EQ(HygieneMark::fresh().parent(), HygieneMark::root());
    }).join();
  }
  EXPECT_EQ(globals.mark_count(), 2u);
  EXPECT_THROW(HygieneMark::fresh(), kuv_common::InternalFailure);
}

// Numbers reach each thread in blocks; whatever way threads come and go,
// every number is handed out once and the counts stay exact.
TEST(Hygiene, NumbersStayUniqueAndCountedAsThreadsComeAndGo) {
  HygieneGlobals globals;
  std::vector<uint32_t> marks;
  std::vector<uint32_t> contexts;
  std::mutex seen;
  auto work = [&](int rounds) {
    HygieneScope scope(globals);
    for (int i = 0; i < rounds; ++i) {
      const HygieneMark mark = HygieneMark::fresh();
      const HygieneContext ctxt = HygieneContext::empty().apply_mark(mark);
      std::lock_guard lock(seen);
      marks.push_back(mark.value);
      contexts.push_back(ctxt.value);
    }
  };
  // Waves of threads, each wave started after the last ended, with more
  // numbers than a block holds on some threads and fewer on others.
  constexpr int kWaves = 6, kThreads = 5;
  for (int wave = 0; wave < kWaves; ++wave) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, 1 + (wave * 37 + t * 11) % 150);
    for (auto& th : threads) th.join();
  }
  for (auto* numbers : {&marks, &contexts}) {
    std::sort(numbers->begin(), numbers->end());
    EXPECT_EQ(std::adjacent_find(numbers->begin(), numbers->end()), numbers->end());
    EXPECT_EQ(std::count(numbers->begin(), numbers->end(), 0u), 0);
  }
  EXPECT_EQ(globals.mark_count(), marks.size() + 1);
  EXPECT_EQ(globals.context_count(), contexts.size() + 1);
}

// Used by one thread at a time, a table hands out consecutive numbers: a
// thread that starts after another ended takes up the numbers it left, and
// a thread going back to a table it left for others goes on where it was.
TEST(Hygiene, OneThreadAtATimeGetsConsecutiveNumbers) {
  HygieneGlobals globals;
  std::vector<uint32_t> marks;
  for (int t = 0; t < 3; ++t) {
    std::thread([&] {
      HygieneScope scope(globals);
      for (int i = 0; i < 5; ++i) marks.push_back(HygieneMark::fresh().value);
    }).join();
  }
  for (size_t i = 0; i < marks.size(); ++i) EXPECT_EQ(marks[i], i + 1) << i;

  // More tables than a thread keeps at hand, visited in turn.
  constexpr size_t kTables = 7, kRounds = 10;
  std::vector<std::unique_ptr<HygieneGlobals>> tables;
  for (size_t t = 0; t < kTables; ++t) tables.push_back(std::make_unique<HygieneGlobals>());
  for (size_t round = 0; round < kRounds; ++round) {
    for (size_t t = 0; t < kTables; ++t) {
      HygieneScope scope(*tables[t]);
      EXPECT_EQ(HygieneMark::fresh().value, round + 1) << "table " << t;
    }
  }
  for (const auto& table : tables) EXPECT_EQ(table->mark_count(), kRounds + 1);
}

// A thread may outlive a table it made numbers in, and a table may outlive
// the threads that used it; neither end reaches into the other.
TEST(Hygiene, TablesAndThreadsEndInEitherOrder) {
  auto table = std::make_unique<HygieneGlobals>();
  std::thread([&] {
    {
      HygieneScope scope(*table);
      HygieneMark::fresh();
    }
    table.reset();
    HygieneGlobals next;
    HygieneScope scope(next);
    EXPECT_EQ(HygieneMark::fresh().value, 1u);
  }).join();
  EXPECT_EQ(table, nullptr);

  HygieneGlobals lasting;
  std::thread([&] {
    HygieneScope scope(lasting);
    HygieneMark::fresh();
  }).join();
  HygieneScope scope(lasting);
  EXPECT_EQ(HygieneMark::fresh().value, 2u);
  EXPECT_EQ(lasting.mark_count(), 3u);
}

}  // namespace
