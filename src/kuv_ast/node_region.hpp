// Node regions: where the tree's boxed nodes and the arrays of its node lists
// live (a list's array is counted like a node). Each thread fills one
// region at a time by bumping a cursor; a node is released by running its
// destructor and counting it off the region that holds it (found from the
// node's address, regions being aligned to their size), and a region goes
// back to the chunk it was handed out from when its last node is released
// after its thread has moved on (chunks, shared by all threads, go back to the
// system once empty; node_region.cpp). Parsing builds a tree as one long run of allocations, so a tree sits in
// a few regions of its own; no allocator call is made per node.
//
// Space is reused while its region is still being filled: a node released
// there goes on the thread's free list of its size (the latest one simply
// moves the cursor back), and the next node of that size takes it. Parsing
// releases about as many bytes as it keeps (placeholders, discarded attempts,
// temporaries moved into a new box), nearly all soon after they were made;
// without this reuse that space stayed until whole regions emptied, and one
// parse of a 4 MiB file peaked at almost twice the heap's figure. The free
// lists hold only slots of the filling region and are dropped with it, so a
// retired region's count stays exact.
//
// A region's count is kept in one atomic word that starts at a large bias:
// the filling thread counts its allocations privately and folds them in when
// it retires the region, so allocation is never atomic and a node may be
// released by any thread.
//
// A tree's destruction counts its releases off in batches: its nodes sit in
// long runs in few regions, so the thread counts a run of releases into one
// region privately and subtracts the run in one step when it meets another
// region or when the outermost destruction ends. The region still goes back
// once its last node has been counted off, at the latest when the
// destruction that released that node ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KUV_REGION_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KUV_REGION_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KUV_REGION_POISON(p, n) ((void)(p), (void)(n))
#define KUV_REGION_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace kuv_ast::detail {

// While a bundle loads, each thread has a region open that it has only
// partly filled, and each thread loading a module has one of the parse's
// own (tree_regions.hpp); with many threads that idle room is what takes a
// request into one more chunk (region_chunks.hpp), which large pages make
// resident whole. Smaller regions leave less of it: over the node
// benchmark's program with a pool of eight, the most in use at once went
// from 36 regions of 256 KiB (9.4 MB) to about 121 of 64 KiB (7.9 MB).
inline constexpr size_t kRegionSize = size_t{64} * 1024;
// Larger nodes are rare and would waste a region's tail: they come from the
// heap, chosen by type, so releasing one needs no test.
inline constexpr size_t kRegionMaxNode = 1024;

struct alignas(16) RegionHeader {
  std::atomic<int64_t> live;
  // The next of the regions a parse's own regions (TreeRegions) have filled.
  RegionHeader* next_filled;
};

// Slots are multiples of 8 bytes: nodes are 8-byte aligned, and the commonest
// node, an expression of 136 bytes, would waste 8 of them at 16.
inline constexpr size_t kRegionGrain = 8;
inline constexpr size_t kSizeClasses = kRegionMaxNode / kRegionGrain;

// A released slot of the filling region, waiting for a node of its size.
struct FreeSlot {
  FreeSlot* next;
};

struct TreeRegionsState;

// The region the thread is filling and its released slots, one list per
// size. Trivially destructible, so it stays usable while thread-local
// objects are being destroyed.
struct RegionCursor {
  char* next;
  char* end;
  RegionHeader* region;
  int64_t allocated;
  // Every allocation the thread has made from the regions, never counted
  // down: for tests that tell whether a piece of work allocated at all.
  uint64_t taken;
  bool exiting;
  // The region whose releases a destruction is counting privately, and how
  // many; none outside a destruction.
  RegionHeader* batch;
  int64_t batch_count;
  // The parse's own regions the thread is filling, if any (TreeRegions).
  TreeRegionsState* own;
  FreeSlot* free[kSizeClasses];
};

inline thread_local constinit RegionCursor tl_region{};

// Retires the thread's region and opens a new one, then allocates `size`
// bytes from it.
void* region_refill(size_t size);
void region_free(RegionHeader* region) noexcept;
// Subtracts the batched releases from their region, which goes back if they
// were its last nodes.
void region_flush_batch(RegionCursor& c) noexcept;
// Counts a node off a region that is neither filling nor batched, inside a
// destruction: the batch moves to that region.
void region_batch_other(RegionCursor& c, RegionHeader* region) noexcept;

template <class T>
inline constexpr bool kInRegion = sizeof(T) <= kRegionMaxNode && alignof(T) <= kRegionGrain;

inline size_t region_round(size_t size) { return (size + kRegionGrain - 1) & ~(kRegionGrain - 1); }

// `region_allocate` from `c`, which is this thread's cursor: a caller that
// keeps it at hand spares the thread-local lookup, a call of its own in a
// loaded module.
inline void* region_allocate_at(RegionCursor& c, size_t size) {
  size = region_round(size);
  FreeSlot*& slot = c.free[size / kRegionGrain - 1];
  if (slot != nullptr) {
    void* p = slot;
    KUV_REGION_UNPOISON(p, size);
    slot = slot->next;
    ++c.allocated;
    ++c.taken;
    return p;
  }
  if (static_cast<size_t>(c.end - c.next) >= size) {
    void* p = c.next;
    c.next += size;
    ++c.allocated;
    ++c.taken;
    KUV_REGION_UNPOISON(p, size);
    return p;
  }
  return region_refill(size);
}

