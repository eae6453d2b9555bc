// NodeText: a text the tree holds (a literal's raw source text, a template
// chunk, a regular expression's pattern and flags, a JSX text), stored in the
// node regions beside the nodes rather than in a heap block of its own.
//
// A text is built once, when its node is, by copying its bytes (mostly a
// slice of the source, which is still in cache) into a slot bumped off the
// thread's region; copying a text copies its bytes, moving it moves the
// pointer. Each text has exactly one owner, so releasing it needs no
// reference count: it is counted off its region like a node, batched with
// the nodes inside a tree's release. A tree thus holds no shared buffer, and
// a text moved to another tree or released on another thread keeps its
// region alive exactly as a node does.
//
// The empty text holds nothing. A text is kept as a pointer to its bytes,
// with its length in the four bytes before them; a text too long for a
// region slot takes a heap block, chosen by its length alone.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "kuv_ast/node_region.hpp"

namespace kuv_ast {

class NodeText {
 public:
  NodeText() noexcept : data_(nullptr) {}
  explicit NodeText(std::string_view text) : data_(text.empty() ? nullptr : make(text)) {}
  NodeText(const NodeText& other) : data_(other.data_ ? make(other.view()) : nullptr) {}
  NodeText(NodeText&& other) noexcept : data_(std::exchange(other.data_, nullptr)) {}
  NodeText& operator=(const NodeText& other) {
    if (this != &other) {
      NodeText copy(other);
      std::swap(data_, copy.data_);
    }
    return *this;
  }
  NodeText& operator=(NodeText&& other) noexcept {
    if (this != &other) {
      char* old = std::exchange(data_, std::exchange(other.data_, nullptr));
      if (old != nullptr) release(old);
    }
    return *this;
  }
  ~NodeText() {
    if (data_ != nullptr) release(data_);
  }

  std::string_view view() const { return data_ ? std::string_view(data_, length(data_)) : ""; }
  const char* data() const { return data_ ? data_ : ""; }
  size_t size() const { return data_ ? length(data_) : 0; }
  bool empty() const { return data_ == nullptr; }
  std::string str() const { return std::string(view()); }

  bool operator==(const NodeText& other) const { return view() == other.view(); }
  bool operator==(std::string_view text) const { return view() == text; }

  // Releases the text inside a tree's release (box.hpp), counted off its
  // region in the release's batch; the destructor is not run afterwards.
  void release_in_tree() noexcept {
    if (data_ != nullptr) release_block<true>(data_);
  }

 private:
  static constexpr size_t kHead = sizeof(uint32_t);

  static uint32_t length(const char* data) {
    uint32_t n;
    std::memcpy(&n, data - kHead, kHead);
    return n;
  }
  static bool in_region(size_t block) { return block <= detail::kRegionMaxNode; }

  static char* make(std::string_view text) {
    const size_t block = kHead + text.size();
    char* p = in_region(block) ? static_cast<char*>(detail::region_allocate(block))
                               : static_cast<char*>(detail::large_allocate(block));
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(p, &n, kHead);
    std::memcpy(p + kHead, text.data(), text.size());
    return p + kHead;
  }
  template <bool kBatched>
  static void release_block(char* data) noexcept {
    const size_t block = kHead + length(data);
    char* p = data - kHead;
    if (!in_region(block)) [[unlikely]] {
      detail::large_release(p);
    } else if constexpr (kBatched) {
      detail::region_release_batched(p, block);
    } else {
      detail::region_release(p, block);
    }
  }
  static void release(char* data) noexcept { release_block<false>(data); }

  char* data_;
};

}  // namespace kuv_ast
