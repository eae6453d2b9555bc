// Box<T>: the tree's owning pointer to exactly one child. It has value
// semantics: copying a box copies the child deeply, moving it is a pointer
// swap. A box is never empty except after it has been moved from; a
// moved-from box may only be assigned to or destroyed.
//
// Children live in per-thread node regions rather than one heap block each:
// a box's child is bump-allocated from the region its thread is filling, and
// releasing it releases what the child owns and only counts it off its
// region; a region's memory goes back to the heap once every node in it is
// gone and its thread has moved on to another region. A tree therefore keeps alive exactly
// the regions it holds nodes from, wherever its boxes are moved, copied or
// destroyed (on any thread), and nothing at a call site depends on where a
// node lives.
//
// Destruction recurses only to a fixed depth: a box destroyed deeper than
// that inside other boxes' children hands its pointer to a per-thread work
// list that the outermost destruction drains, so a left-nested chain of
// 100,000 binary expressions is released in a loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include <variant>

#include "kuv_ast/node_region.hpp"

namespace kuv_ast {

template <class T>
class Box;

namespace detail {

// A small stack of trivially copyable entries: a few live inline, more spill
// to the heap, which is released once the stack is empty again. The type is
// trivially destructible so that it can sit in thread-local storage that
// outlives ordinary destructors at thread and process exit.
template <class Entry, size_t N>
struct DeferStack {
  Entry inline_items[N];
  Entry* heap = nullptr;
  size_t size = 0;
  size_t cap = 0;

  bool empty() const { return size == 0; }
  void push(const Entry& e) {
    if (size < N) {
      inline_items[size++] = e;
      return;
    }
    size_t i = size - N;
    if (i == cap) grow();
    heap[i] = e;
    ++size;
  }
  Entry pop() {
    --size;
    return size < N ? inline_items[size] : heap[size - N];
  }
  void clear() {
    size = 0;
    release();
  }
  void release() {
    if (heap != nullptr && size <= N) {
      delete[] heap;
      heap = nullptr;
      cap = 0;
    }
  }

 private:
  void grow() {
    size_t ncap = cap == 0 ? N * 4 : cap * 2;
    Entry* n = new Entry[ncap];
    for (size_t i = 0; i < cap; ++i) n[i] = heap[i];
    delete[] heap;
    heap = n;
    cap = ncap;
  }
};

struct DropEntry {
  void* ptr;
  void (*drop)(void*) noexcept;
};

// Boxes are destroyed directly, by recursion, down to `kDirectDropDepth`
// nested destructions; a box met deeper is handed to the work list, which the
// outermost destruction drains. Most trees are shallow, so nearly every node
// is released without a trip through the list, and a chain of any length
// still needs no more stack than that depth.
inline constexpr uint32_t kDirectDropDepth = 48;

struct DropState {
  uint32_t depth;
  DeferStack<DropEntry, 32> pending;
};

inline thread_local constinit DropState tl_drop{};

template <class T>
void delete_as(void* p) noexcept {
  destroy_node(static_cast<T*>(p));
}

// True for the tree's node types, whose generated `drop_tree(T*, depth)`
// (nodes.hpp) releases a boxed node and everything below it in one pass:
// members that need no destructor are skipped, a union's variant is chosen
// by a switch, child boxes are released with the depth passed down rather
// than kept per thread, and slots are counted off their regions in batches.
// The node's own destructor is not run after that: everything it would
// release has been released.
template <class T>
inline constexpr bool kTreeDrop = false;

template <class T>
void drop_tree_as(void* p) noexcept {
  drop_tree(static_cast<T*>(p), 1);
}

// The end of the outermost destruction: drains the work list and subtracts
// the batched releases from their region.
void finish_drop() noexcept;

// Kept out of line: inlined into the destructors of lists and unions, its
// register saves made every such destructor dearer, empty ones included.
template <class T>
[[gnu::noinline]] void drop_boxed(T* p) noexcept {
  DropState& st = tl_drop;
  const uint32_t depth = st.depth;
  if (depth >= kDirectDropDepth) {
    if constexpr (kTreeDrop<T>) {
      st.pending.push(DropEntry{p, &drop_tree_as<T>});
    } else {
      st.pending.push(DropEntry{p, &delete_as<T>});
    }
    return;
  }
  st.depth = depth + 1;
  if constexpr (kTreeDrop<T>) {
    drop_tree(p, depth + 1);
  } else {
    destroy_node(p);
  }
  // The parser's temporaries, released one at a time from the region being
  // filled, leave nothing for the end of the outermost destruction to do.
  if (depth == 0 && (!st.pending.empty() || tl_region.batch != nullptr)) {
    finish_drop();
  } else {
    st.depth = depth;
  }
}

// A child box met while a tree is being released at `depth`: released
// directly, or handed to the work list below the direct depth.
template <class T>
void drop_child(Box<T>& b, uint32_t depth) noexcept;

}  // namespace detail

template <class T>
class Box {
 public:
  using element_type = T;

