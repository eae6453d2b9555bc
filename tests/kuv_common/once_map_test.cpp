/*
 * Checks that OnceMap runs the creation callback once per key and hands the stored value to
 * whoever asks. Two tests let many threads race, one for a single key and one over a shared range
 * of keys, and count the creations with an atomic. The last makes a creation throw, which must
 * leave the key free for another try.
 */
#include "kuv_common/once_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run_in_threads.hpp"

using kuv_common::OnceMap;

TEST(OnceMap, SixteenThreadsAskingForOneNewKeyGetOneValueFromOneCreation) {
  constexpr int kThreads = 16;
  OnceMap<std::string, std::shared_ptr<int>> map;
  std::atomic<int> creations{0};
  std::vector<std::shared_ptr<int>> got(kThreads);
  kuv_common_test::run_in_threads(kThreads, [&](int t) {
    // Each thread writes only its own slot, so the vector needs no lock.
    got[t] = map.get_or_create("main.ts", [&] {
      creations.fetch_add(1);
      // Widen the window in which a second creation could slip in.
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return std::make_shared<int>(42);
    });
  });
  EXPECT_EQ(creations.load(), 1);
  // Comparing shared pointers compares addresses, so a second object holding 42 would fail.
  for (const std::shared_ptr<int>& value : got) EXPECT_EQ(value, got[0]);
  EXPECT_EQ(map.size(), 1u);
}

TEST(OnceMap, NumbersHandedOutPerKeyAreConsecutiveAndAgreedByAllThreads) {
  // The module-number use: a counter bumped only on creation consumes one
  // number per distinct key, whatever the interleaving.
  constexpr int kThreads = 8;
  constexpr int kKeys = 64;
  OnceMap<int, int> ids;
  std::atomic<int> next{0};
  std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kKeys));
  kuv_common_test::run_in_threads(kThreads, [&](int t) {
    for (int step = 0; step < kKeys; ++step) {
      // The offset starts the threads at different keys, thread 1 at 11, yet 64 steps still take
      // each through every key once.
      int key = (step + t * 11) % kKeys;
      seen[t][key] = ids.get_or_create(key, [&] { return next.fetch_add(1); });
    }
  });
  EXPECT_EQ(next.load(), kKeys);
  for (int t = 1; t < kThreads; ++t) EXPECT_EQ(seen[t], seen[0]);
  std::vector<int> numbers = seen[0];
  std::sort(numbers.begin(), numbers.end());
  std::vector<int> consecutive(kKeys);
  std::iota(consecutive.begin(), consecutive.end(), 0);
  // Which key got which number depends on the race, so only the sorted numbers are compared with 0
  // to 63. A gap would mean a number spent on a creation that was thrown away.
  EXPECT_EQ(numbers, consecutive);
}

TEST(OnceMap, AFailedCreationStoresNothing) {
  OnceMap<int, int> map;
  EXPECT_THROW(map.get_or_create(1, []() -> int { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_EQ(map.get(1), std::nullopt);
  EXPECT_EQ(map.get_or_create(1, [] { return 5; }), 5);
  EXPECT_EQ(map.get(1), 5);
}
