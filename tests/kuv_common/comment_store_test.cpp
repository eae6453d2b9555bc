/*
 * Exercises a store that files leading and trailing comments under byte positions. Small helpers
 * build line comments and reduce a list to its texts, so that expectations compare order and
 * wording and leave spans aside. The tests go from adding, reading and taking at one position,
 * through removing ranges and moving comments between positions, to eight threads filling one
 * store at once. Where entries come and go, position_count serves as the check that the store's
 * own bookkeeping keeps up.
 */
#include "kuv_common/comment_store.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using kuv_common::BytePosition;
using kuv_common::CommentKind;
using kuv_common::Comments;
using kuv_common::CommentStore;
using kuv_common::SharedStr;
using kuv_common::SourceComment;
using kuv_common::SourceSpan;

// The span is two bytes longer than the text, for the comment's opening marker: line(1, " one")
// covers 1 to 7.
SourceComment line(uint32_t at, std::string_view text) {
  return SourceComment{
      CommentKind::Line,
      SourceSpan(BytePosition(at), BytePosition(at + 2 + static_cast<uint32_t>(text.size()))),
      SharedStr(text)};
}

std::vector<std::string> texts(const Comments& comments) {
  std::vector<std::string> out;
  for (const auto& c : comments) out.push_back(c.text.str());
  return out;
}

TEST(CommentStore, LeadingAndTrailingAreKeptApartAndInOrder) {
  CommentStore store;
  BytePosition p(10);
  store.add_leading(p, line(1, " one"));
  store.add_leading(p, line(5, " two"));
  store.add_trailing(p, line(12, " after"));
  store.add_leading(BytePosition(11), line(8, " other"));

  EXPECT_TRUE(store.has_leading(p));
  EXPECT_TRUE(store.has_trailing(p));
  EXPECT_FALSE(store.has_trailing(BytePosition(11)));
  // Reading leaves the comments in place.
  EXPECT_EQ(texts(store.get_leading(p)), (std::vector<std::string>{" one", " two"}));
  EXPECT_EQ(texts(store.get_leading(p)), (std::vector<std::string>{" one", " two"}));
  // Taking removes them, so each is written at most once.
  EXPECT_EQ(texts(store.take_leading(p)), (std::vector<std::string>{" one", " two"}));
  EXPECT_FALSE(store.has_leading(p));
  EXPECT_TRUE(store.take_leading(p).empty());
  EXPECT_TRUE(store.has_trailing(p));
  EXPECT_EQ(texts(store.take_trailing(p)), (std::vector<std::string>{" after"}));
  EXPECT_FALSE(store.has_trailing(p));
  EXPECT_EQ(texts(store.get_leading(BytePosition(11))), (std::vector<std::string>{" other"}));
}

TEST(CommentStore, RemovingARangeDropsOnlyItsComments) {
  CommentStore store;
  for (uint32_t at : {4u, 5u, 9u, 10u, 11u}) {
    store.add_leading(BytePosition(at), line(at, "lead"));
    store.add_trailing(BytePosition(at), line(at, "trail"));
  }
  // A position counts once for its leading and once for its trailing comments, so five positions
  // make ten.
  EXPECT_EQ(store.position_count(), 10u);
  // Both ends belong to the range: 5, 9 and 10 go, while 4 and 11 stay with two entries each.
  store.remove_range(BytePosition(5), BytePosition(10));
  EXPECT_EQ(store.position_count(), 4u);
  for (uint32_t at : {4u, 11u}) {
    EXPECT_TRUE(store.has_leading(BytePosition(at))) << at;
    EXPECT_TRUE(store.has_trailing(BytePosition(at))) << at;
  }
  for (uint32_t at : {5u, 9u, 10u}) {
    EXPECT_FALSE(store.has_leading(BytePosition(at))) << at;
    EXPECT_FALSE(store.has_trailing(BytePosition(at))) << at;
  }
}

