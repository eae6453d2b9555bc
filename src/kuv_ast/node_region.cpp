#include "kuv_ast/node_region.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cassert>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "kuv_ast/box.hpp"
#include "kuv_ast/node_region_stats.hpp"
#include "kuv_ast/region_chunks.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/big_int.hpp"

namespace kuv_ast::detail {

namespace {

std::atomic<int64_t> g_regions_in_use{0};
// Of those, the regions of parses' own (TreeRegions) open now.
std::atomic<int64_t> g_own_regions_in_use{0};
// The most in use at once, packed with the parses' own count at that moment
// (own in the low 32 bits) so that both are read and reset together.
std::atomic<uint64_t> g_regions_peak{0};

void note_region_taken(bool own) noexcept {
  const int64_t now = g_regions_in_use.fetch_add(1, std::memory_order_relaxed) + 1;
  const int64_t own_now = own ? g_own_regions_in_use.fetch_add(1, std::memory_order_relaxed) + 1
                              : g_own_regions_in_use.load(std::memory_order_relaxed);
  const uint64_t packed = (static_cast<uint64_t>(now) << 32) | static_cast<uint32_t>(own_now);
  uint64_t seen = g_regions_peak.load(std::memory_order_relaxed);
  while ((seen >> 32) < static_cast<uint64_t>(now) &&
         !g_regions_peak.compare_exchange_weak(seen, packed, std::memory_order_relaxed)) {
  }
}

// The large blocks in use, counted in stripes that each sit on a cache line
// of their own, one stripe per thread (threads past the stripes share
// them). Parses on several threads take and give back large blocks by the
// thousand, and one shared counter made every one of those wait for the
// line the other threads had just written. A block given back on another
// thread than the one that took it counts off that thread's stripe: only
// the sum means anything.
class LargeBlockCount {
 public:
  void add(int64_t n) noexcept {
    stripes_[own_stripe()].value.fetch_add(n, std::memory_order_relaxed);
  }
  int64_t sum() const noexcept {
    int64_t total = 0;
    for (const Stripe& stripe : stripes_) total += stripe.value.load(std::memory_order_relaxed);
    return total;
  }