  // A default box holds a default-constructed child (a placeholder).
  Box() : ptr_(detail::new_node<T>()) {}
  // A child given by value is moved or copied straight into the new node,
  // with no intermediate temporary.
  explicit Box(T&& value) : ptr_(detail::new_node<T>(std::move(value))) {}
  explicit Box(const T& value) : ptr_(detail::new_node<T>(value)) {}
  Box(const Box& other)
      : ptr_(other.ptr_ != nullptr ? detail::new_node<T>(*other.ptr_) : nullptr) {}
  Box(Box&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Box& operator=(const Box& other) {
    if (this != &other) {
      Box copy(other);
      swap(copy);
    }
    return *this;
  }
  Box& operator=(Box&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(ptr_, std::exchange(other.ptr_, nullptr));
      if (old != nullptr) detail::drop_boxed(old);
    }
    return *this;
  }
  // Replaces the child, keeping the box's allocation. The value is taken by
  // value on purpose: it may be a part of the child being replaced (a
  // grandchild moved up), and must be out of it before the child is
  // overwritten.
  Box& operator=(T value) {
    if (ptr_ != nullptr) {
      *ptr_ = std::move(value);
    } else {
      ptr_ = detail::new_node<T>(std::move(value));
    }
    return *this;
  }
  ~Box() {
    if (ptr_ != nullptr) detail::drop_boxed(ptr_);
  }

  template <class... Args>
  static Box make(Args&&... args) {
    return Box(FromPtr{}, detail::new_node<T>(std::forward<Args>(args)...));
  }
  // `make` in the region of `cursor`, this thread's node cursor.
  template <class... Args>
  static Box make_at(detail::RegionCursor& cursor, Args&&... args) {
    return Box(FromPtr{}, detail::new_node_at<T>(cursor, std::forward<Args>(args)...));
  }

  T& operator*() { return *ptr_; }
  const T& operator*() const { return *ptr_; }
  T* operator->() { return ptr_; }
  const T* operator->() const { return ptr_; }
  T* get() { return ptr_; }
  const T* get() const { return ptr_; }

  // Moves the child out; the box keeps a moved-from child.
  T take() { return std::move(*ptr_); }
  void swap(Box& other) noexcept { std::swap(ptr_, other.ptr_); }

 private:
  struct FromPtr {};
  Box(FromPtr, T* p) : ptr_(p) {}
  T* ptr_;
};

template <class T>
void detail::drop_child(Box<T>& b, uint32_t depth) noexcept {
  T* p = b.get();
  if (p == nullptr) return;
  if (depth >= kDirectDropDepth) {
    tl_drop.pending.push(DropEntry{p, &drop_tree_as<T>});
  } else {
    drop_tree(p, depth + 1);
  }
}

template <class T>
inline constexpr bool kIsBox = false;
template <class T>
inline constexpr bool kIsBox<Box<T>> = true;

// The node of type `T` a tree union holds, whether in place or boxed (the
// schema boxes large, rare variants to keep their unions small), so that code
// reading a variant does not depend on that choice: null when the union
// holds another variant, like std::get_if.
template <class T, class... Ts>
T* get_node_if(std::variant<Ts...>* v) noexcept {
  if constexpr ((std::is_same_v<T, Ts> || ...)) {
    return std::get_if<T>(v);
  } else {
    Box<T>* b = std::get_if<Box<T>>(v);
    return b != nullptr ? b->get() : nullptr;
  }
}
template <class T, class... Ts>
const T* get_node_if(const std::variant<Ts...>* v) noexcept {
  return get_node_if<T>(const_cast<std::variant<Ts...>*>(v));
}
// The same by variant index, for code that names variants by their kind.
template <size_t I, class... Ts>
auto* get_node_if(std::variant<Ts...>* v) noexcept {
  using Alt = std::variant_alternative_t<I, std::variant<Ts...>>;
  if constexpr (kIsBox<Alt>) {
    Alt* b = std::get_if<I>(v);
    return b != nullptr ? b->get() : nullptr;
  } else {
    return std::get_if<I>(v);
  }
}
template <size_t I, class... Ts>
const auto* get_node_if(const std::variant<Ts...>* v) noexcept {
  return get_node_if<I>(const_cast<std::variant<Ts...>*>(v));
}
// The same as a reference; std::bad_variant_access when the union holds
// another variant, like std::get.
template <class T, class... Ts>
T& get_node(std::variant<Ts...>& v) {
  T* p = get_node_if<T>(&v);
  if (p == nullptr) throw std::bad_variant_access();
  return *p;
}
template <class T, class... Ts>
const T& get_node(const std::variant<Ts...>& v) {
  return get_node<T>(const_cast<std::variant<Ts...>&>(v));
}

}  // namespace kuv_ast

// Lists of boxes are the commonest node lists; their arrays live in the node
// regions like the nodes they point to.
template <class T>
struct std::allocator<kuv_ast::Box<T>> : kuv_ast::detail::ListStorage<kuv_ast::Box<T>> {
  constexpr allocator() noexcept = default;
  template <class U>
  constexpr allocator(const std::allocator<U>&) noexcept {}
};
