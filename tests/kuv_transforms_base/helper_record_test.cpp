// The helper usage record and the thread's record slot.
#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "helpers_seam.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/helpers/record.hpp"

namespace {

using namespace kuv_transforms_base::helpers;

// Asks about each index below kHelperCount in turn, so the result is ascending and free of
// duplicates, and compares equal to a literal list whatever order the flags were set in.
std::vector<size_t> used(const Helpers& record) {
  std::vector<size_t> out;
  for (size_t i = 0; i < kHelperCount; ++i)
    if (record.is_used(i)) out.push_back(i);
  return out;
}

class HelperRecord : public ::testing::Test {
 protected:
  // Must stay above scope_, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_{globals_};
};

TEST_F(HelperRecord, NewRecordsHaveNoFlagsAndMarksOfTheirOwn) {
  Helpers inline_record(false);
  Helpers external_record(true);
  Helpers defaulted;
  EXPECT_FALSE(inline_record.external());
  EXPECT_TRUE(external_record.external());
  EXPECT_FALSE(defaulted.external());
  for (const Helpers* r : {&inline_record, &external_record, &defaulted}) {
    EXPECT_EQ(used(*r), std::vector<size_t>{});
    EXPECT_FALSE(r->any_used());
    EXPECT_EQ(r->mark().mark().parent(), kuv_common::HygieneMark::root());
  }
  EXPECT_NE(inline_record.mark().mark(), external_record.mark().mark());
  EXPECT_NE(external_record.mark().mark(), defaulted.mark().mark());
  EXPECT_NE(inline_record.mark().context(), external_record.mark().context());
  EXPECT_EQ(inline_record.mark().context(),
            kuv_common::HygieneContext::empty().apply_mark(inline_record.mark().mark()));
}

TEST_F(HelperRecord, ExtendFromAddsTheOtherRecordsFlagsAndNothingElse) {
  Helpers a(false);
  Helpers b(true);
  HelpersTestAccess::mark_used(a, 2);
  HelpersTestAccess::mark_used(a, 16);
  HelpersTestAccess::mark_used(b, 16);
  HelpersTestAccess::mark_used(b, 94);
  // A copy taken before the extension and the move, so the later comparisons show that neither
  // gave the flags a different mark.
  auto mark = a.mark().mark();

  a.extend_from(Helpers(false));  // all clear: no change
  EXPECT_EQ(used(a), (std::vector<size_t>{2, 16}));

  // Index 16 is set on both sides: {2, 16} extended by {16, 94} gives {2, 16, 94}. b is external
  // and a is not, so the check on a below shows that the mode does not travel with the flags.
  a.extend_from(b);
  EXPECT_EQ(used(a), (std::vector<size_t>{2, 16, 94}));
  EXPECT_EQ(used(b), (std::vector<size_t>{16, 94}));
  EXPECT_EQ(a.mark().mark(), mark);
  EXPECT_FALSE(a.external());
  EXPECT_TRUE(a.any_used());

  // A record moved into a shared holder keeps what it had.
  Helpers moved(std::move(a));
  EXPECT_EQ(used(moved), (std::vector<size_t>{2, 16, 94}));
  EXPECT_EQ(moved.mark().mark(), mark);
}

// Eight threads set flags on one shared record and extend a second shared
// record from records of their own, all at once: every flag set anywhere
// ends up set, none other.
TEST_F(HelperRecord, FlagsSetAndExtendedFromSeveralThreadsAtOnce) {
  constexpr size_t kThreads = 8;
  Helpers shared(false);
  Helpers merged(false);
  std::vector<std::unique_ptr<Helpers>> parts;
  for (size_t t = 0; t < kThreads; ++t) parts.push_back(std::make_unique<Helpers>(false));
  // Part t uses the indexes congruent to t mod 8 below 64 and entry 90.
  for (size_t t = 0; t < kThreads; ++t) {
    // Part 3, for example, sets 3, 11, 19 and so on up to 59. The parts do not overlap below 64,
    // while 90 is in each of them, so all threads also extend merged with one common flag.
    for (size_t i = t; i < 64; i += kThreads) HelpersTestAccess::mark_used(*parts[t], i);
    HelpersTestAccess::mark_used(*parts[t], 90);
  }
  // Holds each thread until all eight have arrived, so that the first cannot finish its rounds
  // before the last has started.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int round = 0; round < 200; ++round) {
        // Neighbouring indexes belong to different threads, so a lost update between them would
        // show as a gap. Later rounds set flags that are already set, which must leave them set.
        for (size_t i = t; i < kHelperCount; i += kThreads) HelpersTestAccess::mark_used(shared, i);
        merged.extend_from(*parts[t]);
      }
    });
  }
  // The threads use the locals above by reference, so they must end before the records are read.
  for (auto& th : threads) th.join();
  std::vector<size_t> all(kHelperCount);
  for (size_t i = 0; i < kHelperCount; ++i) all[i] = i;
  EXPECT_EQ(used(shared), all);
  std::vector<size_t> expected;
  for (size_t i = 0; i < 64; ++i) expected.push_back(i);
  expected.push_back(90);
  EXPECT_EQ(used(merged), expected);
}

TEST_F(HelperRecord, InstallationsNestAndRestoreOnEveryExit) {
  Helpers a(false);
  Helpers b(true);
  EXPECT_EQ(HELPERS.installed(), nullptr);
  {
    HelpersScope outer(a);
    EXPECT_EQ(&HELPERS.current(), &a);
    // set hands back the callable's result. b is external, so true here shows that the value came
    // from b through both with and set.
    bool inner_ran = HELPERS.set(b, [&] {
      EXPECT_EQ(&HELPERS.current(), &b);
      return HELPERS.with([](const Helpers& r) { return r.external(); });
    });
    EXPECT_TRUE(inner_ran);
    EXPECT_EQ(&HELPERS.current(), &a);
    // The exception must pass through set unchanged, and the next check shows that a was put back
    // during unwinding.
    EXPECT_THROW(HELPERS.set(b, []() -> int { throw std::runtime_error("pass failed"); }),
                 std::runtime_error);
    EXPECT_EQ(&HELPERS.current(), &a);
  }
  EXPECT_EQ(HELPERS.installed(), nullptr);
}

TEST_F(HelperRecord, ReadingTheSlotWithNothingInstalledIsAnInternalFailure) {
  Helpers a(false);
  HelpersScope scope(a);
  // A record installed on this thread is not visible on another one.
  std::string message;
  // Starts as non-null so that the null check after the join proves the other thread stored what
  // it found.
  const Helpers* seen = &a;
  std::thread other([&] {
    seen = HELPERS.installed();
    try {
      HELPERS.with([](const Helpers&) { return 0; });
    } catch (const kuv_common::InternalFailure& failure) {
      // Kept for the check after the join; if nothing is thrown, message stays empty and that
      // comparison fails.
      message = failure.what();
    }
  });
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(message, "no runtime helper record is installed on this thread");
}

}  // namespace
