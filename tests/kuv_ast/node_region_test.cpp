// Boxed nodes live in per-thread regions: a node must stay valid as long as
// its box, whichever thread made it, moved it or releases it, and a region
// must not be reused while any node in it is alive. The sanitizer build turns
// a premature release into a report; the value checks catch reuse of live
// memory in any build.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kuv_ast/node_region_stats.hpp"
#include "kuv_ast/region_chunks.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/big_int.hpp"
#include "tree_test_util.hpp"

namespace kuv_ast {
namespace {

using namespace kuv_ast::test;

// Enough boxes to fill many regions (about thirty, whatever their size); a
// multiple of eight, which the list test deals out evenly.
constexpr uint32_t kCount = 8 * (30 * detail::kRegionSize / sizeof(Expr) / 8);

std::vector<Box<Expr>> numbered_boxes(uint32_t count, uint32_t offset) {
  std::vector<Box<Expr>> boxes;
  boxes.reserve(count);
  for (uint32_t i = 0; i < count; ++i) boxes.push_back(bx(num(i + offset, i, i + 1)));
  return boxes;
}

double value_of(const Box<Expr>& box) {
  return std::get<Number>(std::get<Lit>(box->base()).base()).value;
}

TEST(NodeRegion, SurvivorsKeepTheirValuesWhileNeighboursAreReleasedAndReplaced) {
  std::vector<Box<Expr>> boxes = numbered_boxes(kCount, 0);
  std::vector<Box<Expr>> survivors;
  for (uint32_t i = 0; i < kCount; i += 997) survivors.push_back(std::move(boxes[i]));
  boxes.clear();
  // New nodes may reuse every region emptied above, but not the ones that
  // still hold a survivor.
  std::vector<Box<Expr>> fresh = numbered_boxes(kCount, 1000000);
  for (size_t k = 0; k < survivors.size(); ++k)
    EXPECT_EQ(value_of(survivors[k]), static_cast<double>(k * 997)) << "survivor " << k;
  for (uint32_t i = 0; i < kCount; i += 1231)
    EXPECT_EQ(value_of(fresh[i]), static_cast<double>(i + 1000000)) << "fresh " << i;
}

// Parsing releases about as many nodes as it keeps, most of them soon after
// they were made and not as the latest allocation. Their space must be reused
// while the region is still filling: otherwise a tree built among temporaries
// holds twice its regions (and a parse's peak memory doubles).
TEST(NodeRegion, SpaceReleasedWhileItsRegionFillsIsReusedByLaterNodes) {
  std::thread t([] {
    const int64_t before = detail::regions_in_use();
    std::vector<Box<Expr>> kept = numbered_boxes(kCount, 0);
    const int64_t alone = detail::regions_in_use() - before;
    ASSERT_GT(alone, 10) << "the count must span many regions for the comparison to mean anything";
    kept.clear();
    kept.shrink_to_fit();
    EXPECT_LE(detail::regions_in_use() - before, 1) << "emptied regions go back";

    kept.reserve(kCount);
    for (uint32_t i = 0; i < kCount; ++i) {
      // Each temporary dies after a later node was made, so its slot is not
      // the latest one; a discarded copy of a small subtree does the same.
      Box<Expr> temporary = bx(num(i, 0, 1));
      kept.push_back(bx(num(i, i, i + 1)));
      Box<Expr> copy = kept.back();
    }
    EXPECT_LE(detail::regions_in_use() - before, alone + 1);
    for (uint32_t i = 0; i < kCount; i += 997) EXPECT_EQ(value_of(kept[i]), i);
  });
  t.join();
}

TEST(NodeRegion, TreesOutliveTheThreadThatBuiltThemAndAreReleasedElsewhere) {
  std::vector<Box<Expr>> built;
  Expr chain(id("a", 0, 1));
  std::thread maker([&] {
    built = numbered_boxes(kCount, 7);
    for (uint32_t i = 1; i <= 1000; ++i) {
      chain = Expr(BinExpr{.span = sp(0, 4 * i + 1),
                           .op = BinaryOp::Add,
                           .left = bx(std::move(chain)),
                           .right = ident_expr("a", 4 * i, 4 * i + 1)});
    }
  });
  maker.join();
  // The maker's thread is gone; its regions are not.
  const Expr copy = chain;
  EXPECT_TRUE(copy == chain);
  for (uint32_t i = 0; i < kCount; i += 613) EXPECT_EQ(value_of(built[i]), i + 7.0);

  // Half released by another thread, half here; a box moved between trees
  // made on different threads keeps its node.
  std::vector<Box<Expr>> moved_out;
  for (uint32_t i = 0; i < kCount; i += 2) moved_out.push_back(std::move(built[i]));
  std::thread releaser([&] { built.clear(); });
  releaser.join();
  for (size_t k = 0; k < moved_out.size(); k += 509) EXPECT_EQ(value_of(moved_out[k]), 2 * k + 7.0);
}

// A pool thread that runs out of work sets its partly filled region aside,
// and the next thread that needs a region fills the room left instead of
// taking a fresh one; the nodes already there keep their values, and the
// region goes back once the last of either thread's nodes is released.
TEST(NodeRegion, ARegionSetAsideIsFilledByTheNextThreadThatNeedsOne) {
  const int64_t before = detail::regions_in_use();
  std::vector<Box<Expr>> first;
  std::thread parker([&] {
    first = numbered_boxes(100, 1);
    region_chunks::park_thread_region();
  });
  parker.join();
  EXPECT_EQ(detail::regions_in_use() - before, 1);
  std::vector<Box<Expr>> second;
  std::thread taker([&] { second = numbered_boxes(100, 1000); });
  taker.join();
  EXPECT_EQ(detail::regions_in_use() - before, 1) << "the region set aside was taken over";
  EXPECT_EQ(detail::region_of(&*first.front()), detail::region_of(&*second.front()));
  for (uint32_t i = 0; i < 100; ++i) {
    EXPECT_EQ(value_of(first[i]), i + 1.0);
    EXPECT_EQ(value_of(second[i]), i + 1000.0);
  }
  // Their arrays lie in the region too.
  first = std::vector<Box<Expr>>();
  EXPECT_EQ(detail::regions_in_use() - before, 1) << "the other thread's nodes keep it";
  second = std::vector<Box<Expr>>();
  EXPECT_EQ(detail::regions_in_use() - before, 0) << "emptied and no longer filled: it goes back";
}

// Node lists take their arrays from the regions too: a short list is one
// region slot (counted like a node, so it keeps its region alive), a list
// past the region node limit a heap block. Either must keep its elements as it
// grows, moves between threads and is released by a thread that did not make
// it, and release every region once the last list is gone.
TEST(NodeRegion, ListsLiveInRegionsAcrossGrowthThreadsAndRelease) {
  std::thread t([] {
    const int64_t before = detail::regions_in_use();
    std::vector<std::vector<Box<Expr>>> lists(kCount / 8);
    std::vector<std::vector<Stmt>> long_lists;
    std::thread maker([&] {
      const uint64_t taken = detail::region_allocations_on_thread();
      for (uint32_t i = 0; i < kCount; ++i) lists[i % lists.size()].push_back(bx(num(i, i, i + 1)));
      // One array per list from the regions, on top of the boxes themselves.
      EXPECT_GE(detail::region_allocations_on_thread() - taken, kCount + lists.size());
      for (int k = 0; k < 4; ++k) {
        std::vector<Stmt>& list = long_lists.emplace_back();
        for (uint32_t i = 0; i < 1000; ++i)
          list.push_back(Stmt(ExprStmt{.span = sp(i, i + 1), .expr = bx(num(i, i, i + 1))}));
      }
    });
    maker.join();
    EXPECT_GT(detail::regions_in_use() - before, 10);
    for (size_t k = 0; k < lists.size(); k += 97) {
      ASSERT_EQ(lists[k].size(), 8u);
      for (size_t j = 0; j < 8; ++j) EXPECT_EQ(value_of(lists[k][j]), j * lists.size() + k);
    }
    // Grown further here (from another thread's region), then released on a
    // third thread.
    for (auto& list : lists) list.push_back(bx(num(-1, 0, 1)));
    EXPECT_EQ(value_of(lists[5][3]), 3 * lists.size() + 5);
    EXPECT_EQ(std::get<ExprStmt>(long_lists[2][999].base()).expr->span(), sp(999, 1000));
    std::thread releaser([&] {
      lists.clear();
      long_lists.clear();
    });
    releaser.join();
    EXPECT_LE(detail::regions_in_use() - before, 1) << "emptied regions go back";
  });
  t.join();
}

// Blocks too large for a region are counted wherever they are taken and
// given back: with more threads than the count has stripes, each holding
// blocks that another thread releases, the count rises by the blocks held
// and comes back to where it was.
TEST(NodeRegion, LargeBlocksAreCountedAcrossTheThreadsThatTakeAndReleaseThem) {
  constexpr size_t kThreads = 24, kListsPerThread = 3;
  const int64_t before = detail::large_blocks_in_use();
  std::vector<std::vector<std::vector<Stmt>>> held(kThreads);
  std::vector<std::thread> makers;
  for (size_t t = 0; t < kThreads; ++t) {
    makers.emplace_back([&held, t] {
      held[t].reserve(kListsPerThread);
      for (size_t k = 0; k < kListsPerThread; ++k) {
        std::vector<Stmt>& list = held[t].emplace_back();
        for (uint32_t i = 0; i < 1000; ++i)
          list.push_back(Stmt(ExprStmt{.span = sp(i, i + 1), .expr = bx(num(i, i, i + 1))}));
      }
    });
  }
  for (std::thread& maker : makers) maker.join();
  EXPECT_EQ(detail::large_blocks_in_use() - before, int64_t{kThreads * kListsPerThread})
      << "one array per long list, the smaller ones it grew from given back";
  std::vector<std::thread> releasers;
  for (size_t t = 0; t < kThreads; ++t) {
    releasers.emplace_back([&held, t] { held[(t + 1) % kThreads].clear(); });
  }
  for (std::thread& releaser : releasers) releaser.join();
  EXPECT_EQ(detail::large_blocks_in_use(), before);
}

// Regions come from chunks shared by all threads, kept for reuse across
// requests. Many requests, each building trees on several threads that end
// with it and released elsewhere, must reuse that memory rather than map
// more: what the regions hold from the system returns near its start after
// every request, and long-lived nodes left behind by each request, scattered
// over the chunks, pin no more than a chunk each while their values stay.
TEST(NodeRegion, MemoryHeldReturnsNearItsStartAcrossManyRequests) {
  struct Case {
    const char* name;
    bool keep_survivors;
  };
  constexpr uint32_t kThreads = 4;
  constexpr uint32_t kRequests = 60;
  constexpr uint32_t kPerThread = kCount / kThreads;
  // Empty chunks kept for reuse (as many as a process keeps by default) and
  // slack for one chunk each thread may have opened.
  constexpr size_t kChunk = region_chunks::kChunkBytes;
  constexpr size_t kSlack = (region_chunks::kKeptByDefault + kThreads) * kChunk;
  for (const Case& c : {Case{"released whole", false}, Case{"survivors left", true}}) {
    std::thread t([&] {
      const int64_t regions_before = detail::regions_in_use();
      const size_t mapped_before = detail::region_bytes_mapped();
      std::vector<Box<Expr>> survivors;
      size_t peak = 0;
      for (uint32_t request = 0; request < kRequests; ++request) {
        std::vector<std::vector<Box<Expr>>> built(kThreads);
        std::vector<std::thread> workers;
        for (uint32_t w = 0; w < kThreads; ++w) {
          workers.emplace_back([&, w] { built[w] = numbered_boxes(kPerThread, w * kPerThread); });
        }
        for (std::thread& worker : workers) worker.join();
        peak = std::max(peak, detail::region_bytes_mapped() - mapped_before);
        if (c.keep_survivors) survivors.push_back(std::move(built[request % kThreads][request]));
        built.clear();
        const size_t held = detail::region_bytes_mapped() - mapped_before;
        ASSERT_LE(held, kSlack + survivors.size() * kChunk) << c.name << ", request " << request;
      }
      // The requests after the first reused the first one's memory.
      EXPECT_LE(peak, 2 * kThreads * kPerThread * sizeof(Expr) + kSlack) << c.name;
      for (size_t k = 0; k < survivors.size(); ++k) {
        const uint32_t w = static_cast<uint32_t>(k) % kThreads;
        EXPECT_EQ(value_of(survivors[k]), static_cast<double>(w * kPerThread + k)) << c.name;
      }
      survivors.clear();
      // All but the one this thread fills (the survivors' list came from it).
      EXPECT_LE(detail::regions_in_use() - regions_before, 1) << c.name << ": regions back";
      EXPECT_LE(detail::region_bytes_mapped(), mapped_before + kSlack) << c.name;
    });
    t.join();
  }
}

// One element of the trees below, by `i`: a kind of member each, texts (a
// copy of `shared` among them) and an owner of something outside the regions
// (a big integer), a chain deeper than a destruction recurses, and a list
// whose array is a heap block.
Expr varied_element(uint32_t i, const NodeText& shared) {
  const uint32_t at = 10 * i;
  switch (i % 6) {
    case 0:
      return Expr(Lit(Str{.span = sp(at, at + 4), .value = InternedStr("text"), .raw = shared}));
    case 1:
      return Expr(
          Lit(BigInt{.span = sp(at, at + 3),
                     .value = *kuv_common::BigIntValue::parse("123456789012345678901234567", 10),
                     .raw = NodeText("123456789012345678901234567n")}));
    case 2: {
      std::vector<Box<Expr>> exprs;
      exprs.push_back(ident_expr("x", at + 3, at + 4));
      std::vector<TplElement> quasis;
      for (bool tail : {false, true}) {
        quasis.push_back(TplElement{
            .span = sp(at, at + 2), .tail = tail, .cooked = NodeText("cooked"), .raw = shared});
      }
      return Expr(
          Tpl{.span = sp(at, at + 6), .exprs = std::move(exprs), .quasis = std::move(quasis)});
    }
    case 3:
      return Expr(
          Lit(Regex{.span = sp(at, at + 4), .exp = NodeText("a+b"), .flags = NodeText("gu")}));
    case 4: {
      Expr chain(id("a", at, at + 1));
      for (uint32_t k = 0; k < 3 * detail::kDirectDropDepth; ++k) {
        chain = Expr(BinExpr{.span = sp(at, at + k + 2),
                             .op = BinaryOp::Sub,
                             .left = bx(std::move(chain)),
                             .right = bx(num(k, at + k + 1, at + k + 2, "7"))});
      }
      return chain;
    }
    default: {
      ArrayLit array{.span = sp(at, at + 9), .elems = {}};
      for (uint32_t k = 0; k < 100; ++k) {
        if (k % 3 == 0) {
          array.elems.emplace_back(std::nullopt);
        } else {
          array.elems.emplace_back(
              ExprOrSpread{.spread = sp(at, at + 3), .expr = bx(num(k, at, at + 1))});
        }
      }
      return Expr(std::move(array));
    }
  }
}

// A tree is released in one pass that counts its slots off their regions in
// batches: every text and big integer it holds must be released once
// (the sanitizer build reports a second release or none), its regions must go
// back as soon as the destruction ends, and a tree whose nodes sit in the same
// regions must keep them and its values.
// Chunks that empty are kept, up to the cap, for the next trees to take
// without mapping more, and go back to the system beyond it, when the cap is
// lowered, or when the kept ones are released; the chunk of the region the
// thread still fills always stays.
TEST(RegionChunks, EmptiedChunksAreKeptUpToTheCapAndReusedUntilReleased) {
  constexpr size_t kChunk = region_chunks::kChunkBytes;
  // About twelve chunks of nodes.
  constexpr uint32_t kBoxes = 12 * kChunk / sizeof(Expr);
  const size_t cap_before = region_chunks::kept_cap();
  for (const size_t cap : {size_t{2}, region_chunks::kKeptByDefault, region_chunks::kKeptWhileWatched}) {
    std::thread t([&] {
      region_chunks::set_kept(cap);
      EXPECT_EQ(region_chunks::kept_cap(), cap);
      region_chunks::release_kept();
      const size_t before = detail::region_bytes_mapped();
      auto boxes = numbered_boxes(kBoxes, 0);
      const size_t built = (detail::region_bytes_mapped() - before) / kChunk;
      ASSERT_GE(built, 11u) << "cap " << cap;
      boxes.clear();
      const size_t kept = region_chunks::kept_now();
      EXPECT_LE(kept, cap) << "cap " << cap;
      EXPECT_GE(kept, std::min(cap, built - 1)) << "cap " << cap;
      const size_t held = detail::region_bytes_mapped() - before;
      EXPECT_LE(held, (kept + 1) * kChunk) << "cap " << cap;

      // The next trees take the kept chunks first.
      boxes = numbered_boxes(kBoxes, 7);
      EXPECT_LE(detail::region_bytes_mapped() - before, held + (built - kept + 1) * kChunk)
          << "cap " << cap;
      EXPECT_EQ(value_of(boxes[kBoxes - 1]), static_cast<double>(kBoxes - 1 + 7));
      boxes.clear();

      // A lower cap gives back the excess at once, a release all of them.
      region_chunks::set_kept(1);
      EXPECT_LE(region_chunks::kept_now(), 1u) << "cap " << cap;
      EXPECT_LE(detail::region_bytes_mapped() - before, 2 * kChunk) << "cap " << cap;
      region_chunks::release_kept();
      EXPECT_EQ(region_chunks::kept_now(), 0u) << "cap " << cap;
      EXPECT_LE(detail::region_bytes_mapped() - before, kChunk) << "cap " << cap;
    });
    t.join();
  }
  region_chunks::set_kept(cap_before);
}

TEST(NodeRegion, ReleasingATreeFreesEachHoldingOnceAndReturnsItsRegionsWhenItEnds) {
  std::thread t([] {
    const int64_t before = detail::regions_in_use();
    // Two trees built element by element in turn, so that they share every
    // region, on a thread that then ends; the text copied into many of their
    // nodes sits in their regions too, and outlives both trees.
    NodeText shared;
    Box<Expr> first;
    Box<Expr> second;
    std::thread maker([&] {
      shared = NodeText("'shared by many nodes'");
      ArrayLit a{.span = sp(0, 1), .elems = {}};
      ArrayLit b{.span = sp(0, 1), .elems = {}};
      for (uint32_t i = 0; i < 600; ++i) {
        for (ArrayLit* array : {&a, &b}) {
          array->elems.emplace_back(
              ExprOrSpread{.spread = std::nullopt, .expr = bx(varied_element(i, shared))});
        }
      }
      first = bx(Expr(std::move(a)));
      second = bx(Expr(std::move(b)));
    });
    maker.join();
    const int64_t both = detail::regions_in_use() - before;
    ASSERT_GT(both, 4) << "the trees must span several regions for the test to mean anything";
    const std::string expected = json(*second);

    std::thread releaser([&] { first = bx(num(0, 0, 1)); });
    releaser.join();
    EXPECT_EQ(shared.view(), "'shared by many nodes'");
    EXPECT_GT(detail::regions_in_use() - before, both / 2)
        << "the second tree keeps the shared regions";
    // Fresh nodes must not land on the second tree's nodes.
    std::vector<Box<Expr>> fresh = numbered_boxes(kCount / 4, 0);
    EXPECT_EQ(json(*second), expected);

    std::thread releaser2([&] {
      second = bx(num(0, 0, 1));
      fresh.clear();
      fresh.shrink_to_fit();
    });
    releaser2.join();
    EXPECT_EQ(shared.view(), "'shared by many nodes'");
    shared = NodeText();
    first = Box<Expr>();
    second = Box<Expr>();
    EXPECT_LE(detail::regions_in_use() - before, 1) << "emptied regions go back";
  });
  t.join();
}

// A literal with texts, by `i`: every kind of member that holds one, empty
// texts among them, and raw texts of lengths either side of the largest
// region slot (the longer ones take heap blocks).
Expr literal_with_texts(uint32_t i) {
  const uint32_t at = 10 * i;
  const std::string n = std::to_string(i);
  switch (i % 7) {
    case 0:
      return Expr(Lit(
          Str{.span = sp(at, at + 4), .value = InternedStr("v"), .raw = NodeText("'s" + n + "'")}));
    case 1:
      return num(i, at, at + 1, n.c_str());
    case 2:
      return Expr(Lit(BigInt{.span = sp(at, at + 2),
                             .value = kuv_common::BigIntValue(static_cast<int64_t>(i)),
                             .raw = NodeText(n + "n")}));
    case 3:
      return Expr(Lit(Regex{
          .span = sp(at, at + 4), .exp = NodeText("a" + n), .flags = NodeText(i % 2 ? "gi" : "")}));
    case 4: {
      std::vector<Box<Expr>> exprs;
      exprs.push_back(ident_expr("x", at + 3, at + 4));
      std::vector<TplElement> quasis;
      quasis.push_back(TplElement{.span = sp(at, at + 2),
                                  .tail = false,
                                  .cooked = NodeText("c" + n + "\n"),
                                  .raw = NodeText("c" + n + "\\n")});
      quasis.push_back(TplElement{
          .span = sp(at + 5, at + 5), .tail = true, .cooked = NodeText(), .raw = NodeText("")});
      return Expr(
          Tpl{.span = sp(at, at + 6), .exprs = std::move(exprs), .quasis = std::move(quasis)});
    }
    case 5:
      return Expr(Lit(
          JSXText{.span = sp(at, at + 3), .value = NodeText("t" + n), .raw = NodeText("t" + n)}));
    default: {
      // Blocks of 1023 to 1026 bytes with the text's length before it.
      const size_t len = detail::kRegionMaxNode - 5 + i % 4;
      std::string raw = "'" + n + std::string(len - n.size() - 2, 'x') + "'";
      return Expr(
          Lit(Str{.span = sp(at, at + 4), .value = InternedStr("long"), .raw = NodeText(raw)}));
    }
  }
}

// A literal's texts sit in the regions beside its node and belong to the node
// alone: a literal moved into a tree made on another thread keeps the texts
// where they were made, a copy has texts of its own, and releasing one tree,
// on any thread, leaves the other's texts whole. Once every tree is gone,
// every region goes back.
TEST(NodeRegion, LiteralTextsFollowTheirNodesBetweenTreesAndThreads) {
  std::thread t([] {
    const int64_t before = detail::regions_in_use();
    constexpr uint32_t kLiterals = 7000;
    std::vector<Box<Expr>> a;
    std::vector<Box<Expr>> b;
    std::thread maker_a([&] {
      for (uint32_t i = 0; i < kLiterals; ++i) a.push_back(bx(literal_with_texts(i)));
    });
    std::thread maker_b([&] {
      for (uint32_t i = 0; i < kLiterals; ++i) b.push_back(bx(literal_with_texts(kLiterals + i)));
    });
    maker_a.join();
    maker_b.join();
    ASSERT_GT(detail::regions_in_use() - before, 8)
        << "the trees must span several regions for the test to mean anything";

    // On a third thread: every third literal of `a` moves to `b` (its place
    // taken by a fresh number), and every fifth of `b` is copied into `a`,
    // the copies nested in a new node of that thread.
    std::vector<std::string> expected_a;
    std::thread mover([&] {
      for (uint32_t i = 0; i < kLiterals; ++i) {
        if (i % 3 == 0) {
          b.push_back(std::move(a[i]));
          a[i] = bx(num(i, 0, 1, "1"));
        }
      }
      for (uint32_t i = 0; i < kLiterals; i += 5) {
        a.push_back(bx(Expr(ParenExpr{.span = sp(0, 1), .expr = b[i]})));
      }
      for (const Box<Expr>& e : a) expected_a.push_back(json(*e));
    });
    mover.join();
    for (uint32_t i = 0; i < kLiterals; i += 3) {
      EXPECT_EQ(json(*b[kLiterals + i / 3]), json(literal_with_texts(i))) << i;
    }
    for (uint32_t i = 0; i < kLiterals; i += 5) {
      EXPECT_EQ(json(*std::get<ParenExpr>(a[kLiterals + i / 5]->base()).expr),
                json(literal_with_texts(kLiterals + i)))
          << i;
    }

    // `b`, with the literals moved from `a`, released on another thread:
    // `a` and the copies in it stay whole; then `a` goes on this thread.
    std::thread releaser([&] {
      b.clear();
      b.shrink_to_fit();
    });
    releaser.join();
    ASSERT_EQ(a.size(), expected_a.size());
    for (size_t k = 0; k < a.size(); ++k) ASSERT_EQ(json(*a[k]), expected_a[k]) << k;
    a.clear();
    a.shrink_to_fit();
    EXPECT_LE(detail::regions_in_use() - before, 1) << "emptied regions go back";
  });
  t.join();
}

struct Refuses {
  explicit Refuses(int) { throw std::runtime_error("refused"); }
};

TEST(NodeRegion, AConstructorThatThrowsLeavesNoNodeBehind) {
  // Under the leak checker a slot still counted would keep its region alive
  // past the thread's end and be reported.
  std::thread t([] {
    for (int i = 0; i < 3; ++i) EXPECT_THROW(Box<Refuses>::make(i), std::runtime_error);
  });
  t.join();
}

// A tree built while a parse's own regions are open and abandoned goes back
// whole when they close: every region and heap block it took (lists and texts
// too large for a slot among them), with nothing visited. Nodes made before
// stay where they are, may be released meanwhile, and the thread goes on
// filling the region it had set aside.
TEST(TreeRegions, AnAbandonedTreeGoesBackWholeAndTheThreadResumesItsRegion) {
  std::thread t([] {
    const int64_t large_before = detail::large_blocks_in_use();
    std::vector<Box<Expr>> outer = numbered_boxes(1000, 0);
    const int64_t with_outer = detail::regions_in_use();
    {
      TreeRegions regions;
      ASSERT_TRUE(regions.owns());
      ASSERT_TRUE(regions.releases_whole());
      std::vector<Box<Expr>> tree;
      for (uint32_t i = 0; i < 3000; ++i) {
        tree.push_back(bx(literal_with_texts(i)));
        // A temporary released at once, and every other node made before.
        Box<Expr> temporary = bx(num(i, 0, 1));
        if (i < outer.size() && i % 2 == 0) Box<Expr> gone = std::move(outer[i]);
      }
      EXPECT_GE(detail::regions_in_use() - with_outer, 3);
      EXPECT_GT(detail::large_blocks_in_use() - large_before, 100)
          << "texts past a slot, and the list's array, are heap blocks";
      EXPECT_EQ(json(*tree[2999]), json(literal_with_texts(2999)));
      regions.abandon(std::move(tree));
    }
    EXPECT_EQ(detail::regions_in_use(), with_outer);
    EXPECT_EQ(detail::large_blocks_in_use(), large_before + 1) << "only `outer`'s array is left";
    {
      Box<Expr> next = bx(num(1, 0, 1));
      EXPECT_EQ(detail::regions_in_use(), with_outer) << "made in the region set aside";
    }
    for (uint32_t i = 1; i < outer.size(); i += 2) ASSERT_EQ(value_of(outer[i]), i) << i;
    outer.clear();
    outer.shrink_to_fit();
    EXPECT_EQ(detail::large_blocks_in_use(), large_before);
  });
  t.join();
}

// The digits of a big-integer value are heap blocks of their own, which only
// a release node by node frees: once one has been made, abandoning a tree
// releases it so (the leak checker reports a miss). A tree dropped by an
// error while the regions are open is released as usual, and a TreeRegions
// opened inside another leaves everything to the outer one.
TEST(TreeRegions, BigIntegersErrorsAndNestingFallBackToTheUsualRelease) {
  std::thread t([] {
    const int64_t regions_before = detail::regions_in_use();
    const int64_t large_before = detail::large_blocks_in_use();
    {
      TreeRegions regions;
      std::vector<Box<Expr>> tree = numbered_boxes(500, 0);
      tree.push_back(bx(Expr(Lit(BigInt{
          .span = sp(0, 3), .value = kuv_common::BigIntValue(123), .raw = NodeText("123n")}))));
      EXPECT_FALSE(regions.releases_whole());
      regions.abandon(std::move(tree));
    }
    EXPECT_THROW(
        {
          TreeRegions regions;
          std::vector<Box<Expr>> tree = numbered_boxes(kCount, 0);
          throw std::runtime_error("dropped");
        },
        std::runtime_error);
    {
      TreeRegions outer;
      std::vector<Box<Expr>> kept;
      {
        TreeRegions inner;
        EXPECT_FALSE(inner.owns());
        EXPECT_FALSE(inner.releases_whole());
        kept = numbered_boxes(kCount, 7);
        inner.abandon(numbered_boxes(100, 0));
      }
      EXPECT_EQ(value_of(kept[kCount - 1]), kCount + 6) << "the inner one freed nothing";
      outer.abandon(std::move(kept));
    }
    EXPECT_LE(detail::regions_in_use() - regions_before, 1);
    EXPECT_EQ(detail::large_blocks_in_use(), large_before);
  });
  t.join();
}

// What is made while an OutsideTreeRegions is alive comes from the thread's
// own region and outlives the TreeRegions open around it (a cache a request
// fills for the process); before and after it, the TreeRegions fills on where
// it stood, so its tree and the long-lived nodes never share a region. Heap
// blocks made outside are not the TreeRegions' to free.
TEST(TreeRegions, WhatIsMadeOutsideThemOutlivesThem) {
  std::thread t([] {
    const int64_t regions_before = detail::regions_in_use();
    const int64_t large_before = detail::large_blocks_in_use();
    std::vector<Box<Expr>> kept;
    std::vector<Box<Expr>> long_list;
    {
      TreeRegions regions;
      std::vector<Box<Expr>> tree = numbered_boxes(kCount, 0);
      {
        OutsideTreeRegions outside;
        kept = numbered_boxes(kCount, 3);
        long_list.reserve(1000);
        {
          // Nested inside the step out: nothing of its own either way.
          OutsideTreeRegions again;
          long_list.push_back(bx(num(5, 0, 1)));
        }
        // Released outside while a tree of the regions is dropped: each
        // release is counted off the region that holds it.
        Box<Expr> inner = bx(num(9, 0, 1));
        std::vector<Box<Expr>> dropped = numbered_boxes(100, 0);
      }
      std::vector<Box<Expr>> more = numbered_boxes(kCount, 11);
      EXPECT_EQ(value_of(tree[kCount - 1]), kCount - 1);
      EXPECT_EQ(value_of(more[0]), 11);
      regions.abandon(std::move(tree));
      regions.abandon(std::move(more));
    }
    // The regions' own memory is gone: new nodes take the same space.
    {
      TreeRegions regions;
      regions.abandon(numbered_boxes(2 * kCount, 1000000));
    }
    std::vector<Box<Expr>> fresh = numbered_boxes(2 * kCount, 2000000);
    for (uint32_t i = 0; i < kCount; i += 997) ASSERT_EQ(value_of(kept[i]), i + 3) << i;
    EXPECT_EQ(value_of(long_list[0]), 5);
    EXPECT_EQ(detail::large_blocks_in_use(), large_before + 3)
        << "the arrays of `kept`, `long_list` and `fresh`";
    fresh.clear();
    fresh.shrink_to_fit();
    kept.clear();
    kept.shrink_to_fit();
    long_list.clear();
    long_list.shrink_to_fit();
    EXPECT_LE(detail::regions_in_use() - regions_before, 1) << "every region went back";
    EXPECT_EQ(detail::large_blocks_in_use(), large_before);
    OutsideTreeRegions without;  // nothing open: nothing to step out of
    EXPECT_EQ(value_of(bx(num(4, 0, 1))), 4);
  });
  t.join();
}

}  // namespace
}  // namespace kuv_ast
