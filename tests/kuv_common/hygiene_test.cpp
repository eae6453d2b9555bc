#include "kuv_common/hygiene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

}  // namespace