// Removal skips the shards when the store holds no comments at all, so the
// store's count of positions must follow every way positions come and go.
TEST(CommentStore, RemovingARangeAfterTakesAndMovesDropsTheRest) {
  CommentStore store;
  // Removing from an empty store must do nothing and leave the count right for the additions that
  // follow.
  store.remove_range(BytePosition(1), BytePosition(100));
  for (uint32_t at : {1u, 2u, 3u}) store.add_leading(BytePosition(at), line(at, "lead"));
  // Position 3 already has a leading comment, so a second one there leaves the count at 3.
  store.add_leading(BytePosition(3), line(3, "again"));
  // Taking at 2 lowers the count to 2, the take that finds no trailing comment leaves it there,
  // and adding at 2 again brings it back to 3.
  EXPECT_EQ(store.take_leading(BytePosition(2)).size(), 1u);
  EXPECT_TRUE(store.take_trailing(BytePosition(2)).empty());
  store.add_leading(BytePosition(2), line(2, "back"));
  // Position 3 already has an entry, so this move merges two entries into one and the count falls
  // to 2. The move from 7 finds nothing to carry, and the trailing comment at 1 then makes it 3.
  store.move_leading(BytePosition(1), BytePosition(3));
  store.move_leading(BytePosition(7), BytePosition(3));
  store.add_trailing(BytePosition(1), line(1, "trail"));
  EXPECT_EQ(store.position_count(), 3u);
  store.remove_range(BytePosition(1), BytePosition(3));
  EXPECT_EQ(store.position_count(), 0u);
  for (uint32_t at : {1u, 2u, 3u}) {
    EXPECT_FALSE(store.has_leading(BytePosition(at))) << at;
    EXPECT_FALSE(store.has_trailing(BytePosition(at))) << at;
  }
  // Empty again, and filled again: the next removal still finds them.
  store.add_trailing(BytePosition(5), line(5, "late"));
  // Equal ends still cover one position, because the range includes both.
  store.remove_range(BytePosition(5), BytePosition(5));
  EXPECT_FALSE(store.has_trailing(BytePosition(5)));
  EXPECT_EQ(store.position_count(), 0u);
}

TEST(CommentStore, BatchesAndMovesKeepSourceOrder) {
  CommentStore store;
  store.add_leading_comments(BytePosition(3), {line(0, "a"), line(1, "b")});
  store.add_leading_comments(BytePosition(3), {});
  store.add_leading(BytePosition(9), line(7, "c"));
  // Moved comments go ahead of those already at the target: a and b come before c, although c was
  // filed at 9 before the move.
  store.move_leading(BytePosition(3), BytePosition(9));
  EXPECT_FALSE(store.has_leading(BytePosition(3)));
  EXPECT_EQ(texts(store.get_leading(BytePosition(9))), (std::vector<std::string>{"a", "b", "c"}));
  // Moving a position onto itself must neither drop its comments nor double them.
  store.move_leading(BytePosition(9), BytePosition(9));
  EXPECT_EQ(store.get_leading(BytePosition(9)).size(), 3u);
  SourceComment block{CommentKind::Block, SourceSpan(BytePosition(20), BytePosition(27)),
                      SharedStr(" x ")};
  store.add_trailing_comments(BytePosition(19), {block});
  EXPECT_EQ(store.take_trailing(BytePosition(19)), Comments{block});
}

TEST(CommentStore, ConcurrentRequestsFileTheirOwnComments) {
  CommentStore store;
  constexpr int kThreads = 8, kPositions = 400;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread owns its own range of positions, as files do.
      for (int i = 0; i < kPositions; ++i) {
        // Thread 0 uses positions 1 to 400, thread 1 uses 401 to 800 and so on, so no two threads
        // share a position, only the store.
        BytePosition p(static_cast<uint32_t>(1 + t * kPositions + i));
        // Two comments per position let the check after the join notice a swapped order as well as
        // a lost comment.
        store.add_leading(p, line(0, std::to_string(i)));
        store.add_leading(p, line(0, std::to_string(i + 1)));
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kPositions; ++i) {
      BytePosition p(static_cast<uint32_t>(1 + t * kPositions + i));
      ASSERT_EQ(texts(store.take_leading(p)),
                (std::vector<std::string>{std::to_string(i), std::to_string(i + 1)}));
    }
  }
}

}  // namespace