inline void* region_allocate(size_t size) { return region_allocate_at(tl_region, size); }

inline RegionHeader* region_of(void* p) {
  return reinterpret_cast<RegionHeader*>(reinterpret_cast<uintptr_t>(p) & ~(kRegionSize - 1));
}

// A node in the region the thread is still filling is counted off the
// thread's private count and its slot is kept for reuse: the latest one by
// moving the cursor back, any other on the free list of its size.
inline void release_to_filling(RegionCursor& c, void* p, size_t size) noexcept {
  --c.allocated;
  if (static_cast<char*>(p) + size == c.next) {
    c.next = static_cast<char*>(p);
  } else {
    FreeSlot*& slot = c.free[size / kRegionGrain - 1];
    static_cast<FreeSlot*>(p)->next = slot;
    slot = static_cast<FreeSlot*>(p);
  }
  KUV_REGION_POISON(p, size);
}

// Releases a slot of the filling region and answers null; any other slot is
// poisoned and its region answered, for the caller to count it off.
[[gnu::always_inline]] inline RegionHeader* release_unless_filling(RegionCursor& c, void* p,
                                                                   size_t size) noexcept {
  size = region_round(size);
  RegionHeader* region = region_of(p);
  if (region == c.region) {
    release_to_filling(c, p, size);
    return nullptr;
  }
  KUV_REGION_POISON(p, size);
  return region;
}

inline void region_release(void* p, size_t size) noexcept {
  RegionHeader* region = release_unless_filling(tl_region, p, size);
  if (region != nullptr && region->live.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    region_free(region);
  }
}

// The same inside a tree's destruction (box.hpp), which flushes the batch
// when it ends.
inline void region_release_batched(void* p, size_t size) noexcept {
  RegionCursor& c = tl_region;
  RegionHeader* region = release_unless_filling(c, p, size);
  if (region == nullptr) return;
  if (region == c.batch) {
    ++c.batch_count;
  } else {
    region_batch_other(c, region);
  }
}

// Blocks of the tree too large for a region slot (nodes, list arrays and
// texts) come from the heap with a header before them. While a parse's own
// regions are open on the thread, the header links the block into their
// list, so that releasing them frees it too; otherwise it links nothing.
struct alignas(16) LargeHeader {
  LargeHeader* prev;
  LargeHeader* next;
};

void* large_allocate(size_t size);
void large_release(void* p) noexcept;

// A node built in the region of `c`, which is this thread's cursor (a
// caller that keeps it at hand spares the thread-local lookup), or in memory
// of its own when it is too large for a region.
template <class T, class... Args>
T* new_node_at(RegionCursor& c, Args&&... args) {
  static_assert(alignof(T) <= alignof(LargeHeader));
  void* p = kInRegion<T> ? region_allocate_at(c, sizeof(T)) : large_allocate(sizeof(T));
  try {
    return ::new (p) T(std::forward<Args>(args)...);
  } catch (...) {
    if constexpr (kInRegion<T>) {
      region_release(p, sizeof(T));
    } else {
      large_release(p);
    }
    throw;
  }
}

template <class T, class... Args>
T* new_node(Args&&... args) {
  return new_node_at<T>(tl_region, std::forward<Args>(args)...);
}

template <class T>
void destroy_node(T* p) noexcept {
  p->~T();
  if constexpr (kInRegion<T>) {
    region_release(p, sizeof(T));
  } else {
    large_release(p);
  }
}

}  // namespace kuv_ast::detail

namespace kuv_ast::detail {

// Storage for the tree's node lists. Lists are as numerous as boxed nodes and
// mostly short, so their arrays come from the same regions: a list of up to
// the region node limit takes a slot there, a longer one a heap block. The
// choice is made from the byte count alone, so releasing an array needs no
// record of where it came from.
template <class T>
struct ListStorage {
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using propagate_on_container_move_assignment = std::true_type;
  using is_always_equal = std::true_type;

  static constexpr bool in_region(size_t bytes) {
    return alignof(T) <= kRegionGrain && bytes - 1 < kRegionMaxNode;
  }

  [[nodiscard]] T* allocate(size_t n) {
    static_assert(alignof(T) <= alignof(LargeHeader));
    if (n > (size_t(PTRDIFF_MAX) - sizeof(LargeHeader)) / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    const size_t bytes = n * sizeof(T);
    if (in_region(bytes)) return static_cast<T*>(region_allocate(bytes));
    return static_cast<T*>(large_allocate(bytes));
  }
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (in_region(bytes)) {
      region_release(p, bytes);
    } else {
      large_release(p);
    }
  }
  // The same inside a tree's destruction.
  static void deallocate_batched(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (in_region(bytes)) {
      region_release_batched(p, bytes);
    } else {
      large_release(p);
    }
  }
};

}  // namespace kuv_ast::detail

// Makes the standard allocator of a node type draw from the node regions, so
// every list of such nodes does, wherever it is declared, with the standard
// allocator's interface and semantics otherwise unchanged (stateless, all
// instances equal). Expanded at global scope, after the type is declared and
// before any list of it is.
#define KUV_AST_LIST_STORAGE(...)                                                  \
  template <>                                                                      \
  struct std::allocator<__VA_ARGS__> : kuv_ast::detail::ListStorage<__VA_ARGS__> { \
    constexpr allocator() noexcept = default;                                      \
    template <class U>                                                             \
    constexpr allocator(const std::allocator<U>&) noexcept {}                      \
  };
