// Comments of the source, kept apart from the tree: the lexer files each one
// as leading (before the token at its position) or trailing (after the token
// that ends at its position), and the emitters take them out again while
// printing, so each comment is written at most once. A store is shared by
// the requests of a compiler instance and is internally synchronized.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "kuv_common/shared_str.hpp"
#include "kuv_common/span.hpp"

namespace kuv_common {

enum class CommentKind : uint8_t { Line, Block };

struct SourceComment {
  CommentKind kind = CommentKind::Line;
  SourceSpan span;
  // Without the markers: a line comment excludes "//" and the line
  // terminator, a block comment is what stands between "/*" and "*/".
  SharedStr text;

  bool operator==(const SourceComment&) const = default;
};

using Comments = std::vector<SourceComment>;

class CommentStore {
 public:
  CommentStore() = default;
  CommentStore(const CommentStore&) = delete;
  CommentStore& operator=(const CommentStore&) = delete;

  // Appends after the comments already stored at the position.
  void add_leading(BytePosition pos, SourceComment comment);
  void add_leading_comments(BytePosition pos, Comments comments);
  void add_trailing(BytePosition pos, SourceComment comment);
  void add_trailing_comments(BytePosition pos, Comments comments);

  // Remove and return the comments at a position, in the order they were added.
  Comments take_leading(BytePosition pos);
  Comments take_trailing(BytePosition pos);
  // Copies, leaving the store unchanged.
  Comments get_leading(BytePosition pos) const;
  Comments get_trailing(BytePosition pos) const;
  bool has_leading(BytePosition pos) const;
  bool has_trailing(BytePosition pos) const;

  // Moves the leading comments of one position in front of those of another.
  void move_leading(BytePosition from, BytePosition to);

  // Drops every comment filed at a position from `lo` to `hi` (both
  // included): those of a file whose request has ended, before its
  // positions go to another file.
  void remove_range(BytePosition lo, BytePosition hi);
  // Positions that hold comments, on either side.
  size_t position_count() const;

 private:
  // Positions spread over shards, each with its own lock, so that requests
  // filing comments of different files rarely wait for each other.
  static constexpr size_t kShards = 16;
  struct PosHash {
    size_t operator()(BytePosition p) const noexcept { return p.value; }
  };
  struct Shard {
    mutable std::mutex mutex;
    std::unordered_map<BytePosition, Comments, PosHash> map;
  };
  struct Side {
    std::array<Shard, kShards> shards;
    // Positions held over all shards, changed under the shard's lock. A
    // request's end clears its file's range; most requests file no comments
    // at all, and with none held anywhere there is no shard to visit.
    std::atomic<size_t> positions{0};
    Shard& at(BytePosition p) { return shards[(p.value * 0x9E3779B1u) >> 28]; }
    const Shard& at(BytePosition p) const { return shards[(p.value * 0x9E3779B1u) >> 28]; }
    void add(BytePosition pos, Comments comments);
    Comments take(BytePosition pos);
    Comments get(BytePosition pos) const;
    bool has(BytePosition pos) const;
    void remove_range(BytePosition lo, BytePosition hi);
    size_t size() const;
  };
  Side leading_;
  Side trailing_;
};

}  // namespace kuv_common
