/*
 * Tests the thread pool behind parallel maps, fork-joins, task scopes and background releases.
 * Most cases fix a thread count, run small jobs and check results, error choice or the threads
 * used. Where the order of events matters, jobs signal each other through atomics and wait with a
 * timeout, so a fault fails the case and does not hang it. Thread count, job order and idle hook
 * are settings shared by the process, so the fixture and the cases put them back.
 */
#include "kuv_common/parallel.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <latch>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kuv_common/failure.hpp"
#include "kuv_common/pool_idle.hpp"

namespace {

namespace par = kuv_common::parallel;
using kuv_common::Error;
using kuv_common::Result;
using namespace std::chrono_literals;

// Waits (without holding a thread of the pool forever) until `done()`; false
// after a generous timeout, so a broken hand-off fails instead of hanging.
template <class F>
bool eventually(F done) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  // The condition is tried before the clock, so one that already holds succeeds at once. Otherwise
  // it is polled about every 100 microseconds, and the monotonic clock keeps changes of the system
  // time out of the limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(100us);
  }
  return true;
}

// Every case starts with the thread count that KUV_THREADS gives (the
// machine's cores without it) and leaves jobs in list order.
class Pool : public ::testing::Test {
 protected:
  void SetUp() override {
    // A count set by one case outlives it, so it is replaced before the next one starts.
    if (!par::configure_from_env()) par::set_thread_count(0);
  }
  void TearDown() override { par::set_job_order(par::JobOrder::List); }
};

// A tree of joins inside maps inside joins, `depth` levels of each: every
// leaf counts one.
size_t nested(int depth) {
  // Each level maps two items and joins two calls in each, so it multiplies the leaves by four.
  // Depth 4 gives 4^4 = 2^8 and depth 6 gives 2^12.
  if (depth == 0) return 1;
  std::vector<int> items{0, 1};
  auto sums = par::parallel_map(items, [depth](int) -> Result<size_t> {
    auto both = par::fork_join([&] { return nested(depth - 1); }, [&] { return nested(depth - 1); });
    if (!both) return std::unexpected(both.error());
    return both->first + both->second;
  });
  // The function returns a bare count, so an error travels on as an exception. The join around the
  // call turns it into an error again.
  if (!sums) throw std::runtime_error(sums.error().message());
  return std::accumulate(sums->begin(), sums->end(), size_t{0});
}

TEST_F(Pool, JoinsAndMapsNestSixDeep) { EXPECT_EQ(nested(6), size_t{1} << 12); }

TEST_F(Pool, FinishesOnFewThreads) {
  // With one thread, a join that merely blocked would leave no thread to run its two sides.
  // Finishing shows that a waiting thread takes on other jobs.
  for (size_t threads : {1, 2}) {
    SCOPED_TRACE(threads);
    par::set_thread_count(threads);
    EXPECT_EQ(par::thread_count(), threads);
    EXPECT_EQ(nested(4), size_t{1} << 8);
  }
}

TEST_F(Pool, MoreJobsThanThreadsKeepListOrder) {
  par::set_thread_count(3);
  std::vector<int> items(10'000);
  std::iota(items.begin(), items.end(), 0);
  const auto caller = std::this_thread::get_id();
  std::mutex mutex;
  std::set<std::thread::id> threads;
  auto squares = par::parallel_map(items, [&](int i) {
    {
      // The inner block ends the lock before the result is computed, so the jobs are serialized
      // only while they record their thread.
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    }
    return int64_t{i} * i;
  });
  ASSERT_TRUE(squares.has_value());
  ASSERT_EQ(squares->size(), items.size());
  for (size_t i = 0; i < items.size(); ++i) ASSERT_EQ((*squares)[i], int64_t(i) * int64_t(i));
  // A caller from outside the pool only waits.
  EXPECT_FALSE(threads.contains(caller));
  // Some of the three threads may never get a job, so this is only an upper bound.
  EXPECT_LE(threads.size(), 3u);
}

size_t stack_size_of_this_thread() {
  pthread_attr_t attr;
  // Stays 0 if the attributes cannot be read, which fails the size checks and does not pass them
  // by accident.
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    // The attributes filled in by pthread_getattr_np may own memory, so they are destroyed once
    // the size is read.
    pthread_attr_destroy(&attr);
  }
  return size;
}

