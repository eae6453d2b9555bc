#include "kuv_ast/node_region.hpp"

#include "kuv_ast/node_region_stats.hpp"

namespace kuv_ast::detail {

namespace {

std::atomic<int64_t> g_regions_in_use{0};

// Well above any number of nodes a region can hold.
constexpr int64_t kOpenBias = int64_t{1} << 40;

// Folds the filling thread's count into the region and lets it go: it is
// freed now if every node in it has already been released.
void retire(RegionCursor& c) noexcept {
  RegionHeader* region = c.region;
  if (region == nullptr) return;
  const int64_t fold = kOpenBias - c.allocated;
  c.region = nullptr;
  c.next = c.end = nullptr;
  c.allocated = 0;
  // The released slots belong to this region; it may go back to the heap.
  for (FreeSlot*& slot : c.free) slot = nullptr;
  if (region->live.fetch_sub(fold, std::memory_order_acq_rel) == fold) region_free(region);
}

// Empty regions kept by the thread that emptied them, for its next refill:
// returning each one to the heap and taking it back costs the allocator's
// bookkeeping and fresh page faults for every few hundred nodes. Trivially
// destructible, like the cursor.
constexpr size_t kSpareRegions = 32;
struct SpareRegions {
  void* items[kSpareRegions];
  size_t size;
};
thread_local constinit SpareRegions tl_spare{};

void heap_free(void* raw) noexcept {
  KUV_REGION_UNPOISON(raw, kRegionSize);
  ::operator delete (raw, kRegionSize, std::align_val_t{kRegionSize});
}

// Retires the thread's region and releases its spare ones when the thread
// ends. Allocations made after that (by other thread-local destructors) each
// get a region retired at once, and regions emptied then go to the heap.
struct ExitRetire {
  ~ExitRetire() {
    tl_region.exiting = true;
    retire(tl_region);
    while (tl_spare.size > 0) heap_free(tl_spare.items[--tl_spare.size]);
  }
};

// Registers ExitRetire for the thread the first time it takes or keeps a
// region.
void hook_thread_exit() noexcept {
  if (tl_region.exiting) return;
  static thread_local ExitRetire exit_retire;
  (void)&exit_retire;
}

}  // namespace

int64_t regions_in_use() noexcept { return g_regions_in_use.load(std::memory_order_relaxed); }

uint64_t region_allocations_on_thread() noexcept { return tl_region.taken; }

void region_free(RegionHeader* region) noexcept {
  g_regions_in_use.fetch_sub(1, std::memory_order_relaxed);
  KUV_REGION_UNPOISON(region, kRegionSize);
  region->~RegionHeader();
  void* raw = region;
  SpareRegions& spare = tl_spare;
  if (!tl_region.exiting && spare.size < kSpareRegions) {
    hook_thread_exit();
    KUV_REGION_POISON(raw, kRegionSize);
    spare.items[spare.size++] = raw;
    return;
  }
  heap_free(raw);
}

void* region_refill(size_t size) {
  RegionCursor& c = tl_region;
  hook_thread_exit();
  retire(c);
  SpareRegions& spare = tl_spare;
  void* raw = spare.size > 0 ? spare.items[--spare.size]
                             : ::operator new (kRegionSize, std::align_val_t{kRegionSize});
  g_regions_in_use.fetch_add(1, std::memory_order_relaxed);
  KUV_REGION_UNPOISON(raw, sizeof(RegionHeader));
  auto* region = ::new (raw) RegionHeader{kOpenBias};
  char* begin = static_cast<char*>(raw) + sizeof(RegionHeader);
  KUV_REGION_POISON(begin, kRegionSize - sizeof(RegionHeader));
  c.region = region;
  c.next = begin + size;
  c.end = static_cast<char*>(raw) + kRegionSize;
  c.allocated = 1;
  ++c.taken;
  KUV_REGION_UNPOISON(begin, size);
  if (c.exiting) retire(c);
  return begin;
}

}  // namespace kuv_ast::detail
