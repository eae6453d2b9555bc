#include "kuv_common/sharded_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "run_in_threads.hpp"

using kuv_common::ShardedMap;

namespace sharded_map_test {

// A value whose length and every element follow from its tag, so that a copy
// torn by a racing write, or a value released under a reader, shows.
using Payload = std::vector<uint64_t>;
Payload payload(uint64_t tag) { return Payload(1 + tag % 31, tag); }
bool intact(const Payload& value) {
  return !value.empty() && value.size() == 1 + value[0] % 31 &&
         std::all_of(value.begin(), value.end(), [&](uint64_t x) { return x == value[0]; });
}

}  // namespace sharded_map_test

TEST(ShardedMap, GetCopiesInsertReplacesAndReturnsThePrevious) {
  // One shard, a count that rounds up, and the default: the rules hold for each.
  for (size_t shards : {size_t{1}, size_t{3}, ShardedMap<int, int>::kDefaultShards}) {
    SCOPED_TRACE(shards);
    ShardedMap<std::string, std::shared_ptr<std::string>> map(shards);
    EXPECT_EQ(map.get("a"), std::nullopt);
    EXPECT_FALSE(map.contains("a"));

    auto first = std::make_shared<std::string>("one");
    EXPECT_EQ(map.insert("a", first), std::nullopt);
    std::optional<std::shared_ptr<std::string>> copy = map.get("a");
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, first);

    // The replaced value comes back to the caller and stays valid there.
    std::optional<std::shared_ptr<std::string>> previous =
        map.insert("a", std::make_shared<std::string>("two"));
    ASSERT_TRUE(previous);
    EXPECT_EQ(*previous, first);
    EXPECT_EQ(**map.get("a"), "two");
    EXPECT_EQ(**copy, "one");

    for (int i = 0; i < 100; ++i) map.insert(std::to_string(i), nullptr);
    EXPECT_EQ(map.size(), 101u);
    size_t visited = 0;
    map.for_each([&](const std::string&, const std::shared_ptr<std::string>&) { ++visited; });
    EXPECT_EQ(visited, 101u);
  }
}

TEST(ShardedMap, GetOrInsertWithMakesOnlyForANewKey) {
  ShardedMap<int, int> map;
  int made = 0;
  EXPECT_EQ(map.get_or_insert_with(7, [&] { return ++made * 10; }), 10);
  EXPECT_EQ(map.get_or_insert_with(7, [&] { return ++made * 10; }), 10);
  EXPECT_EQ(made, 1);
  map.insert(7, 70);
  EXPECT_EQ(map.get_or_insert_with(7, [&] { return ++made * 10; }), 70);
  EXPECT_EQ(made, 1);
}

TEST(ShardedMap, CopiesStayIntactAndEachReplacedValueComesBackOnceUnderRacingInserts) {
  using namespace sharded_map_test;
  constexpr int kThreads = 8;
  constexpr int kKeys = 24;
  constexpr uint64_t kRounds = 5000;
  // Few shards, so that the threads meet on every one of them.
  ShardedMap<int, Payload> map(4);
  std::vector<std::vector<std::pair<int, uint64_t>>> inserted(kThreads), replaced(kThreads);
  std::atomic<int> torn{0};
  kuv_common_test::run_in_threads(kThreads, [&](int t) {
    for (uint64_t round = 0; round < kRounds; ++round) {
      int key = static_cast<int>((round * 7 + static_cast<uint64_t>(t)) % kKeys);
      uint64_t tag = (static_cast<uint64_t>(t) << 32) | round;
      inserted[t].emplace_back(key, tag);
      if (std::optional<Payload> previous = map.insert(key, payload(tag))) {
        if (!intact(*previous)) torn.fetch_add(1);
        replaced[t].emplace_back(key, previous->front());
      }
      if (std::optional<Payload> seen = map.get((key + 1) % kKeys)) {
        if (!intact(*seen)) torn.fetch_add(1);
      }
    }
  });
  EXPECT_EQ(torn.load(), 0);

  // Every value inserted under a key was handed back exactly once by the
  // insertion that replaced it, or is the key's final value.
  std::vector<std::pair<int, uint64_t>> expected, accounted;
  for (int t = 0; t < kThreads; ++t) {
    expected.insert(expected.end(), inserted[t].begin(), inserted[t].end());
    accounted.insert(accounted.end(), replaced[t].begin(), replaced[t].end());
  }
  map.for_each([&](int key, const Payload& value) {
    EXPECT_TRUE(intact(value));
    accounted.emplace_back(key, value.front());
  });
  std::sort(expected.begin(), expected.end());
  std::sort(accounted.begin(), accounted.end());
  EXPECT_EQ(accounted, expected);
  EXPECT_EQ(map.size(), static_cast<size_t>(kKeys));
}