TEST_F(Pool, JobsRunOnStacksAsLargeAsARequests) {
  std::vector<int> items(16);
  auto sizes = par::parallel_map(items, [](int) { return stack_size_of_this_thread(); });
  ASSERT_TRUE(sizes.has_value());
  for (size_t size : *sizes) EXPECT_GE(size, par::kPoolStackSize);
}

// Where a job that its caller may run in place runs: on the caller's thread
// only when it is alone and asked to be; the work it starts goes to the
// pool's threads all the same, with their stacks; what it throws is its
// error.
TEST_F(Pool, ALoneJobRunsInPlaceOnlyWhenAskedAndItsOwnWorkStillGoesToThePool) {
  // What one job saw: whether it ran on the thread of the test, and the smallest stack among the
  // four jobs it started itself.
  struct Where {
    bool on_caller = false;
    size_t smallest_inner_stack = 0;
  };
  const auto caller = std::this_thread::get_id();
  // The caller's id is captured by value and compared inside the job. A negative item selects the
  // throwing path, so one job serves both the success and the failure checks.
  auto job = [caller](int item) -> Result<Where> {
    if (item < 0) throw std::runtime_error("thrown in a lone job");
    std::vector<int> inner(4);
    auto stacks = par::parallel_map(inner, [](int) { return stack_size_of_this_thread(); });
    if (!stacks) return std::unexpected(stacks.error());
    return Where{.on_caller = std::this_thread::get_id() == caller,
                 .smallest_inner_stack = *std::ranges::min_element(*stacks)};
  };
  struct Case {
    const char* name;
    std::vector<int> items;
    bool in_place;
    bool on_caller;
  };
  // The last case asks for running in place but has two items, so the request has no effect and
  // both go to the pool.
  for (const Case& c : {Case{"one item, in place", {1}, true, true},
                        Case{"one item, on the pool", {1}, false, false},
                        Case{"two items, asked in place", {1, 2}, true, false}}) {
    SCOPED_TRACE(c.name);
    auto out = par::parallel_map(c.items, job, par::MapOptions{.lone_item_here = c.in_place});
    ASSERT_TRUE(out.has_value()) << out.error().message();
    for (const Where& where : *out) {
      EXPECT_EQ(where.on_caller, c.on_caller);
      EXPECT_GE(where.smallest_inner_stack, par::kPoolStackSize);
    }
    // The exception must come back as an error value in both modes. Run in place, it would
    // otherwise pass straight through the caller.
    auto thrown = par::parallel_map(std::vector<int>{-1}, job,
                                    par::MapOptions{.lone_item_here = c.in_place});
    ASSERT_FALSE(thrown.has_value());
    EXPECT_NE(thrown.error().message().find("thrown in a lone job"), std::string::npos);
  }

  // The same job and checks as in the table, started through run_here, which takes a single
  // callable and no list.
  auto here = par::run_here([&] { return job(1); });
  ASSERT_TRUE(here.has_value()) << here.error().message();
  EXPECT_TRUE(here->on_caller);
  EXPECT_GE(here->smallest_inner_stack, par::kPoolStackSize);
  auto thrown = par::run_here([&] { return job(-1); });
  ASSERT_FALSE(thrown.has_value());
  EXPECT_NE(thrown.error().message().find("thrown in a lone job"), std::string::npos);
}

TEST_F(Pool, EmptyMapSucceeds) {
  std::vector<int> none;
  auto out = par::parallel_map(none, [](int i) { return i; });
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->empty());
}

TEST_F(Pool, MapReportsFirstErrorInListOrderWhenALaterItemFailsFirst) {
  par::set_thread_count(4);
  std::atomic<bool> later_failed{false};
  std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7};
  auto out = par::parallel_map(items, [&](int i) -> Result<int> {
    if (i == 6) {
      // Raised just before the error is returned, which lets item 2 go on. The flag is atomic
      // because the two items run on different threads.
      later_failed = true;
      return kuv_common::fail("item 6");
    }
    if (i == 2) {
      // Item 2 fails only after item 6 has got that far. Reporting whichever error came in first
      // would then tend to give "item 6". The separate "timed out" text keeps a stalled run apart
      // from the expected error.
      if (!eventually([&] { return later_failed.load(); })) return kuv_common::fail("timed out");
      return kuv_common::fail("item 2");
    }
    return i;
  });
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), "item 2");
}

