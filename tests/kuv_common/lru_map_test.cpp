/*
 * Exercises LruMap first as a single-threaded recency list, then as a compute-through cache, then
 * under contention. The recency table replays puts and gets on a fresh cache and looks at which
 * keys survive. The compute test counts calls of its callback to tell a hit from a miss. The
 * threaded test ties each value to its key, so a mixed-up entry shows as a wrong number.
 */
#include "kuv_common/lru_map.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "run_in_threads.hpp"

using kuv_common::LruMap;

namespace lru_map_test {

struct Step {
  bool put;
  char key;
  int value = 0;
};

// The evicted string is read one character at a time as keys, so "" means that no key is expected
// to be gone.
struct RecencyCase {
  const char* name;
  size_t capacity;
  std::vector<Step> steps;
  std::vector<std::pair<char, int>> kept;  // any order
  std::string evicted;
};

Step put(char key, int value = 0) { return {true, key, value}; }
Step get(char key) { return {false, key}; }

}  // namespace lru_map_test

TEST(LruMap, EvictsTheLeastRecentlyUsedEntry) {
  using namespace lru_map_test;
  const std::vector<RecencyCase> cases = {
      {"a full cache drops the oldest put",
       3,
       {put('a'), put('b'), put('c'), put('d')},
       {{'b', 0}, {'c', 0}, {'d', 0}},
       "a"},
      {"a hit makes an entry most recent",
       3,
       {put('a'), put('b'), put('c'), get('a'), put('d')},
       {{'a', 0}, {'c', 0}, {'d', 0}},
       "b"},
      {"a miss changes nothing",
       2,
       {put('a'), put('b'), get('z'), put('c')},
       {{'b', 0}, {'c', 0}},
       "a"},
      {"a put of a cached key replaces its value and makes it most recent",
       3,
       {put('a', 1), put('b'), put('c'), put('a', 2), put('d')},
       {{'a', 2}, {'c', 0}, {'d', 0}},
       "b"},
      {"replacing in a full cache evicts nothing",
       2,
       {put('a', 1), put('b'), put('a', 3)},
       {{'a', 3}, {'b', 0}},
       ""},
      {"capacity zero keeps nothing", 0, {put('a'), get('a')}, {}, "a"},
  };
  for (const RecencyCase& c : cases) {
    SCOPED_TRACE(c.name);
    LruMap<char, int> cache(c.capacity);
    for (const Step& step : c.steps) {
      if (step.put) {
        cache.put(step.key, step.value);
      } else {
        // The result is dropped on purpose: a get is replayed only for its effect on the recency
        // order.
        cache.get(step.key);
      }
    }
    EXPECT_EQ(cache.size(), c.kept.size());
    for (const auto& [key, value] : c.kept) {
      EXPECT_TRUE(cache.contains(key)) << key;
      // This get also changes the recency order, which does no harm because no put follows it.
      EXPECT_EQ(cache.get(key), value) << key;
    }
    for (char key : c.evicted) EXPECT_FALSE(cache.contains(key)) << key;
  }
}

TEST(LruMap, GetOrComputeCachesSuccessesOnlyAndComputesWithoutTheLock) {
  // The resolver's shape: (base, specifier) pairs, capacity 40.
  using Key = std::pair<std::string, std::string>;
  struct KeyHash {
    size_t operator()(const Key& key) const {
      // Multiplying one half by 31 makes the order of the two strings count, so swapping base and
      // specifier normally gives another hash.
      return std::hash<std::string>{}(key.first) * 31 + std::hash<std::string>{}(key.second);
    }
  };
  LruMap<Key, std::string, KeyHash> cache(40);
  int computed = 0;
  auto resolve = [&](const Key& key) {
    return cache.get_or_compute(key, [&]() -> std::expected<std::string, std::string> {
      ++computed;
      // The lock is not held here: using the cache does not deadlock.
      EXPECT_LE(cache.size(), 40u);
      return key.first + "/" + key.second;
    });
  };

  EXPECT_EQ(resolve({"/a.ts", "./b"}), "/a.ts/./b");
  EXPECT_EQ(resolve({"/a.ts", "./b"}), "/a.ts/./b");
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(resolve({"/c.ts", "./b"}), "/c.ts/./b");  // another base is another entry
  EXPECT_EQ(computed, 2);

  // 41 distinct pairs push the first one out; asking for it computes again.
  for (int i = 0; i < 39; ++i) resolve({"/x.ts", std::to_string(i)});
  // The two pairs above plus 39 new ones make 41, one over the capacity of 40. The /a.ts pair was
  // last used before the /c.ts pair, so it is the one to go.
  EXPECT_FALSE(cache.contains({"/a.ts", "./b"}));
  computed = 0;
  resolve({"/a.ts", "./b"});
  EXPECT_EQ(computed, 1);

  // A failure is handed back and not remembered.
  int failures = 0;
  auto failing = [&]() -> std::expected<std::string, std::string> {
    ++failures;
    return std::unexpected("not found");
  };
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::expected<std::string, std::string> answer =
        cache.get_or_compute({"/a.ts", "./missing"}, failing);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "not found");
  }
  // Two attempts must mean two calls. A count of 1 would show that the first error had been
  // stored.
  EXPECT_EQ(failures, 2);
  EXPECT_FALSE(cache.contains({"/a.ts", "./missing"}));
}

TEST(LruMap, StaysWithinCapacityUnderConcurrentUse) {
  constexpr int kThreads = 8;
  constexpr size_t kCapacity = 16;
  constexpr int kKeys = 64;
  constexpr int kRounds = 20000;
  LruMap<int, int> cache(kCapacity);
  std::atomic<int> faults{0};
  kuv_common_test::run_in_threads(kThreads, [&](int t) {
    for (int round = 0; round < kRounds; ++round) {
      // Each thread walks the keys with its own stride and start, so they collide in changing
      // patterns. Thread 2 in round 10 asks for (10 * 5 + 2) % 64 = 52.
      int key = (round * (t + 3) + t) % kKeys;
      if (std::optional<int> hit = cache.get(key)) {
        if (*hit != key * 10) faults.fetch_add(1);
      } else {
        // Two threads may miss the same key and both put it. They write the same value, so the
        // check on a hit holds whichever comes last.
        cache.put(key, key * 10);
      }
      if (cache.size() > kCapacity) faults.fetch_add(1);
    }
  });
  EXPECT_EQ(faults.load(), 0);
  // Thread 0 steps by 3, which shares no factor with 64, so it alone visits all 64 keys. That is
  // more than enough to fill 16 places, and an eviction only makes room for a new entry.
  EXPECT_EQ(cache.size(), kCapacity);
  size_t entries = 0;
  cache.for_each([&](int key, int value) {
    ++entries;
    EXPECT_EQ(value, key * 10);
  });
  EXPECT_EQ(entries, kCapacity);
}
