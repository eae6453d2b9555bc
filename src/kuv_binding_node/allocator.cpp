// Every allocation of the add-on's own C++ code goes to its private,
// prefixed jemalloc, without touching the host process's malloc. These
// definitions replace the global operators for the add-on only: libstdc++ is
// linked in statically and no symbol but the module entry is exported, so
// the host's operators and ours never meet, and no pointer crosses sides.
#include <jemalloc/jemalloc.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "kuv_ast/region_chunks.hpp"
#include "kuv_common/pool_idle.hpp"
#include "kuv_node_bundler/heap.hpp"

// The allocator's settings for request work on long-lived threads, chosen by
// measuring the node benchmark (bench/node_parse_bench.js) and 1,000 parses
// without forced collections:
// - two arenas, shared by the host's worker threads and the pool's,
//   instead of four per processor: the threads are few and long-lived, and
//   every arena keeps pages of its own that only its threads reuse (freed
//   pages, partly used large pages, and the blocks of every size it sets up
//   when first used). With four, one for each of the host's usual four
//   worker threads, a bundle request in a fresh process set up the arenas
//   its pool's threads were the first to use and freed on them what the
//   request's own thread then allocated afresh: over the node benchmark's
//   program of 0.48 MB it peaked at 41 to 42 times its sources, against 37
//   to 38 with two (means of ten to twelve fresh processes each). Parsing
//   and compiling four files in flight ran as fast with two, and so did a
//   bundle, whose load on four threads touched fewer fresh pages;
// - freed pages stay for about a second and are then given back at once:
//   the next request reuses them without touching new pages (giving them
//   back at once cost about a third of the throughput with four requests
//   in flight), and an idle host does not keep them (the default ten
//   seconds kept some 30 to 50 MB more). That is where no event loop
//   watches for idle spells: where one does, freed pages stay until the
//   host has made no request for a few seconds (result_memory.hpp);
// - the allocator's memory asks the kernel for huge pages, where the system
//   grants them on request: a tree or a result of megabytes then takes a
//   few page faults instead of one per 4 KiB (on virtual machines a fault
//   costs several microseconds: a 0.31 MB source parsed in 12-23 ms, 4-11
//   with huge pages, a 6.5 MB one in 470-650 ms, 280-450). The price is
//   memory: about 10 MB more before the first request, and 40 MB more held
//   over 1,000 parses of a 0.31 MB file.
// - a freed stretch of pages may be split for a request of any size. By
//   default the allocator splits none more than 64 times the size asked
//   for, and it joins freed neighbours at once: the freed pages of results
//   and trees grew into stretches too large for the smaller requests, which
//   then took fresh memory while the freed pages stayed mapped. A host that
//   parsed the benchmark corpus over and over grew by 2 to 3 MB a pass,
//   without end (170 MB after one pass, 610 MB after 100); with the limit
//   raised it stays at its size after the first pass.
// - each thread keeps at most 32 freed blocks of a small size for its next
//   requests (200 by default), and none above 1 KiB: the blocks a thread
//   keeps also keep the pages they lie on, and a bundle request runs on
//   every thread of the pool. Its peak over the node benchmark's program of
//   0.48 MB was about 2 MB higher with the default caches.
// KUVJE_MALLOC_CONF in the environment overrides them.
const char* kuvje_malloc_conf =
    "narenas:2,dirty_decay_ms:1000,muzzy_decay_ms:0,thp:always,lg_extent_max_active_fit:16,"
    "tcache_max:1024,tcache_nslots_small_max:32";

namespace {

// jemalloc's *allocx functions do not accept a size of zero; C++ asks for a
// unique pointer, so zero-byte requests take one byte (and are freed as one).
inline std::size_t request_size(std::size_t size) { return size == 0 ? 1 : size; }

void* allocate(std::size_t size, int flags) {
  size = request_size(size);
  for (;;) {
    if (void* p = kuvje_mallocx(size, flags)) {
      return p;
    }
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) {
      throw std::bad_alloc();
    }
    handler();
  }
}

void* allocate_nothrow(std::size_t size, int flags) noexcept {
  try {
    return allocate(size, flags);
  } catch (...) {
    return nullptr;
  }
}

inline int align_flags(std::align_val_t alignment) {
  return MALLOCX_ALIGN(static_cast<std::size_t>(alignment));
}

inline void release(void* p, int flags) noexcept {
  if (p != nullptr) {
    kuvje_dallocx(p, flags);
  }
}

inline void release_sized(void* p, std::size_t size, int flags) noexcept {
  if (p != nullptr) {
    kuvje_sdallocx(p, request_size(size), flags);
  }
}

// What the allocator has handed out, and how much of its memory is resident
// (pages kept for reuse and its own bookkeeping included), as of the call.
kuv_node_bundler::heap::Figures heap_figures() {
  uint64_t epoch = 1;
  size_t size = sizeof epoch;
  kuvje_mallctl("epoch", &epoch, &size, &epoch, size);
  kuv_node_bundler::heap::Figures figures;
  size_t value = 0;
  size = sizeof value;
  if (kuvje_mallctl("stats.allocated", &value, &size, nullptr, 0) == 0) {
    figures.allocated = static_cast<int64_t>(value);
  }
  if (kuvje_mallctl("stats.resident", &value, &size, nullptr, 0) == 0) {
    figures.resident = static_cast<int64_t>(value);
  }
  return figures;
}

// A pool thread that leaves its work gives back the blocks its cache keeps,
// and sets the room left in its node region aside for the thread that goes
// on with the request.
void on_pool_thread_idle() noexcept {
  kuvje_mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
  kuv_ast::region_chunks::park_thread_region();
}

// The bundle request's memory report reads the heap through this.
const bool heap_figures_installed = [] {
  kuv_node_bundler::heap::set_figures_hook(&heap_figures);
  kuv_common::parallel::set_idle_hook(&on_pool_thread_idle);
  return true;
}();

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, align_flags(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, align_flags(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, align_flags(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_nothrow(size, align_flags(alignment));
}

void operator delete(void* p) noexcept { release(p, 0); }
void operator delete[](void* p) noexcept { release(p, 0); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p, 0); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p, 0); }
void operator delete(void* p, std::size_t size) noexcept { release_sized(p, size, 0); }
void operator delete[](void* p, std::size_t size) noexcept { release_sized(p, size, 0); }
void operator delete(void* p, std::align_val_t alignment) noexcept {
  release(p, align_flags(alignment));
}
void operator delete[](void* p, std::align_val_t alignment) noexcept {
  release(p, align_flags(alignment));
}
void operator delete(void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  release(p, align_flags(alignment));
}
void operator delete[](void* p, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  release(p, align_flags(alignment));
}
void operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept {
  release_sized(p, size, align_flags(alignment));
}
void operator delete[](void* p, std::size_t size, std::align_val_t alignment) noexcept {
  release_sized(p, size, align_flags(alignment));
}