TEST_F(Pool, SkippingNeverSkipsAJobBeforeTheFirstFailure) {
  struct Case {
    size_t threads;
    bool later_ones_skipped;  // with one thread items run in list order
  };
  for (const Case& c : {Case{1, true}, Case{4, false}, Case{8, false}}) {
    SCOPED_TRACE(c.threads);
    par::set_thread_count(c.threads);
    std::vector<int> items(64);
    std::iota(items.begin(), items.end(), 0);
    // Sized once and never grown, since atomics cannot be moved. Each flag starts as false.
    std::vector<std::atomic<bool>> ran(items.size());
    auto out = par::parallel_map(
        items,
        [&](int i) -> Result<int> {
          ran[i] = true;
          if (i == 20) return kuv_common::fail("item 20");
          return i;
        },
        {.skip_after_failure = true});
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().message(), "item 20");
    // Items 0 to 20 must have run even with skipping on. An earlier item left out might have
    // failed too, and then "item 20" would not be the first error in list order.
    for (int i = 0; i <= 20; ++i) EXPECT_TRUE(ran[i]) << "item " << i << " was skipped";
    // One thread reaches item 20 before 21 to 63 have started. With more threads some of those may
    // already be running, so nothing is claimed about them.
    if (c.later_ones_skipped) {
      for (size_t i = 21; i < items.size(); ++i) EXPECT_FALSE(ran[i]) << "item " << i << " ran";
    }
  }
}

TEST_F(Pool, BothSidesFailingGiveTheLeftErrorWhicheverEndsFirst) {
  par::set_thread_count(2);
  for (bool left_ends_first : {true, false}) {
    SCOPED_TRACE(left_ends_first);
    std::atomic<bool> first_done{false};
    auto side = [&](bool first, const char* name) {
      // The name and the role are copied because the parameters of side are gone when the job
      // runs. The flag is shared by reference and outlives the join, which waits for both sides.
      return [&, first, name]() -> Result<int> {
        if (first) {
          first_done = true;
        } else if (!eventually([&] { return first_done.load(); })) {
          return kuv_common::fail("timed out");
        }
        return kuv_common::fail(name);
      };
    };
    // Exactly one side gets the leading role, and the other waits for it. The left error must win
    // in both rounds, so the choice goes by position and not by time.
    auto out = par::fork_join(side(left_ends_first, "left"), side(!left_ends_first, "right"));
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().message(), "left");
  }
}

TEST_F(Pool, ForkJoinKeepsBothResults) {
  auto out = par::fork_join([] { return std::string("a"); }, [] { return 2; });
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->first, "a");
  EXPECT_EQ(out->second, 2);
  // A single failing side makes the whole join fail, and the value of the other side is not
  // returned.
  auto one_fails =
      par::fork_join([] { return 1; }, []() -> Result<int> { return kuv_common::fail("r"); });
  ASSERT_FALSE(one_fails.has_value());
  EXPECT_EQ(one_fails.error().message(), "r");
}

TEST_F(Pool, AThrownFailureReachesTheCallerAsTheJobsError) {
  std::vector<int> items{0, 1, 2, 3};
  auto mapped = par::parallel_map(items, [](int i) {
    if (i == 1) throw std::runtime_error("thrown in item 1");
    return i;
  });
  ASSERT_FALSE(mapped.has_value());
  EXPECT_NE(mapped.error().message().find("thrown in item 1"), std::string::npos);

  // The second job has a declared int result but no return statement, so internal_failure must not
  // return normally. Its message has to arrive just as a thrown one does.
  auto joined = par::fork_join([] { return 0; },
                               []() -> int { kuv_common::internal_failure("broken invariant"); });
  ASSERT_FALSE(joined.has_value());
  EXPECT_NE(joined.error().message().find("broken invariant"), std::string::npos);

  // A job in a scope has no result to carry the error, so the scope itself reports it.
  auto scoped = par::task_scope([](par::TaskScope<>& scope) {
    scope.spawn([] { throw std::runtime_error("thrown in a scope"); });
  });
  ASSERT_FALSE(scoped.has_value());
  EXPECT_NE(scoped.error().message().find("thrown in a scope"), std::string::npos);
}

