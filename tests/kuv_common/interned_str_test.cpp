#include "kuv_common/interned_str.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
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

// ---------------------------------------------------------------------------
// Release of the names requests made.

namespace interning = kuv_common::interning;
using kuv_common::InternScope;
using kuv_common::PinInterning;

// Rounds start at every request's end while one of these is alive.
class FrequentRounds {
 public:
  FrequentRounds() : previous_(interning::set_release_threshold(0)) {}
  ~FrequentRounds() { interning::set_release_threshold(previous_); }

 private:
  size_t previous_;
};

// Ends empty requests until `rounds` more release rounds have completed.
void finish_rounds(size_t rounds) {
  const size_t target = interning::stats().rounds + rounds;
  for (int i = 0; i < 1000 && interning::stats().rounds < target; ++i) InternScope request;
  ASSERT_GE(interning::stats().rounds, target);
}

std::string fresh_name(std::string_view tag, int i) {
  return "fresh_" + std::string(tag) + "_" + std::to_string(i);
}

TEST(InternedStrRelease, NamesOfEndedRequestsAreReleasedAndMadeAnewWhenNeeded) {
  FrequentRounds rounds;
  finish_rounds(1);
  const size_t before = interning::stats().entries;
  const size_t released_before = interning::stats().released;
  {
    InternScope request;
    for (int i = 0; i < 5000; ++i) {
      InternedStr name(fresh_name("ended", i));
      ASSERT_EQ(name.view(), fresh_name("ended", i));
    }
    EXPECT_GE(interning::stats().entries, before + 5000);
  }
  finish_rounds(2);
  EXPECT_GE(interning::stats().released, released_before + 5000);
  EXPECT_LT(interning::stats().entries, before + 100);
  // A later request interns the text anew, and gets one entry for it.
  InternScope request;
  InternedStr again(fresh_name("ended", 7));
  EXPECT_EQ(again.view(), fresh_name("ended", 7));
  EXPECT_EQ(again.entry(), InternedStr(fresh_name("ended", 7)).entry());
}

TEST(InternedStrRelease, ARunningRequestKeepsItsNamesWhileOthersEnd) {
  FrequentRounds rounds;
  // The request on this thread started before all the rounds below, and
  // interned its names before and during them.
  InternScope running;
  std::vector<InternedStr> held;
  for (int i = 0; i < 2000; ++i) held.emplace_back(fresh_name("held", i));
  const size_t rounds_before = interning::stats().rounds;
  std::thread others([] {
    for (int r = 0; r < 40; ++r) {
      InternScope other;
      for (int i = 0; i < 200; ++i) InternedStr(fresh_name("other", r * 200 + i));
    }
    finish_rounds(2);
  });
  for (int i = 2000; i < 4000; ++i) held.emplace_back(fresh_name("held", i));
  others.join();
  EXPECT_GE(interning::stats().rounds, rounds_before + 2);
  for (int i = 0; i < 4000; ++i) {
    ASSERT_EQ(held[i].view(), fresh_name("held", i));
    ASSERT_EQ(held[i].entry(), InternedStr(fresh_name("held", i)).entry()) << i;
  }
}

// A pool thread that waits inside a job runs the request's other jobs nested
// in it, each joining the request again: the thread's hold on the request's
// names lasts until its outermost job ends, past the request's own scope and
// the nested jobs' ends.
TEST(InternedStrRelease, NestedJoinsHoldTheRequestUntilTheOutermostEnds) {
  FrequentRounds rounds;
  auto request = std::make_unique<InternScope>();
  const uint32_t generation = InternScope::installed();
  std::promise<void> nested_done, rounds_done;
  std::vector<InternedStr> held;
  bool kept = true;
  std::thread worker([&] {
    InternScope job(generation);
    for (int depth = 0; depth < 3; ++depth) {
      InternScope nested(generation);
      InternScope inner(generation);
      EXPECT_EQ(InternScope::installed(), generation);
      for (int i = 0; i < 100; ++i) held.emplace_back(fresh_name("nested", depth * 100 + i));
    }
    EXPECT_EQ(InternScope::installed(), generation);
    nested_done.set_value();
    rounds_done.get_future().wait();
    for (size_t i = 0; i < held.size(); ++i) {
      kept = kept && held[i].entry() == InternedStr(fresh_name("nested", static_cast<int>(i))).entry();
    }
  });
  nested_done.get_future().wait();
  request.reset();
  finish_rounds(2);
  rounds_done.set_value();
  worker.join();
  EXPECT_TRUE(kept);
  EXPECT_EQ(held.size(), 300u);
  EXPECT_EQ(InternScope::installed(), 0u);
}

