#include "kuv_common/clone_map.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "run_in_threads.hpp"

using kuv_common::CloneMap;
using kuv_common::FlagMap;

TEST(CloneMap, InsertReplacesAndLookupsAnswerCopies) {
  // The merge context's use: a later entry for a key replaces the value.
  CloneMap<uint32_t, uint32_t> remap;
  EXPECT_EQ(remap.insert(3, 30), std::nullopt);
  EXPECT_EQ(remap.insert(3, 31), 30u);
  EXPECT_EQ(remap.get(3), 31u);
  EXPECT_EQ(remap.get(4), std::nullopt);
  EXPECT_TRUE(remap.contains(3));
  EXPECT_EQ(remap.size(), 1u);
}

TEST(CloneMap, FlagsReadFalseUntilMarkedAndMarkingIsIdempotent) {
  FlagMap<uint32_t> wrapping, cjs;
  EXPECT_FALSE(wrapping.is_marked(0));
  EXPECT_EQ(wrapping.size(), 0u);  // asking stores nothing

  cjs.mark(5);
  EXPECT_TRUE(cjs.is_marked(5));
  EXPECT_FALSE(wrapping.is_marked(5));  // each map keeps its own flags

  // A second mark keeps the one flag object, which holders see set.
  kuv_common::SharedFlag held = *cjs.get(5);
  cjs.mark(5);
  EXPECT_EQ(*cjs.get(5), held);
  EXPECT_TRUE(held->load());
  EXPECT_EQ(cjs.size(), 1u);

  // A flag stored unset reads false until marked, and marking sets that object.
  auto unset = std::make_shared<std::atomic<bool>>(false);
  wrapping.insert(9, unset);
  EXPECT_FALSE(wrapping.is_marked(9));
  wrapping.mark(9);
  EXPECT_TRUE(unset->load());
  EXPECT_TRUE(wrapping.is_marked(9));
}

TEST(CloneMap, RacingMarksAgreeOnOneFlagPerIdAndNeverUnmark) {
  constexpr int kThreads = 8;
  constexpr uint32_t kIds = 400;
  FlagMap<uint32_t> flags(4);
  // flag_seen[t][id]: the flag object thread t found after its own mark.
  std::vector<std::vector<const void*>> flag_seen(kThreads, std::vector<const void*>(kIds));
  std::atomic<int> faults{0};
  kuv_common_test::run_in_threads(kThreads, [&](int t) {
    for (uint32_t step = 0; step < kIds; ++step) {
      // Each thread walks the ids from its own offset; even ids get marked.
      uint32_t id = (step + static_cast<uint32_t>(t) * 53) % kIds;
      if (id % 2 == 0) {
        flags.mark(id);
        if (!flags.is_marked(id)) faults.fetch_add(1);
        flag_seen[t][id] = flags.get(id)->get();
      } else if (flags.is_marked(id)) {
        faults.fetch_add(1);
      }
    }
  });
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(flags.size(), kIds / 2);
  for (uint32_t id = 0; id < kIds; id += 2) {
    EXPECT_TRUE(flags.is_marked(id));
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(flag_seen[t][id], flag_seen[0][id]) << id;
  }
}
