// Comments met by the lexer wait here until the end of the input, when they
// are handed to the comment store. Both lists are persistent singly linked
// chains, so copying a lexer for a speculative parse copies two pointers, and
// comments pushed by a copy stay invisible to the lexer it came from (and are
// lost with the copy if it is abandoned).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "kuv_common/comment_store.hpp"
#include "kuv_common/span.hpp"

namespace kuv_parser {

using kuv_common::SourceComment;

namespace lexer::comments_buffer {

template <typename T>
struct OneDirectionalListNode {
  T item;
  std::shared_ptr<OneDirectionalListNode> prev;
};

template <typename T>
class OneDirectionalList {
 public:
  void push(T item) {
    last_ = std::make_shared<OneDirectionalListNode<T>>(
        OneDirectionalListNode<T>{std::move(item), std::move(last_)});
  }
  bool empty() const { return last_ == nullptr; }

  // Detaches the chain and returns its items, oldest first. Items of nodes
  // that no copy references any more are moved out, the others copied.
  std::vector<T> take_all() {
    std::vector<T> out;
    std::shared_ptr<OneDirectionalListNode<T>> node = std::move(last_);
    while (node) {
      if (node.use_count() == 1) {
        out.push_back(std::move(node->item));
        node = std::move(node->prev);
      } else {
        out.push_back(node->item);
        node = node->prev;
      }
    }
    return std::vector<T>(std::make_move_iterator(out.rbegin()),
                          std::make_move_iterator(out.rend()));
  }

 private:
  std::shared_ptr<OneDirectionalListNode<T>> last_;
};

}  // namespace lexer::comments_buffer

enum class BufferedCommentKind : uint8_t { Leading, Trailing };

struct BufferedComment {
  SourceComment comment;
  kuv_common::BytePosition pos;
  BufferedCommentKind kind;
};

class CommentsBuffer {
 public:
  void push(BufferedComment c) { comments_.push(std::move(c)); }
  void push_pending_leading(SourceComment c) { pending_leading_.push(std::move(c)); }
  std::vector<BufferedComment> take_comments() { return comments_.take_all(); }
  std::vector<SourceComment> take_pending_leading() { return pending_leading_.take_all(); }
  bool has_pending_leading() const { return !pending_leading_.empty(); }

 private:
  lexer::comments_buffer::OneDirectionalList<BufferedComment> comments_;
  lexer::comments_buffer::OneDirectionalList<SourceComment> pending_leading_;
};

}  // namespace kuv_parser