TEST_F(Pool, ScopeWaitsForEveryJobItsJobsStartedToo) {
  for (auto order : {par::JobOrder::List, par::JobOrder::Shuffled}) {
    par::set_job_order(order, 7);
    std::atomic<int> done{0};
    auto out = par::task_scope([&](par::TaskScope<>& scope) {
      // Each of the 40 jobs starts one more and both add one, which makes 80. The inner jobs are
      // started by running jobs, often after this loop has ended, so waiting only for those
      // started here would count too few.
      for (int i = 0; i < 40; ++i) {
        scope.spawn([&] {
          std::this_thread::sleep_for(200us);
          scope.spawn([&] {
            std::this_thread::sleep_for(200us);
            ++done;
          });
          ++done;
        });
      }
    });
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(done.load(), 80);
  }
}

TEST_F(Pool, ScopeReportsTheFirstErrorInStartOrder) {
  par::set_thread_count(4);
  std::atomic<bool> later_failed{false};
  auto out = par::task_scope([&](par::TaskScope<>& scope) {
    scope.spawn([] {});
    // The first job succeeds, the second waits for the third to reach its failure, and then both
    // have failed. Start order picks "second", though "third" was ready earlier.
    scope.spawn([&]() -> Result<void> {
      if (!eventually([&] { return later_failed.load(); })) return kuv_common::fail("timed out");
      return kuv_common::fail("second");
    });
    scope.spawn([&]() -> Result<void> {
      later_failed = true;
      return kuv_common::fail("third");
    });
  });
  ASSERT_FALSE(out.has_value());
  EXPECT_EQ(out.error().message(), "second");
}

TEST_F(Pool, ADetachedReleaseRunsAfterItsCallerReturned) {
  // The release waits until the caller has returned: a release that was
  // waited for would time out instead.
  struct Owned {
    std::shared_ptr<std::latch> caller_returned;
    std::shared_ptr<std::atomic<int>> outcome;  // 1 released, 2 timed out
    ~Owned() {
      // An object whose fields were never set has nothing to report, and the pointers used below
      // would be null.
      if (!outcome) return;
      // A latch's try_wait may return false now and then even at zero, so it is polled and not
      // asked once.
      const bool returned = eventually([&] { return caller_returned->try_wait(); });
      outcome->store(returned ? 1 : 2);
    }
  };
  // Both are shared with the released object, which keeps them alive even if the test gives up
  // first.
  auto caller_returned = std::make_shared<std::latch>(1);
  auto outcome = std::make_shared<std::atomic<int>>(0);
  auto owned = std::make_unique<Owned>();
  owned->caller_returned = caller_returned;
  owned->outcome = outcome;
  par::release_later(std::move(owned));
  // Reached only once release_later has returned. If that call ran the destructor itself, the
  // latch would still be closed and the outcome would become 2 after the timeout.
  caller_returned->count_down();
  ASSERT_TRUE(eventually([&] { return outcome->load() != 0; }));
  EXPECT_EQ(outcome->load(), 1);
}

TEST_F(Pool, WaitingForReleasesReturnsOnceEveryReleaseHandedOverHasRun) {
  // Slow releases on pools of two sizes: the first pool's arena is retired
  // with its release still queued or running, and the wait covers it too.
  struct Slow {
    std::shared_ptr<std::atomic<int>> done;
    ~Slow() {
      // Only objects that were given the counter sleep and count.
      if (!done) return;
      std::this_thread::sleep_for(30ms);
      done->fetch_add(1);
    }
  };
  auto done = std::make_shared<std::atomic<int>>(0);
  auto slow = [&] {
    auto owned = std::make_unique<Slow>();
    owned->done = done;
    return owned;
  };
  par::set_thread_count(2);
  for (int i = 0; i < 3; ++i) par::release_later(slow());
  // The count changes while the three slow releases are probably unfinished, so the wait below has
  // to cover work from both pools: 3 + 2 = 5.
  par::set_thread_count(1);
  for (int i = 0; i < 2; ++i) par::release_later(slow());
  par::wait_for_releases();
  EXPECT_EQ(done->load(), 5);
  // Nothing pending: returns at once.
  par::wait_for_releases();
  EXPECT_EQ(done->load(), 5);
}