 private:
  static constexpr size_t kStripes = 16;
  struct alignas(64) Stripe {
    std::atomic<int64_t> value{0};
  };
  size_t own_stripe() noexcept {
    thread_local const size_t stripe =
        next_stripe_.fetch_add(1, std::memory_order_relaxed) % kStripes;
    return stripe;
  }
  std::array<Stripe, kStripes> stripes_{};
  std::atomic<size_t> next_stripe_{0};
};

constinit LargeBlockCount g_large_blocks_in_use;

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

// Regions are handed out from chunks of thirty-two, mapped from the system
// whole, each aligned to its size. A chunk is as large as the processor's
// large page, and the system is asked to back it with one: a chunk then
// costs one mapping call and one page fault instead of thirty-two calls and
// five hundred faults, taken under the process's memory-map lock that every
// thread's faults and mappings share. A chunk goes back to the system once none of
// its regions is in use, unless it is kept for the next refill.
constexpr size_t kChunkRegions = region_chunks::kChunkBytes / kRegionSize;
constexpr size_t kChunkSize = kChunkRegions * kRegionSize;
static_assert(kChunkSize == region_chunks::kChunkBytes);
// Empty chunks are kept for reuse on every thread's behalf, as many as the
// cap says (region_chunks.hpp): a request's regions are released when its
// trees go, and the next request takes them back without system calls or
// fresh faults. Besides these, only chunks with a region in use are held,
// their free regions filled before any other: giving a free region's pages
// back on its own would split the chunk's large page, and a tree's release,
// which empties regions of many chunks in turn, would pay a system call and
// later faults for each.

static_assert(kChunkRegions <= 32, "a chunk's regions are one word of flags");

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer chunks come from the heap, whose blocks the
// leak checker scans for pointers that nodes hold.
void* map_chunk() {
  void* raw = ::operator new (kChunkSize, std::align_val_t{kChunkSize});
  KUV_REGION_POISON(raw, kChunkSize);
  return raw;
}

void unmap_chunk(void* raw) noexcept {
  KUV_REGION_UNPOISON(raw, kChunkSize);
  ::operator delete (raw, kChunkSize, std::align_val_t{kChunkSize});
}
#else
// Chunks are mapped from the system directly, aligned by mapping twice
// their size and unmapping the excess. From the heap, each aligned block left
// gaps that other allocations filled, so blocks freed by one parse could not
// be joined again for the next, and the heap grew from parse to parse.
void* map_chunk() {
  const size_t len = 2 * kChunkSize;
  void* raw = ::mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (begin + kChunkSize - 1) & ~uintptr_t{kChunkSize - 1};
  const size_t head = aligned - begin;
  if (head != 0) ::munmap(raw, head);
  if (head != kChunkSize) {
    ::munmap(reinterpret_cast<void*>(aligned + kChunkSize), kChunkSize - head);
  }
  // Advice only: where large pages are not granted the chunk faults in
  // small pages, as a lone region did.
  ::madvise(reinterpret_cast<void*>(aligned), kChunkSize, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void unmap_chunk(void* raw) noexcept { ::munmap(raw, kChunkSize); }
#endif

// The process's chunks and which of their regions are in use. Taken once per
// region filled or emptied (every several hundred nodes), so one lock serves
// all threads.
class RegionPool {
 public:
  RegionPool() { empty_.reserve(region_chunks::kKeptByDefault); }

  void* take() {
    std::lock_guard lock(mutex_);
    if (open_.empty()) open_chunk();
    const uintptr_t base = open_.back();
    Chunk& used = chunks_.find(base)->second;
    const auto at = static_cast<unsigned>(std::countr_one(used));
    used |= Chunk{1} << at;
    if (used == kFull) open_.pop_back();
    return reinterpret_cast<void*>(base + at * kRegionSize);
  }

  void give(void* region) noexcept {
    const auto address = reinterpret_cast<uintptr_t>(region);
    const uintptr_t base = address & ~uintptr_t{kChunkSize - 1};
    const Chunk bit = Chunk{1} << ((address - base) / kRegionSize);
    void* unmap = nullptr;
    {
      std::lock_guard lock(mutex_);
      auto found = chunks_.find(base);
      assert(found != chunks_.end() && (found->second & bit) != 0);
      Chunk& used = found->second;
      const bool was_full = used == kFull;
      used &= ~bit;
      if (used == 0) {
        if (!was_full) open_.erase(std::find(open_.begin(), open_.end(), base));
        if (empty_.size() < empty_cap_) {
          empty_.push_back(base);
        } else {
          chunks_.erase(found);
          unmap = reinterpret_cast<void*>(base);
        }
      } else if (was_full) {
        open_.push_back(base);  // has room: it was reserved for every chunk
      }
    }
    if (unmap != nullptr) unmap_chunk(unmap);
  }

  size_t bytes_mapped() {
    std::lock_guard lock(mutex_);
    return chunks_.size() * kChunkSize;
  }

  // Given back under the lock: this happens when a host changes how it
  // works or goes idle, not while threads build trees.
  void set_empty_cap(size_t cap) noexcept {
    std::lock_guard lock(mutex_);
    try {
      empty_.reserve(cap);  // so that `give` never allocates
    } catch (...) {
      return;
    }
    empty_cap_ = cap;
    while (empty_.size() > cap) unmap_last_empty();
  }

  size_t empty_cap() {
    std::lock_guard lock(mutex_);
    return empty_cap_;
  }

  size_t empty_count() {
    std::lock_guard lock(mutex_);
    return empty_.size();
  }

  void release_empty() noexcept {
    std::lock_guard lock(mutex_);
    while (!empty_.empty()) unmap_last_empty();
  }

 private:
  // Regions handed out, one bit each.
  using Chunk = uint32_t;
  static constexpr Chunk kFull = ~Chunk{0} >> (32 - kChunkRegions);

  // Gives the last kept empty chunk back to the system.
  void unmap_last_empty() noexcept {
    const uintptr_t base = empty_.back();
    empty_.pop_back();
    chunks_.erase(base);
    unmap_chunk(reinterpret_cast<void*>(base));
  }

  // Makes a chunk with a free region the last of `open_`: a kept empty one,
  // or a new one.
  void open_chunk() {
    if (!empty_.empty()) {
      open_.push_back(empty_.back());  // has room: the chunk is counted in `chunks_`
      empty_.pop_back();
      return;
    }
    // Room first, so that nothing after the mapping throws.
    open_.reserve(chunks_.size() + 1);
    chunks_.reserve(chunks_.size() + 1);
    const auto base = reinterpret_cast<uintptr_t>(map_chunk());
    chunks_.emplace(base, Chunk{0});
    open_.push_back(base);
  }

  std::mutex mutex_;
  // Every chunk mapped, by address.
  std::unordered_map<uintptr_t, Chunk> chunks_;
  // Chunks with regions both in use and free; the last is filled first.
  std::vector<uintptr_t> open_;
  // Chunks with no region in use, kept for reuse, at most `empty_cap_` (its
  // capacity is at least that).
  std::vector<uintptr_t> empty_;
  size_t empty_cap_ = region_chunks::kKeptByDefault;
};

// Never destroyed: a region may be released by a thread-local destructor or
// a detached release while the process exits.
RegionPool& region_pool() {
  static RegionPool* pool = new RegionPool();
  return *pool;
}

// Regions that threads of the parallel pool stopped filling when they ran
// out of work, with the room left in them. A request's loading leaves each
// pool thread's region partly filled, and the rest of the request runs on
// one thread: without this, that thread took fresh regions while the others'
// room waited for their next work (over the node benchmark's program with
// eight threads, the request's peak held three regions more). A parked
// region stays open, its thread's count of it travelling with it, until a
// thread that needs a region takes it over.
struct Parked {
  RegionHeader* region;
  char* next;
  char* end;
  int64_t allocated;
};

// A parked region with less room than this is retired rather than taken
// over: it would be full again after a few nodes.
constexpr size_t kParkedMinRoom = kRegionSize / 16;

// Folds a parked region's count into it, as its thread would have on retiring
// it.
void retire_parked(const Parked& parked) noexcept {
  const int64_t fold = kOpenBias - parked.allocated;
  if (parked.region->live.fetch_sub(fold, std::memory_order_acq_rel) == fold) {
    region_free(parked.region);
  }
}

class ParkedRegions {
 public:
  // False where the room to record it cannot be had.
  bool park(const Parked& parked) noexcept {
    std::lock_guard lock(mutex_);
    try {
      list_.push_back(parked);
    } catch (...) {
      return false;
    }
    return true;
  }

  // The last parked region with room for `size`, if any; those without are
  // retired on the way.
  bool take(size_t size, Parked& out) noexcept {
    std::lock_guard lock(mutex_);
    while (!list_.empty()) {
      const Parked last = list_.back();
      list_.pop_back();
      const auto room = static_cast<size_t>(last.end - last.next);
      if (room >= size && room >= kParkedMinRoom) {
        out = last;
        return true;
      }
      retire_parked(last);
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<Parked> list_;
};

// Never destroyed, as the pool of chunks.
ParkedRegions& parked_regions() {
  static ParkedRegions* parked = new ParkedRegions();
  return *parked;
}

// Retires the thread's region when the thread ends. Allocations made after
// that (by other thread-local destructors) each get a region retired at once.
struct ExitRetire {
  ~ExitRetire() {
    tl_region.exiting = true;
    retire(tl_region);
  }
};

// Registers ExitRetire for the thread the first time it takes a region.
void hook_thread_exit() noexcept {
  if (tl_region.exiting) return;
  static thread_local ExitRetire exit_retire;
  (void)&exit_retire;
}

}  // namespace

int64_t regions_in_use() noexcept { return g_regions_in_use.load(std::memory_order_relaxed); }

uint64_t region_allocations_on_thread() noexcept { return tl_region.taken; }

size_t region_bytes_mapped() noexcept { return region_pool().bytes_mapped(); }

RegionsPeak take_regions_peak() noexcept {
  const uint64_t now = static_cast<uint64_t>(g_regions_in_use.load(std::memory_order_relaxed));
  const uint64_t own = static_cast<uint64_t>(g_own_regions_in_use.load(std::memory_order_relaxed));
  const uint64_t was =
      g_regions_peak.exchange((now << 32) | static_cast<uint32_t>(own), std::memory_order_relaxed);
  return RegionsPeak{static_cast<int64_t>(was >> 32), static_cast<int64_t>(was & 0xffffffffu)};
}

int64_t large_blocks_in_use() noexcept { return g_large_blocks_in_use.sum(); }

void region_free(RegionHeader* region) noexcept {
  g_regions_in_use.fetch_sub(1, std::memory_order_relaxed);
  KUV_REGION_UNPOISON(region, kRegionSize);
  region->~RegionHeader();
  KUV_REGION_POISON(region, kRegionSize);
  region_pool().give(region);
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

void park_filling_region() noexcept {
  RegionCursor& c = tl_region;
  // A parse's own regions go back whole, and a destruction's batch or a
  // thread's exit is handled by the thread itself.
  if (c.region == nullptr || c.own != nullptr || c.batch != nullptr || c.exiting) return;
  const Parked parked{c.region, c.next, c.end, c.allocated};
  if (static_cast<size_t>(c.end - c.next) < kParkedMinRoom) {
    retire(c);
    return;
  }
  // The released slots on the thread's lists stay unused, as a retired
  // region's do.
  stop_filling(c);
  if (!parked_regions().park(parked)) retire_parked(parked);
}

}  // namespace

void* region_refill(size_t size) {
  RegionCursor& c = tl_region;
  hook_thread_exit();
  if (c.own != nullptr) {
    set_aside(c, *c.own);
  } else {
    retire(c);
    if (!c.exiting) {
      Parked parked{};
      if (parked_regions().take(size, parked)) {
        c.region = parked.region;
        c.next = parked.next + size;
        c.end = parked.end;
        c.allocated = parked.allocated + 1;
        ++c.taken;
        KUV_REGION_UNPOISON(parked.next, size);
        return parked.next;
      }
    }
  }
  void* raw = region_pool().take();
  note_region_taken(c.own != nullptr);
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
  g_large_blocks_in_use.add(1);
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
  g_large_blocks_in_use.add(-1);
  ::operator delete(head);
}

}  // namespace kuv_ast::detail

namespace kuv_ast::region_chunks {

void set_kept(size_t chunks) noexcept { detail::region_pool().set_empty_cap(chunks); }

size_t kept_cap() noexcept { return detail::region_pool().empty_cap(); }

size_t kept_now() noexcept { return detail::region_pool().empty_count(); }

void release_kept() noexcept { detail::region_pool().release_empty(); }

void park_thread_region() noexcept { detail::park_filling_region(); }

}  // namespace kuv_ast::region_chunks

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
    detail::g_own_regions_in_use.fetch_sub(1, std::memory_order_relaxed);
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
