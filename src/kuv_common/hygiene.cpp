#include "kuv_common/hygiene.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "kuv_common/failure.hpp"

namespace kuv_common {

namespace {

thread_local HygieneGlobals* current_globals = nullptr;

uint64_t key(HygieneContext ctxt, HygieneMark mark) {
  return (uint64_t{ctxt.value} << 32) | mark.value;
}

uint64_t mark_slot(HygieneMark parent) { return uint64_t{parent.value} + 1; }
HygieneMark mark_parent(uint64_t slot) { return HygieneMark(static_cast<uint32_t>(slot - 1)); }

uint64_t context_slot(HygieneMark outer, HygieneContext parent) {
  return ((uint64_t{parent.value} + 1) << 32) | outer.value;
}
HygieneMark context_outer(uint64_t slot) { return HygieneMark(static_cast<uint32_t>(slot)); }
HygieneContext context_parent(uint64_t slot) {
  return HygieneContext(static_cast<uint32_t>((slot >> 32) - 1));
}

std::atomic<uint64_t> next_table_id{1};

// Each thread remembers the contexts it applied marks to last: the resolver
// applies one scope's mark to every identifier of the scope, so nearly every
// call is answered here without touching memory that other threads write.
// Entries carry the table's id, so a table made where a dropped one lived
// never reads the other's answers.
struct AppliedEntry {
  uint64_t table = 0;
  uint64_t key = 0;
  uint32_t context = 0;
};
constexpr size_t kAppliedCacheSize = 256;
thread_local std::array<AppliedEntry, kAppliedCacheSize> applied_cache{};

// The live tables by id, for a thread that ends to hand its records back
// to the tables still alive. Never destroyed: threads may end after static
// destructors have run.
struct LiveTables {
  std::mutex mutex;
  std::unordered_map<uint64_t, HygieneGlobals*> tables;
};
LiveTables& live_tables() {
  static auto* live = new LiveTables;
  return *live;
}

std::atomic<uint64_t> next_thread_token{1};

}  // namespace

// Each thread's records of the tables it made numbers in, by table id, most
// recent first; a record is read only while the thread is calling into its
// table, and handed back when the thread ends.
struct HygieneNumbersEntry {
  uint64_t table = 0;
  void* numbers = nullptr;
};
struct HygieneThreadTables {
  static constexpr size_t kSize = 4;
  std::array<HygieneNumbersEntry, kSize> entries{};
  uint64_t token = next_thread_token.fetch_add(1, std::memory_order_relaxed);
  HygieneThreadTables() = default;
  HygieneThreadTables(const HygieneThreadTables&) = delete;
  HygieneThreadTables& operator=(const HygieneThreadTables&) = delete;
  ~HygieneThreadTables() {
    LiveTables& live = live_tables();
    std::lock_guard lock(live.mutex);
    for (const HygieneNumbersEntry& entry : entries) {
      if (entry.table == 0) continue;
      if (auto found = live.tables.find(entry.table); found != live.tables.end()) {
        found->second->release_thread(
            *static_cast<HygieneGlobals::ThreadNumbers*>(entry.numbers));
      }
    }
  }
};

namespace {

thread_local HygieneThreadTables thread_tables;

AppliedEntry& cache_entry(uint64_t k) {
  uint64_t h = k * 0x9E3779B97F4A7C15ull;
  return applied_cache[(h >> 40) & (kAppliedCacheSize - 1)];
}

}  // namespace

uint64_t HygieneGlobals::Applied::mix(uint64_t key) {
  // Every bit of the result depends on every bit of the key: both the shard
  // and the slot come from it.
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdull;
  key ^= key >> 33;
  key *= 0xc4ceb9fe1a85ec53ull;
  key ^= key >> 33;
  return key;
}

HygieneGlobals::Applied::Applied() : shards_(std::make_unique<Shard[]>(kShards)) {}

void HygieneGlobals::Applied::grow(Shard& shard) {
  const size_t capacity = shard.entries == nullptr ? 64 : (shard.mask + 1) * 2;
  auto entries = std::make_unique_for_overwrite<Entry[]>(capacity);
  for (size_t i = 0; i < capacity; ++i) entries[i].key = kNoKey;
  const size_t mask = capacity - 1;
  if (shard.entries != nullptr) {
    for (size_t i = 0; i <= shard.mask; ++i) {
      const Entry& e = shard.entries[i];
      if (e.key == kNoKey) continue;
      size_t at = mix(e.key) & mask;
      while (entries[at].key != kNoKey) at = (at + 1) & mask;
      entries[at] = e;
    }
  }
  shard.entries = std::move(entries);
  shard.mask = mask;
}

template <class Make>
uint32_t HygieneGlobals::Applied::get_or_make(uint64_t key, Make&& make) {
  const uint64_t h = mix(key);
  // The shard from the high bits, the slot from the low ones.
  Shard& shard = shards_[(h >> 58) & (kShards - 1)];
  std::lock_guard lock(shard.mutex);
  if (shard.entries != nullptr) {
    for (size_t at = h & shard.mask;; at = (at + 1) & shard.mask) {
      const Entry& e = shard.entries[at];
      if (e.key == key) return e.value;
      if (e.key == kNoKey) break;
    }
  }
  // At most half full, so that probes stay short.
  if ((shard.size + 1) * 2 > shard.mask + 1 || shard.entries == nullptr) grow(shard);
  const uint32_t value = make();
  size_t at = h & shard.mask;
  while (shard.entries[at].key != kNoKey) at = (at + 1) & shard.mask;
  shard.entries[at] = Entry{key, value};
  ++shard.size;
  return value;
}

namespace {

// Segments from this many slots on are mapped from the system, whose fresh
// pages read as zero without being written: a table uses the last segment
// it made only in part (a bundle of 10,000 modules made some 80,000 marks,
// a quarter of the way into a segment of 65,536 slots), and zeroing the whole
// of it made every page of it resident.
constexpr size_t kMappedSlots = size_t{1} << 13;

uint64_t* make_segment(size_t slots) {
  if (slots < kMappedSlots) return new uint64_t[slots]();
  void* raw = ::mmap(nullptr, slots * sizeof(uint64_t), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  return static_cast<uint64_t*>(raw);
}

void free_segment(uint64_t* segment, size_t slots) noexcept {
  if (segment == nullptr) return;
  if (slots < kMappedSlots) {
    delete[] segment;
  } else {
    ::munmap(segment, slots * sizeof(uint64_t));
  }
}

}  // namespace

HygieneGlobals::Slots::Slots() {
  segments_[0].store(make_segment(size_t{1} << kFirstBits), std::memory_order_release);
}

HygieneGlobals::Slots::~Slots() {
  for (size_t k = 0; k < kSegments; ++k) {
    free_segment(segments_[k].load(std::memory_order_relaxed), size_t{1} << (k + kFirstBits));
  }
}

void HygieneGlobals::Slots::store(uint32_t index, uint64_t value) {
  slot(index).store(value, std::memory_order_release);
}

namespace {

// Taken only to make a missing segment, a few dozen times in a table's life,
// so one lock serves every table. A segment is zeroed whole when it is made
// (the later ones are megabytes), and the threads of a parallel load take
// their numbers from blocks side by side: when they crossed into a new
// segment together, each made and zeroed one, faulting in its pages, and all
// but one were thrown away. Now one thread makes it while the others wait.
std::mutex segment_making;

}  // namespace

std::atomic_ref<uint64_t> HygieneGlobals::Slots::slot(uint32_t index) {
  const uint64_t shifted = uint64_t{index} + (uint64_t{1} << kFirstBits);
  const unsigned segment = std::bit_width(shifted) - 1 - kFirstBits;
  uint64_t* slots = segments_[segment].load(std::memory_order_acquire);
  if (slots == nullptr) {
    std::lock_guard lock(segment_making);
    slots = segments_[segment].load(std::memory_order_acquire);
    if (slots == nullptr) {
      slots = make_segment(size_t{1} << (segment + kFirstBits));
      segments_[segment].store(slots, std::memory_order_release);
    }
  }
  return std::atomic_ref<uint64_t>(slots[shifted - (uint64_t{1} << (segment + kFirstBits))]);
}

HygieneGlobals::HygieneGlobals() : id_(next_table_id.fetch_add(1, std::memory_order_relaxed)) {
  marks_.store(0, mark_slot(HygieneMark::root()));  // the root mark is its own parent
  contexts_.store(0, context_slot(HygieneMark::root(), HygieneContext::empty()));
  LiveTables& live = live_tables();
  std::lock_guard lock(live.mutex);
  live.tables.emplace(id_, this);
}

HygieneGlobals::~HygieneGlobals() {
  LiveTables& live = live_tables();
  std::lock_guard lock(live.mutex);
  live.tables.erase(id_);
}

HygieneGlobals& HygieneGlobals::current() {
  if (!current_globals) {
    internal_failure(
        "no hygiene tables are installed on this thread (a HygieneScope must be active)");
  }
  return *current_globals;
}

HygieneGlobals* HygieneGlobals::installed() { return current_globals; }

HygieneGlobals::ThreadNumbers& HygieneGlobals::thread_numbers() {
  const HygieneNumbersEntry& first = thread_tables.entries[0];
  if (first.table == id_) return *static_cast<ThreadNumbers*>(first.numbers);
  return register_thread();
}

HygieneGlobals::ThreadNumbers& HygieneGlobals::register_thread() {
  std::array<HygieneNumbersEntry, HygieneThreadTables::kSize>& entries = thread_tables.entries;
  ThreadNumbers* found = nullptr;
  for (const HygieneNumbersEntry& entry : entries) {
    if (entry.table == id_) found = static_cast<ThreadNumbers*>(entry.numbers);
  }
  if (found == nullptr) {
    // This thread's record when it has one (it fell out of the thread's
    // entries), else one an ended thread left, else a new one: records stay
    // about as many as the threads that ever ran at once.
    const uint64_t self = thread_tables.token;
    std::lock_guard lock(threads_mutex_);
    ThreadNumbers* vacant = nullptr;
    for (const auto& numbers : threads_) {
      if (numbers->owner == self) found = numbers.get();
      if (numbers->owner == 0 && vacant == nullptr) vacant = numbers.get();
    }
    if (found == nullptr) {
      if (vacant == nullptr) {
        threads_.push_back(std::make_unique<ThreadNumbers>());
        vacant = threads_.back().get();
      }
      found = vacant;
      found->owner = self;
    }
  }
  const HygieneNumbersEntry entry{id_, found};
  // To the front; the entry it was, or the oldest, drops out.
  size_t from = HygieneThreadTables::kSize - 1;
  for (size_t i = 0; i < HygieneThreadTables::kSize; ++i) {
    if (entries[i].table == id_) from = i;
  }
  std::move_backward(entries.begin(), entries.begin() + static_cast<ptrdiff_t>(from),
                     entries.begin() + static_cast<ptrdiff_t>(from) + 1);
  entries[0] = entry;
  return *found;
}

void HygieneGlobals::release_thread(ThreadNumbers& numbers) {
  std::lock_guard lock(threads_mutex_);
  numbers.owner = 0;
}

uint32_t HygieneGlobals::take_number(std::atomic<uint64_t>& shared, uint32_t& next,
                                     uint32_t& end, std::atomic<uint64_t>& count,
                                     const char* exhausted) {
  if (next == end) {
    uint64_t n = shared.load(std::memory_order_relaxed);
    uint64_t last = 0;
    do {
      if (n >= UINT32_MAX) throw std::length_error(exhausted);
      last = std::min<uint64_t>(n + kBlock, UINT32_MAX);
    } while (!shared.compare_exchange_weak(n, last, std::memory_order_relaxed));
    next = static_cast<uint32_t>(n);
    end = static_cast<uint32_t>(last);
  }
  // Only this thread writes its count; readers add the counts up.
  count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  return next++;
}

size_t HygieneGlobals::count_numbers(std::atomic<uint64_t> ThreadNumbers::* count) const {
  std::lock_guard lock(threads_mutex_);
  size_t total = 1;  // the root mark, or the empty context
  for (const auto& numbers : threads_) total += ((*numbers).*count).load(std::memory_order_acquire);
  return total;
}

HygieneContext HygieneGlobals::known(HygieneContext ctxt) const {
  return contexts_.load(ctxt.value) != 0 ? ctxt : HygieneContext::empty();
}

HygieneMark HygieneGlobals::fresh_mark(HygieneMark parent) {
  if (marks_.load(parent.value) == 0) parent = HygieneMark::root();
  ThreadNumbers& numbers = thread_numbers();
  const uint32_t mark = take_number(next_mark_, numbers.next_mark, numbers.mark_end,
                                    numbers.marks, "hygiene marks exhausted");
  marks_.store(mark, mark_slot(parent));
  return HygieneMark(mark);
}

HygieneMark HygieneGlobals::parent_of(HygieneMark mark) const {
  const uint64_t slot = marks_.load(mark.value);
  return slot != 0 ? mark_parent(slot) : HygieneMark::root();
}

bool HygieneGlobals::is_descendant_of(HygieneMark mark, HygieneMark ancestor) const {
  if (marks_.load(mark.value) == 0) mark = HygieneMark::root();
  // A parent is made before its child, so the chain has no cycle and the
  // walk ends at the root.
  while (true) {
    if (mark == ancestor) return true;
    if (mark == HygieneMark::root()) return false;
    mark = mark_parent(marks_.load(mark.value));
  }
}

HygieneContext HygieneGlobals::apply_mark(HygieneContext ctxt, HygieneMark mark) {
  // Pairs are remembered only with a known context, and a context once known
  // stays known: a remembered pair needs no check of its context.
  uint64_t k = key(ctxt, mark);
  AppliedEntry* cached = &cache_entry(k);
  if (cached->table == id_ && cached->key == k) return HygieneContext(cached->context);
  if (const HygieneContext normalized = known(ctxt); normalized != ctxt) {
    ctxt = normalized;
    k = key(ctxt, mark);
    cached = &cache_entry(k);
    if (cached->table == id_ && cached->key == k) return HygieneContext(cached->context);
  }
  // A mark this table never made has no slot of its own here (its value
  // may be any number).
  const uint32_t made = marks_.load(mark.value) != 0
                            ? apply_own_mark(ctxt, mark, k)
                            : applied_.get_or_make(k, [&] { return make_context(ctxt, mark); });
  *cached = AppliedEntry{id_, k, made};
  return HygieneContext(made);
}

uint32_t HygieneGlobals::make_context(HygieneContext ctxt, HygieneMark mark) {
  ThreadNumbers& numbers = thread_numbers();
  const uint32_t context = take_number(next_context_, numbers.next_context, numbers.context_end,
                                       numbers.contexts, "hygiene contexts exhausted");
  contexts_.store(context, context_slot(mark, ctxt));
  return context;
}

uint32_t HygieneGlobals::apply_own_mark(HygieneContext ctxt, HygieneMark mark, uint64_t key) {
  std::atomic_ref<uint64_t> first = first_applied_.slot(mark.value);
  const uint64_t claim = (uint64_t{ctxt.value} + 1) << 32;
  for (;;) {
    uint64_t seen = first.load(std::memory_order_acquire);
    if (seen == 0) {
      if (!first.compare_exchange_weak(seen, claim, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
        continue;
      }
      uint32_t context = 0;
      try {
        context = make_context(ctxt, mark);
      } catch (...) {
        first.store(0, std::memory_order_release);  // unclaimed: nothing was made
        throw;
      }
      first.store(claim | context, std::memory_order_release);
      return context;
    }
    if ((seen & ~uint64_t{UINT32_MAX}) != claim) {
      return applied_.get_or_make(key, [&] { return make_context(ctxt, mark); });
    }
    if (const auto context = static_cast<uint32_t>(seen); context != 0) return context;
    // Claimed by a thread that is making the context right now.
    std::this_thread::yield();
  }
}

HygieneMark HygieneGlobals::outer_mark(HygieneContext ctxt) const {
  const uint64_t slot = contexts_.load(ctxt.value);
  return slot != 0 ? context_outer(slot) : HygieneMark::root();
}

HygieneContext HygieneGlobals::parent_of(HygieneContext ctxt) const {
  const uint64_t slot = contexts_.load(ctxt.value);
  return slot != 0 ? context_parent(slot) : HygieneContext::empty();
}

size_t HygieneGlobals::mark_count() const { return count_numbers(&ThreadNumbers::marks); }

size_t HygieneGlobals::context_count() const { return count_numbers(&ThreadNumbers::contexts); }

HygieneScope::HygieneScope(HygieneGlobals& globals) : previous_(current_globals) {
  current_globals = &globals;
}

HygieneScope::HygieneScope(HygieneGlobals* globals) : previous_(current_globals) {
  current_globals = globals;
}

HygieneScope::~HygieneScope() { current_globals = previous_; }

// The value types delegate to the current table.

HygieneMark HygieneMark::fresh(HygieneMark parent) {
  return HygieneGlobals::current().fresh_mark(parent);
}

HygieneMark HygieneMark::parent() const { return HygieneGlobals::current().parent_of(*this); }

bool HygieneMark::is_descendant_of(HygieneMark ancestor) const {
  return HygieneGlobals::current().is_descendant_of(*this, ancestor);
}

HygieneContext HygieneContext::apply_mark(HygieneMark mark) const {
  return HygieneGlobals::current().apply_mark(*this, mark);
}

HygieneMark HygieneContext::outer() const { return HygieneGlobals::current().outer_mark(*this); }

HygieneContext HygieneContext::remove_mark() const {
  return HygieneGlobals::current().parent_of(*this);
}

}  // namespace kuv_common
