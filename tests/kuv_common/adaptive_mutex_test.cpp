#include "kuv_common/adaptive_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "run_in_threads.hpp"

namespace {

using kuv_common::AdaptiveMutex;

// Threads that add to a plain counter under the lock lose no addition: the
// lock excludes, whether a thread got it while spinning or after sleeping.
// Long holds now and then make some waiters give up spinning and sleep.
TEST(AdaptiveMutex, ExcludesWhetherWaitersSpinOrSleep) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  AdaptiveMutex mutex;
  long counter = 0;
  kuv_common_test::run_in_threads(kThreads, [&](int t) {
    for (int i = 0; i < kRounds; ++i) {
      std::lock_guard lock(mutex);
      const long seen = counter;
      if ((i + t) % 4096 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
      counter = seen + 1;
    }
  });
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

TEST(AdaptiveMutex, TryLockFailsWhileAnotherThreadHoldsIt) {
  AdaptiveMutex mutex;
  std::atomic<bool> held{false}, tried{false};
  std::thread holder([&] {
    std::lock_guard lock(mutex);
    held = true;
    while (!tried) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  EXPECT_FALSE(mutex.try_lock());
  tried = true;
  holder.join();
  ASSERT_TRUE(mutex.try_lock());
  mutex.unlock();
}

}  // namespace
