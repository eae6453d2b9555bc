#include "kuv_common/shared_str.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

using kuv_common::SharedStr;

TEST(SharedStr, CopiesShareOneBufferAndEqualTextsStayApart) {
  SharedStr a(std::string_view("let x = `raw`;"));
  SharedStr b = a;
  EXPECT_EQ(a.data(), b.data());
  EXPECT_EQ(b.view(), "let x = `raw`;");

  // Not interned: the same text made twice has two buffers, equal by text.
  SharedStr c(std::string_view("let x = `raw`;"));
  EXPECT_NE(a.data(), c.data());
  EXPECT_EQ(a, c);
  EXPECT_FALSE(a == SharedStr(std::string_view("other")));

  // The buffer outlives the string it was made from and every other holder.
  std::string source = "temporary";
  SharedStr kept(source);
  source.assign("overwritten");
  { SharedStr extra = kept; }
  EXPECT_EQ(kept.view(), "temporary");
}

TEST(SharedStr, EmptyMovedFromAndSelfAssigned) {
  SharedStr empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.view(), "");
  EXPECT_EQ(empty, SharedStr(std::string_view("")));

  SharedStr a(std::string_view("abc"));
  const char* buffer = a.data();
  SharedStr moved = std::move(a);
  EXPECT_EQ(moved.data(), buffer);
  EXPECT_TRUE(a.empty());  // a moved-from string is empty and usable

  SharedStr& alias = moved;
  moved = alias;
  EXPECT_EQ(moved.view(), "abc");
  moved = std::move(alias);
  EXPECT_EQ(moved.view(), "abc");

  a = moved;
  moved = SharedStr(std::string_view("xyz"));
  EXPECT_EQ(a.view(), "abc");
  EXPECT_EQ(moved.view(), "xyz");
}

TEST(SharedStr, CopiesCrossThreadsAndTheLastOneFrees) {
  // Many threads copy, hand on and drop references to the same buffers; with
  // a non-atomic count this loses or double-frees a buffer, which the
  // sanitizer build reports.
  constexpr int kThreads = 8, kRounds = 20000;
  std::vector<SharedStr> shared;
  for (int i = 0; i < 4; ++i) shared.emplace_back(std::string_view("text number ", 11 + i % 2));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&shared, t] {
      std::vector<SharedStr> mine;
      for (int i = 0; i < kRounds; ++i) {
        mine.push_back(shared[(i + t) % shared.size()]);
        if (mine.size() > 16) {
          SharedStr moved = std::move(mine.front());
          mine.erase(mine.begin());
          mine.back() = moved;
        }
      }
      for (const auto& s : mine)
        ASSERT_TRUE(s.view() == "text number " || s.view() == "text number");
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared[0].view(), "text number");
  EXPECT_EQ(shared[1].view(), "text number ");
}
