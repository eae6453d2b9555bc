#include "kuv_common/interned_str.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <thread>
#include <vector>

using kuv_common::InternedStr;

TEST(InternedStr, EqualTextsShareOneEntry) {
  InternedStr a("someName"), b(std::string("some") + "Name");
  EXPECT_EQ(a.entry(), b.entry());
  EXPECT_EQ(a.view(), "someName");
  EXPECT_NE(InternedStr("x").entry(), InternedStr("y").entry());
  EXPECT_EQ(InternedStr("return").entry(), InternedStr(std::string("return")).entry());
  EXPECT_TRUE(InternedStr().empty());
  EXPECT_EQ(InternedStr().entry(), InternedStr("").entry());
}

// Made during static initialization, in whatever order with the table of
// well-known words.
const InternedStr kMadeAtStartUp;

TEST(InternedStr, TheEmptyStringIsOneEntryWithTheStandardHash) {
  EXPECT_EQ(kMadeAtStartUp.entry(), InternedStr("").entry());
  EXPECT_EQ(InternedStr(std::string_view()).entry(), InternedStr().entry());
  EXPECT_TRUE(InternedStr().is_well_known());
  // Hashed containers keyed by names keep the order they had.
  EXPECT_EQ(InternedStr().hash(), std::hash<std::string_view>{}(""));
  EXPECT_EQ(std::hash<InternedStr>{}(InternedStr()), std::hash<std::string_view>{}(""));
}

TEST(InternedStr, ConcurrentInterningGivesPointerEqualHandles) {
  constexpr int kThreads = 8, kWords = 2000;
  std::vector<std::vector<const InternedStr::Entry*>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      seen[t].resize(kWords);
      for (int i = 0; i < kWords; ++i) {
        // Each thread starts at a different word and half walk backwards.
        int w = (t % 2 ? kWords - 1 - i : i + t * 251) % kWords;
        seen[t][w] = InternedStr("word" + std::to_string(w)).entry();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int w = 0; w < kWords; ++w) {
    for (int t = 1; t < kThreads; ++t) ASSERT_EQ(seen[0][w], seen[t][w]) << w;
    EXPECT_EQ(seen[0][w]->size, ("word" + std::to_string(w)).size());
  }
}

TEST(InternedStr, WellKnownWordsComeFromTheStaticTable) {
  struct Case {
    const char* text;
    bool well_known;
  };
  const Case cases[] = {{"", true},           {"return", true},  {"constructor", true},
                        {"use strict", true}, {"Promise", true}, {"someName", false},
                        {"Return", false},    {"returns", false}};
  for (const auto& c : cases) {
    InternedStr s(c.text);
    EXPECT_EQ(s.is_well_known(), c.well_known) << c.text;
    EXPECT_EQ(s.entry(), InternedStr(std::string(c.text)).entry()) << c.text;
  }
  // Interning a well-known word from many threads never makes a second
  // entry: every thread gets the static one.
  const InternedStr::Entry* expected = InternedStr("typeof").entry();
  std::vector<std::thread> threads;
  std::vector<const InternedStr::Entry*> seen(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < 1000; ++i) seen[t] = InternedStr(std::string("type") + "of").entry();
    });
  }
  for (auto& th : threads) th.join();
  for (const auto* e : seen) EXPECT_EQ(e, expected);
}