TEST_F(Pool, AReleaseStillRunningAtExitDoesNotCrashTheProcess) {
  // The threadsafe style starts the test program afresh for the child process. A plain fork would
  // copy the pool's state but not its threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct Slow {
          // Two seconds outlast the 50 ms that the child waits before it exits, so the release
          // should still be asleep at that moment.
          ~Slow() { std::this_thread::sleep_for(2s); }
        };
        par::release_later(std::make_unique<Slow>());
        std::this_thread::sleep_for(50ms);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// The threads the idle hook has run on, for the case below.
std::mutex g_idle_mutex;
// Filled by pool threads and read by the test, so it is touched only under the mutex above.
std::set<std::thread::id> g_idle_threads;

void record_idle_thread() noexcept {
  std::lock_guard lock(g_idle_mutex);
  g_idle_threads.insert(std::this_thread::get_id());
}

TEST_F(Pool, EveryThreadThatRanAJobRunsTheIdleHookOnceItRunsOutOfWork) {
  {
    // Ids from an earlier run must not count. The block gives the lock back before the jobs start,
    // because the hook takes the same mutex.
    std::lock_guard lock(g_idle_mutex);
    g_idle_threads.clear();
  }
  par::set_idle_hook(&record_idle_thread);
  std::mutex mutex;
  std::set<std::thread::id> ran;
  std::vector<int> items(64);
  auto out = par::parallel_map(items, [&](int) {
    // The short sleep keeps one thread from finishing the list before the others have taken a job.
    std::this_thread::sleep_for(1ms);
    std::lock_guard lock(mutex);
    ran.insert(std::this_thread::get_id());
  });
  ASSERT_TRUE(out.has_value());
  const bool all_idle = eventually([&] {
    // The lock is taken afresh for each poll, so the hook can get in between. std::includes needs
    // sorted ranges, which std::set provides. Other idle threads may be in the set as well, so it
    // is not compared for equality.
    std::lock_guard lock(g_idle_mutex);
    return std::includes(g_idle_threads.begin(), g_idle_threads.end(), ran.begin(), ran.end());
  });
  // Removed before the result is checked, so that later cases run without it even when this one
  // fails.
  par::set_idle_hook(nullptr);
  EXPECT_TRUE(all_idle);
  std::lock_guard lock(g_idle_mutex);
  // Only the pool's own threads leave its work: the caller only waited.
  EXPECT_EQ(g_idle_threads.count(std::this_thread::get_id()), 0u);
}

TEST_F(Pool, ResultsDoNotDependOnStartOrder) {
  auto work = [] {
    std::vector<int> items(200);
    std::iota(items.begin(), items.end(), 0);
    return par::parallel_map(items, [](int i) {
      std::vector<int> inner{i, i + 1, i + 2};
      auto parts = par::parallel_map(inner, [](int j) { return std::to_string(j); });
      // Item 10 gives "101112", so a swapped or misplaced part changes the text. Both the inner
      // and the outer map are put to the test.
      return parts->at(0) + parts->at(1) + parts->at(2);
    });
  };
  auto expected = work();
  ASSERT_TRUE(expected.has_value());
  struct Case {
    par::JobOrder order;
    uint64_t seed;
  };
  for (const Case& c : {Case{par::JobOrder::Reverse, 0}, Case{par::JobOrder::Shuffled, 1},
                        Case{par::JobOrder::Shuffled, 2}}) {
    SCOPED_TRACE(c.seed);
    par::set_job_order(c.order, c.seed);
    // Compares the full lists, order included, with the run made in list order.
    EXPECT_EQ(work(), expected);
  }
}