TEST(InternedStrRelease, NamesMadeOutsideRequestsOrUnderAPinAreKept) {
  FrequentRounds rounds;
  InternedStr outside(fresh_name("outside", 1));
  InternedStr pinned, upgraded;
  {
    InternScope request;
    {
      PinInterning pin;
      pinned = InternedStr(fresh_name("pinned", 1));
      EXPECT_EQ(interning::thread_generation(), InternedStr::kKept);
    }
    EXPECT_NE(interning::thread_generation(), 0u);
    // First made for the request, then asked for by a static: kept.
    InternedStr first(fresh_name("upgraded", 1));
    upgraded = InternedStr::kept(fresh_name("upgraded", 1));
    EXPECT_EQ(first.entry(), upgraded.entry());
  }
  EXPECT_EQ(interning::thread_generation(), 0u);
  finish_rounds(2);
  EXPECT_EQ(outside.entry(), InternedStr(fresh_name("outside", 1)).entry());
  EXPECT_EQ(pinned.entry(), InternedStr(fresh_name("pinned", 1)).entry());
  EXPECT_EQ(upgraded.entry(), InternedStr(fresh_name("upgraded", 1)).entry());
  EXPECT_EQ(pinned.view(), fresh_name("pinned", 1));
}

TEST(InternedStrRelease, ConcurrentRequestsSeeOneEntryPerTextThroughRounds) {
  FrequentRounds rounds;
  constexpr int kThreads = 6, kRequests = 60, kWords = 300;
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failed] {
      for (int r = 0; r < kRequests; ++r) {
        InternScope request;
        std::vector<InternedStr> names;
        // Shared words every thread interns, and words of this request alone.
        for (int i = 0; i < kWords; ++i) {
          names.emplace_back("shared_" + std::to_string(i));
          names.emplace_back(fresh_name("t" + std::to_string(t) + "r" + std::to_string(r), i));
        }
        for (int i = 0; i < kWords; ++i) {
          if (names[2 * i].entry() != InternedStr("shared_" + std::to_string(i)).entry() ||
              names[2 * i].view() != "shared_" + std::to_string(i)) {
            failed = true;
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_FALSE(failed);
}

// A host that goes idle releases, in one call, the names of every request
// that has ended, however far the table is from its next round; a request
// still running (here on another thread) keeps its names through such a
// call, and names made outside requests stay.
TEST(InternedStrRelease, AnIdleReleaseFreesTheNamesOfEndedRequestsAtOnce) {
  // No round starts on its own during the test.
  const size_t previous = interning::set_release_threshold(size_t{1} << 40);
  InternedStr outside(fresh_name("idle_outside", 1));
  {
    InternScope ended;
    for (int i = 0; i < 5000; ++i) InternedStr(fresh_name("idle_ended", i));
  }
  const interning::Stats before = interning::stats();
  interning::release_unheld();
  const interning::Stats after = interning::stats();
  EXPECT_GE(after.released, before.released + 5000);
  EXPECT_LE(after.entries + 5000, before.entries);
  EXPECT_EQ(after.rounds, before.rounds + 1);

  std::promise<void> interned, released;
  std::vector<InternedStr> held;
  std::thread running([&] {
    InternScope request;
    for (int i = 0; i < 300; ++i) held.emplace_back(fresh_name("idle_held", i));
    interned.set_value();
    released.get_future().wait();
  });
  interned.get_future().wait();
  interning::release_unheld();
  released.set_value();
  running.join();
  interning::set_release_threshold(previous);
  for (int i = 0; i < 300; ++i) {
    ASSERT_EQ(held[i].view(), fresh_name("idle_held", i));
    ASSERT_EQ(held[i].entry(), InternedStr(fresh_name("idle_held", i)).entry()) << i;
  }
  EXPECT_EQ(outside.entry(), InternedStr(fresh_name("idle_outside", 1)).entry());
}

// A host keeps two requests in flight, each on a thread of its own and each
// interning names no other request uses; a request starts whenever another
// ends. Every name of an ended request goes within a round or two, so the
// table stays near its threshold however many requests pass, instead of
// keeping in each round what the requests since the last one made and
// setting its next threshold from that.
TEST(InternedStrRelease, OverlappingRequestsKeepTheTableNearItsThreshold) {
  constexpr size_t kThreshold = 4096;
  constexpr int kRequests = 3000, kNames = 40;
  const size_t previous = interning::set_release_threshold(kThreshold);
  interning::release_unheld();
  const size_t start = interning::stats().entries;
  // A request's thread interns its names, then waits for its turn to end.
  struct Request {
    std::promise<void> interned, end;
    std::thread thread;
  };
  auto start_request = [](int r) {
    auto request = std::make_unique<Request>();
    Request& self = *request;
    self.thread = std::thread([&self, r] {
      InternScope scope;
      for (int i = 0; i < kNames; ++i) InternedStr(fresh_name("overlap" + std::to_string(r), i));
      self.interned.set_value();
      self.end.get_future().wait();
    });
    self.interned.get_future().wait();
    return request;
  };
  size_t most = 0;
  std::unique_ptr<Request> older = start_request(0);
  for (int r = 1; r < kRequests; ++r) {
    std::unique_ptr<Request> newer = start_request(r);
    older->end.set_value();
    older->thread.join();
    older = std::move(newer);
    most = std::max(most, interning::stats().entries - start);
  }
  older->end.set_value();
  older->thread.join();
  interning::set_release_threshold(previous);
  interning::release_unheld();
  // Two rounds' worth of names at most: one filling up to the threshold,
  // and what the requests of a round in progress add.
  EXPECT_LE(most, 2 * kThreshold + 64 * kNames) << "names held at most, of " << kRequests * kNames;
  EXPECT_LE(interning::stats().entries, start);
}
