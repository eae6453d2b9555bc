// Node regions: where the tree's boxed nodes live. Each thread fills one
// region at a time by bumping a cursor; a node is released by running its
// destructor and counting it off the region that holds it (found from the
// node's address, regions being aligned to their size), and a region goes
// back to the heap when its last node is released after its thread has moved
// on. Parsing builds a tree as one long run of allocations, so a tree sits in
// a few regions of its own and a discarded speculative attempt costs only its
// bytes until the region empties; no allocator call is made per node.
//
// A region's count is kept in one atomic word that starts at a large bias:
// the filling thread counts its allocations privately and folds them in when
// it retires the region, so allocation is never atomic and a node may be
// released by any thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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

inline constexpr size_t kRegionSize = size_t{64} * 1024;
// Larger nodes are rare and would waste a region's tail: they come from the
// heap, chosen by type, so releasing one needs no test.
inline constexpr size_t kRegionMaxNode = 1024;

struct alignas(16) RegionHeader {
  std::atomic<int64_t> live;
};

// The region the thread is filling. Trivially destructible, so it stays
// usable while thread-local objects are being destroyed.
struct RegionCursor {
  char* next;
  char* end;
  RegionHeader* region;
  int64_t allocated;
  bool exiting;
};

inline thread_local constinit RegionCursor tl_region{};

// Retires the thread's region and opens a new one, then allocates `size`
// bytes from it.
void* region_refill(size_t size);
void region_free(RegionHeader* region) noexcept;

template <class T>
inline constexpr bool kInRegion = sizeof(T) <= kRegionMaxNode &&
                                  alignof(T) <= alignof(RegionHeader);

inline void* region_allocate(size_t size) {
  size = (size + 15) & ~size_t{15};
  RegionCursor& c = tl_region;
  if (static_cast<size_t>(c.end - c.next) >= size) {
    void* p = c.next;
    c.next += size;
    ++c.allocated;
    KUV_REGION_UNPOISON(p, size);
    return p;
  }
  return region_refill(size);
}

// A node in the region the thread is still filling is counted off the
// thread's private count; if it is the latest one, its space is taken back
// (temporaries and abandoned attempts are often released right after they
// were made).
inline void region_release(void* p, size_t size) noexcept {
  size = (size + 15) & ~size_t{15};
  KUV_REGION_POISON(p, size);
  auto* region =
      reinterpret_cast<RegionHeader*>(reinterpret_cast<uintptr_t>(p) & ~(kRegionSize - 1));
  RegionCursor& c = tl_region;
  if (region == c.region) {
    --c.allocated;
    if (static_cast<char*>(p) + size == c.next) c.next = static_cast<char*>(p);
    return;
  }
  if (region->live.fetch_sub(1, std::memory_order_acq_rel) == 1) region_free(region);
}

template <class T, class... Args>
T* new_node(Args&&... args) {
  if constexpr (kInRegion<T>) {
    void* p = region_allocate(sizeof(T));
    try {
      return ::new (p) T(std::forward<Args>(args)...);
    } catch (...) {
      region_release(p, sizeof(T));
      throw;
    }
  } else {
    return new T(std::forward<Args>(args)...);
  }
}

template <class T>
void destroy_node(T* p) noexcept {
  if constexpr (kInRegion<T>) {
    p->~T();
    region_release(p, sizeof(T));
  } else {
    delete p;
  }
}

}  // namespace kuv_ast::detail