TEST_F(Pool, JobsStartInTheConfiguredOrder) {
  // With one thread the jobs run one after another, so the order of the push_backs is the order of
  // starting, and the plain vector needs no lock.
  par::set_thread_count(1);
  std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7};
  auto started = [&] {
    std::vector<int> seen;
    EXPECT_TRUE(par::parallel_map(items, [&](int i) {
                  seen.push_back(i);
                  return i;
                }).has_value());
    return seen;
  };
  EXPECT_EQ(started(), items);
  par::set_job_order(par::JobOrder::Reverse);
  EXPECT_EQ(started(), (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
  par::set_job_order(par::JobOrder::Shuffled, 3);
  const auto shuffled = started();
  EXPECT_NE(shuffled, items);
  // The multisets match only if each job ran exactly once, whatever the order.
  EXPECT_EQ(std::multiset<int>(shuffled.begin(), shuffled.end()),
            std::multiset<int>(items.begin(), items.end()));
  EXPECT_EQ(started(), shuffled) << "the same seed starts jobs in the same order";
}

// Right-nested: each level's wait runs the next level, so the waits nest.
int chain(int links) {
  // Each link adds one, so chain(3) is 1 + 1 + 1 + 0 = 3 and the result equals the number of
  // links. A lost link would show in the sum.
  if (links == 0) return 0;
  auto out = par::fork_join([] { return 1; }, [links] { return chain(links - 1); });
  return out->first + out->second;
}

// ThreadSanitizer records the stack at every hand-off between threads and
// stops the process on one of more than 65,536 frames: with the test code
// unoptimized there, a link takes over a dozen, so that build checks 3,000
// links (the others, the whole chain).
#if defined(__SANITIZE_THREAD__)
constexpr int kChainLinks = 3'000;
#else
constexpr int kChainLinks = 10'000;
#endif

TEST_F(Pool, TenThousandNestedForkJoinsRunOnPoolThreads) {
  const auto caller = std::this_thread::get_id();
  // The left side reports whether it left the calling thread, while the right side builds the deep
  // chain. Its waits nest on one stack, so it depends on the large stacks of the pool's threads.
  auto out = par::fork_join([&] { return std::this_thread::get_id() != caller; },
                            [] { return chain(kChainLinks); });
  ASSERT_TRUE(out.has_value());
  EXPECT_TRUE(out->first);
  EXPECT_EQ(out->second, kChainLinks);
}

TEST_F(Pool, ThreadCountFromTheEnvironmentIsTakenAsGiven) {
  const char* before = std::getenv("KUV_THREADS");
  // Copied because the setenv calls below may invalidate the pointer from getenv. After this the
  // pointer is used only to tell an unset variable from an empty one.
  const std::string saved = before ? before : "";
  struct Case {
    const char* text;
    bool taken;
  };
  for (const Case& c : {Case{"12", true}, Case{"0", false}, Case{"x", false}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    // A count of 5 makes a refused value visible: the setting must still be 5 afterwards, neither
    // 0 nor a default.
    par::set_thread_count(5);
    setenv("KUV_THREADS", c.text, 1);
    EXPECT_EQ(par::configure_from_env(), c.taken);
    EXPECT_EQ(par::thread_count(), c.taken ? 12u : 5u);
  }
  // Twelve jobs that each wait for all twelve: only twelve threads at once,
  // whatever the machine's cores, let them finish.
  setenv("KUV_THREADS", "12", 1);
  par::configure_from_env();
  std::atomic<int> arrived{0};
  std::vector<int> items(12);
  auto out = par::parallel_map(items, [&](int) -> Result<int> {
    ++arrived;
    if (!eventually([&] { return arrived.load() == 12; }))
      return kuv_common::fail("too few threads");
    return 0;
  });
  // The environment is put back before the final check, since later cases read it in SetUp. A
  // variable that was not set is removed again and not left empty.
  if (before) {
    setenv("KUV_THREADS", saved.c_str(), 1);
  } else {
    unsetenv("KUV_THREADS");
  }
  EXPECT_TRUE(out.has_value()) << out.error().message();
}

}  // namespace
