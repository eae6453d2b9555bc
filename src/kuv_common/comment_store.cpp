/*
 * Keeps comments by byte position on two independent sides, leading and trailing, each split into
 * shards with a lock of their own. The public methods forward to one side or both; there the
 * position selects a shard, whose mutex is held for the whole access. Adding appends, taking
 * removes the entry, getting copies it. Each side's counter changes together with the creation or
 * erasure of a map entry, under that shard's lock, which lets a range removal on an empty side
 * return without locking.
 */
#include "kuv_common/comment_store.hpp"

#include <iterator>

namespace kuv_common {

void CommentStore::Side::add(BytePosition pos, Comments comments) {
  // An empty list must not create an entry, or the counter and size() would include positions
  // without comments.
  if (comments.empty()) return;
  Shard& shard = at(pos);
  std::lock_guard lock(shard.mutex);
  auto [it, added] = shard.map.try_emplace(pos);
  if (added) positions.fetch_add(1, std::memory_order_relaxed);
  Comments& list = it->second;
  if (list.empty()) {
    list = std::move(comments);
  } else {
    list.insert(list.end(), std::make_move_iterator(comments.begin()),
                std::make_move_iterator(comments.end()));
  }
}

Comments CommentStore::Side::take(BytePosition pos) {
  Shard& shard = at(pos);
  std::lock_guard lock(shard.mutex);
  auto it = shard.map.find(pos);
  if (it == shard.map.end()) return {};
  // The list is moved out before the erase, which destroys the entry it lives in.
  Comments out = std::move(it->second);
  shard.map.erase(it);
  positions.fetch_sub(1, std::memory_order_relaxed);
  return out;
}

Comments CommentStore::Side::get(BytePosition pos) const {
  const Shard& shard = at(pos);
  std::lock_guard lock(shard.mutex);
  auto it = shard.map.find(pos);
  return it == shard.map.end() ? Comments() : it->second;
}

bool CommentStore::Side::has(BytePosition pos) const {
  const Shard& shard = at(pos);
  std::lock_guard lock(shard.mutex);
  auto it = shard.map.find(pos);
  return it != shard.map.end() && !it->second.empty();
}

void CommentStore::Side::remove_range(BytePosition lo, BytePosition hi) {
  // The range's comments were filed by the request that ends here, on this
  // thread or before it handed its work back, so a count of none already
  // covers them.
  if (positions.load(std::memory_order_relaxed) == 0) return;
  // Hashing scatters neighbouring positions, so the range may have entries in any shard. Both
  // bounds are inclusive: 10 to 20 drops 10 and 20 but keeps 21.
  for (Shard& shard : shards) {
    std::lock_guard lock(shard.mutex);
    if (shard.map.empty()) continue;
    const size_t erased = std::erase_if(
        shard.map, [&](const auto& entry) { return lo <= entry.first && entry.first <= hi; });
    positions.fetch_sub(erased, std::memory_order_relaxed);
  }
}

// Locks one shard at a time, so additions or removals running meanwhile may be counted in part.
size_t CommentStore::Side::size() const {
  size_t n = 0;
  for (const Shard& shard : shards) {
    std::lock_guard lock(shard.mutex);
    n += shard.map.size();
  }
  return n;
}

void CommentStore::add_leading(BytePosition pos, SourceComment comment) {
  Comments one;
  one.push_back(std::move(comment));
  leading_.add(pos, std::move(one));
}

void CommentStore::add_leading_comments(BytePosition pos, Comments comments) {
  leading_.add(pos, std::move(comments));
}

void CommentStore::add_trailing(BytePosition pos, SourceComment comment) {
  Comments one;
  one.push_back(std::move(comment));
  trailing_.add(pos, std::move(one));
}

void CommentStore::add_trailing_comments(BytePosition pos, Comments comments) {
  trailing_.add(pos, std::move(comments));
}

Comments CommentStore::take_leading(BytePosition pos) { return leading_.take(pos); }
Comments CommentStore::take_trailing(BytePosition pos) { return trailing_.take(pos); }
Comments CommentStore::get_leading(BytePosition pos) const { return leading_.get(pos); }
Comments CommentStore::get_trailing(BytePosition pos) const { return trailing_.get(pos); }
bool CommentStore::has_leading(BytePosition pos) const { return leading_.has(pos); }
bool CommentStore::has_trailing(BytePosition pos) const { return trailing_.has(pos); }

void CommentStore::remove_range(BytePosition lo, BytePosition hi) {
  leading_.remove_range(lo, hi);
  trailing_.remove_range(lo, hi);
}

size_t CommentStore::position_count() const { return leading_.size() + trailing_.size(); }

void CommentStore::move_leading(BytePosition from, BytePosition to) {
  if (from == to) return;
  // Each call locks and releases its own shard, so `from` and `to` may share one without locking
  // its mutex twice. With [a] at `from` and [b, c] at `to`, the result is [a, b, c] at `to` and no
  // entry at `from`.
  Comments moved = leading_.take(from);
  if (moved.empty()) return;
  // The moved comments go first: they stood before the target's own.
  Comments rest = leading_.take(to);
  moved.insert(moved.end(), std::make_move_iterator(rest.begin()),
               std::make_move_iterator(rest.end()));
  leading_.add(to, std::move(moved));
}

}  // namespace kuv_common
