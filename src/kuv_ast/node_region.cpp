#include "kuv_ast/node_region.hpp"

#include <sys/mman.h>

#include <cassert>
#include <new>

#include "kuv_ast/box.hpp"
#include "kuv_ast/node_region_stats.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/big_int.hpp"

namespace kuv_ast::detail {

namespace {

std::atomic<int64_t> g_regions_in_use{0};
std::atomic<int64_t> g_large_blocks_in_use{0};

// Well above any number of nodes a region can hold.
constexpr int64_t kOpenBias = int64_t{1} << 40;

// Leaves the cursor with no region to fill. The released slots belong to
// the region it filled, which may go from now on.
void stop_filling(RegionCursor& c) noexcept {
  c.region = nullptr;
  c.next = c.end = nullptr;
  c.allocated = 0;
  for (FreeSlot*& slot : c.free) slot = nullptr;
}

// Folds the filling thread's count into the region and lets it go: it is
// freed now if every node in it has already been released.
void retire(RegionCursor& c) noexcept {
  RegionHeader* region = c.region;
  if (region == nullptr) return;
  const int64_t fold = kOpenBias - c.allocated;
  stop_filling(c);
  if (region->live.fetch_sub(fold, std::memory_order_acq_rel) == fold) region_free(region);
}

// Empty regions kept by the thread that emptied them, for its next refill:
// returning each one to the system and taking it back costs system calls and
// fresh page faults for every few thousand nodes. Two MiB at most. Trivially
// destructible, like the cursor.
constexpr size_t kSpareRegions = 8;
struct SpareRegions {
  void* items[kSpareRegions];
  size_t size;
};
thread_local constinit SpareRegions tl_spare{};

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer regions come from the heap, whose blocks the
// leak checker scans for pointers that nodes hold.
void* map_region() { return ::operator new (kRegionSize, std::align_val_t{kRegionSize}); }

void unmap_region(void* raw) noexcept {
  KUV_REGION_UNPOISON(raw, kRegionSize);
  ::operator delete (raw, kRegionSize, std::align_val_t{kRegionSize});
}
#else
// Regions are mapped from the system directly, aligned by mapping twice
// their size and unmapping the excess. From the heap, each aligned block left
// gaps that other allocations filled, so blocks freed by one parse could not
// be joined again for the next, and the heap grew from parse to parse.
void* map_region() {
  const size_t len = 2 * kRegionSize;
  void* raw = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (begin + kRegionSize - 1) & ~uintptr_t{kRegionSize - 1};
  const size_t head = aligned - begin;
  if (head != 0) ::munmap(raw, head);
  if (head != kRegionSize) {
    ::munmap(reinterpret_cast<void*>(aligned + kRegionSize), kRegionSize - head);
  }
  return reinterpret_cast<void*>(aligned);
}

void unmap_region(void* raw) noexcept { ::munmap(raw, kRegionSize); }
#endif

// Retires the thread's region and releases its spare ones when the thread
// ends. Allocations made after that (by other thread-local destructors) each
// get a region retired at once, and regions emptied then are unmapped.
struct ExitRetire {
  ~ExitRetire() {
    tl_region.exiting = true;
    retire(tl_region);
    while (tl_spare.size > 0) unmap_region(tl_spare.items[--tl_spare.size]);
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

int64_t large_blocks_in_use() noexcept {
  return g_large_blocks_in_use.load(std::memory_order_relaxed);
}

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
  unmap_region(raw);
}

void region_flush_batch(RegionCursor& c) noexcept {
  RegionHeader* region = c.batch;
  if (region == nullptr) return;
  const int64_t n = c.batch_count;
  c.batch = nullptr;
  c.batch_count = 0;
  if (region->live.fetch_sub(n, std::memory_order_acq_rel) == n) region_free(region);
}

void region_batch_other(RegionCursor& c, RegionHeader* region) noexcept {
  region_flush_batch(c);
  c.batch = region;
  c.batch_count = 1;
}

void finish_drop() noexcept {
  DropState& st = tl_drop;
  while (!st.pending.empty()) {
    DropEntry e = st.pending.pop();
    e.drop(e.ptr);
  }
  st.pending.release();
  region_flush_batch(tl_region);
  st.depth = 0;
}

namespace {

// Sets the filled region aside in the parse's own list: it is given back
// whole when they close, whatever its count says.
void set_aside(RegionCursor& c, TreeRegionsState& own) noexcept {
  RegionHeader* region = c.region;
  if (region == nullptr) return;
  region->next_filled = own.filled;
  own.filled = region;
  stop_filling(c);
}

}  // namespace

void* region_refill(size_t size) {
  RegionCursor& c = tl_region;
  hook_thread_exit();
  if (c.own != nullptr) {
    set_aside(c, *c.own);
  } else {
    retire(c);
  }
  SpareRegions& spare = tl_spare;
  void* raw = spare.size > 0 ? spare.items[--spare.size] : map_region();
  g_regions_in_use.fetch_add(1, std::memory_order_relaxed);
  KUV_REGION_UNPOISON(raw, sizeof(RegionHeader));
  auto* region = ::new (raw) RegionHeader{kOpenBias, nullptr};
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

void* large_allocate(size_t size) {
  auto* head = static_cast<LargeHeader*>(::operator new(sizeof(LargeHeader) + size));
  g_large_blocks_in_use.fetch_add(1, std::memory_order_relaxed);
  if (TreeRegionsState* own = tl_region.own) {
    head->prev = &own->large;
    head->next = own->large.next;
    own->large.next->prev = head;
    own->large.next = head;
  } else {
    head->prev = head->next = nullptr;
  }
  return head + 1;
}

void large_release(void* p) noexcept {
  LargeHeader* head = static_cast<LargeHeader*>(p) - 1;
  if (head->prev != nullptr) {
    head->prev->next = head->next;
    head->next->prev = head->prev;
  }
  g_large_blocks_in_use.fetch_sub(1, std::memory_order_relaxed);
  ::operator delete(head);
}

}  // namespace kuv_ast::detail

namespace kuv_ast {

TreeRegions::TreeRegions() {
  detail::RegionCursor& c = detail::tl_region;
  if (c.own != nullptr || c.exiting) return;
  detail::TreeRegionsState& own = storage_;
  own.saved = c;
  own.big_ints_at_open = kuv_common::BigIntValue::made_on_thread();
  // Starts with no region: the first node opens one of its own. The batch
  // belongs to a destruction in progress, if any, and stays with it.
  detail::stop_filling(c);
  c.own = &own;
  state_ = &own;
}

TreeRegions::~TreeRegions() {
  if (state_ == nullptr) return;
  detail::RegionCursor& c = detail::tl_region;
  detail::TreeRegionsState& own = *state_;
  assert(c.own == state_ && "closed on the thread that opened it, innermost first");
  // Releases counted so far off any region are subtracted before the
  // regions they may fall in go.
  detail::region_flush_batch(c);
  while (own.large.next != &own.large) detail::large_release(own.large.next + 1);
  detail::set_aside(c, own);
  for (detail::RegionHeader* region = own.filled; region != nullptr;) {
    detail::RegionHeader* next = region->next_filled;
    detail::region_free(region);
    region = next;
  }
  const uint64_t taken = c.taken;
  const bool exiting = c.exiting;
  c = own.saved;
  c.taken = taken;
  c.exiting = exiting;
  c.batch = nullptr;
  c.batch_count = 0;
  c.own = nullptr;
}

namespace {

// Makes `next` the thread's cursor and answers the one it replaces. What
// belongs to the thread rather than to a region (its allocation count, its
// exit, a destruction's batch) stays with the live cursor.
detail::RegionCursor switch_cursor(detail::RegionCursor& c, const detail::RegionCursor& next) {
  const detail::RegionCursor was = c;
  c = next;
  c.taken = was.taken;
  c.exiting = was.exiting;
  c.batch = was.batch;
  c.batch_count = was.batch_count;
  return was;
}

}  // namespace

OutsideTreeRegions::OutsideTreeRegions() {
  detail::RegionCursor& c = detail::tl_region;
  if (c.own == nullptr) return;
  own_ = c.own;
  inside_ = switch_cursor(c, own_->saved);
  c.own = nullptr;
}

OutsideTreeRegions::~OutsideTreeRegions() {
  if (own_ == nullptr) return;
  detail::RegionCursor& c = detail::tl_region;
  assert(c.own == nullptr && "closed on the thread that opened it, innermost first");
  own_->saved = switch_cursor(c, inside_);
  c.own = own_;
}

bool TreeRegions::releases_whole() const {
  return state_ != nullptr && kuv_common::BigIntValue::made_on_thread() == state_->big_ints_at_open;
}

}  // namespace kuv_ast
