// Hygiene globals: the tables behind HygieneMark and HygieneContext. A mark
// has a parent mark; a context is the empty context with a sequence of marks
// applied. Identifiers of equal text stay apart when their contexts differ,
// which is how scopes, passes and merged modules keep their bindings
// separate. A compiler instance owns one table, shared by all its requests
// and installed on a thread (HygieneScope) while that thread parses, runs
// passes or prints. There is no default table: marks made on a thread with
// nothing installed would belong to no compiler, so reaching for the table
// there is an internal failure (in every build), which the request boundary
// turns into a rejected request.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

#include <memory>
#include <mutex>
#include <vector>

#include "kuv_common/span.hpp"

namespace kuv_common {

struct HygieneThreadTables;

class HygieneGlobals {
 public:
  HygieneGlobals();
  ~HygieneGlobals();
  HygieneGlobals(const HygieneGlobals&) = delete;
  HygieneGlobals& operator=(const HygieneGlobals&) = delete;

  HygieneMark fresh_mark(HygieneMark parent);
  // Marks and contexts unknown to this table (made by another one) answer
  // as the root mark and the empty context.
  HygieneMark parent_of(HygieneMark mark) const;
  bool is_descendant_of(HygieneMark mark, HygieneMark ancestor) const;

  HygieneContext apply_mark(HygieneContext ctxt, HygieneMark mark);
  HygieneMark outer_mark(HygieneContext ctxt) const;
  HygieneContext parent_of(HygieneContext ctxt) const;

  size_t mark_count() const;
  size_t context_count() const;

  // The table installed on this thread; an internal failure when none is.
  static HygieneGlobals& current();
  // The table installed on this thread, or null: for checks that a scope
  // restored what it found.
  static HygieneGlobals* installed();

 private:
  // Append-only slots of 64 bits, zero while unwritten. Segments double in
  // size and never move once made, so a reader finds a slot without a lock
  // and without meeting a writer that grows the table; a slot is written
  // once, before its number is handed out.
  class Slots {
   public:
    Slots();
    ~Slots();
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    // Zero for a slot never written. Inline: every identifier's context is
    // looked up here.
    uint64_t load(uint32_t index) const {
      // Segment k holds 2^(k + kFirstBits) slots from index (2^k - 1) *
      // 2^kFirstBits on.
      const uint64_t shifted = uint64_t{index} + (uint64_t{1} << kFirstBits);
      const unsigned segment = std::bit_width(shifted) - 1 - kFirstBits;
      uint64_t* slots = segments_[segment].load(std::memory_order_acquire);
      if (slots == nullptr) return 0;
      return std::atomic_ref<uint64_t>(slots[shifted - (uint64_t{1} << (segment + kFirstBits))])
          .load(std::memory_order_acquire);
    }
    void store(uint32_t index, uint64_t value);
    // The slot itself, its segment made when missing: for a value that is
    // claimed, then written.
    std::atomic_ref<uint64_t> slot(uint32_t index);

   private:
    static constexpr unsigned kFirstBits = 10;  // the first segment's 1,024 slots
    static constexpr size_t kSegments = 23;     // enough for every 32-bit index
    // Plain words, read and written as atomics: a segment mapped from the
    // system holds its zeros without a write (hygiene.cpp).
    std::array<std::atomic<uint64_t*>, kSegments> segments_{};
  };

  // (context, mark) -> the context made by applying the mark to it, split
  // into shards by key, each an open-addressing table behind its own lock.
  // Flat tables, not node maps: a program's load makes hundreds of thousands
  // of pairs, and growing or dropping a node map cost an allocation per
  // pair.
  class Applied {
   public:
    static constexpr uint64_t kNoKey = ~uint64_t{0};  // no known context has this value
    Applied();
    // The value under `key`, storing `make()` first when there is none; two
    // racing calls for one new key store one value.
    template <class Make>
    uint32_t get_or_make(uint64_t key, Make&& make);

   private:
    struct Entry {
      uint64_t key;
      uint32_t value;
    };
    struct alignas(64) Shard {
      std::mutex mutex;
      std::unique_ptr<Entry[]> entries;
      size_t mask = 0;  // capacity - 1
      size_t size = 0;
    };
    static constexpr size_t kShards = 64;
    static uint64_t mix(uint64_t key);
    static void grow(Shard& shard);
    std::unique_ptr<Shard[]> shards_;
  };

  // Numbers reach a thread in blocks taken from the shared counters, so
  // that threads making marks at once neither write one counter per mark
  // nor write slots on one cache line. One record per thread that used this
  // table, owned by the table and written only by that thread; the counts
  // of numbers handed out are what mark_count and context_count add up.
  struct alignas(64) ThreadNumbers {
    uint64_t owner = 0;  // the thread's own token while it runs, 0 once it has ended
    uint32_t next_mark = 0, mark_end = 0;
    uint32_t next_context = 0, context_end = 0;
    std::atomic<uint64_t> marks{0}, contexts{0};
  };
  static constexpr uint32_t kBlock = 64;  // eight cache lines of slots
  // The calling thread's record, made on its first use of this table.
  ThreadNumbers& thread_numbers();
  ThreadNumbers& register_thread();
  // An ending thread's record, free for the next thread that needs one.
  void release_thread(ThreadNumbers& numbers);
  friend struct HygieneThreadTables;
  // The next number of the calling thread's block, a new block of `shared`
  // taken when it is used up; past the last 32-bit number the table is
  // exhausted.
  static uint32_t take_number(std::atomic<uint64_t>& shared, uint32_t& next, uint32_t& end,
                              std::atomic<uint64_t>& count, const char* exhausted);
  size_t count_numbers(std::atomic<uint64_t> ThreadNumbers::* count) const;
  // The context itself when this table made it, else the empty context.
  HygieneContext known(HygieneContext ctxt) const;
  // A new context: `mark` applied to `ctxt`.
  uint32_t make_context(HygieneContext ctxt, HygieneMark mark);
  // The context of a pair of a mark this table made, from the mark's own
  // slot when the pair is the first the mark was applied to.
  uint32_t apply_own_mark(HygieneContext ctxt, HygieneMark mark, uint64_t key);

  // Identifies this table in the threads' caches of applied marks, which
  // outlive it; never reused, unlike an address.
  const uint64_t id_;
  // Mark value -> parent + 1; a parent is made before its child (though,
  // with numbers handed out in blocks per thread, not always numbered
  // below it), and the root mark is its own parent.
  // The counters, written by every new mark or context, each on a cache
  // line of its own, away from the segment tables that readers load.
  alignas(64) Slots marks_;
  alignas(64) std::atomic<uint64_t> next_mark_{1};
  // Context value -> outer mark in the low half, parent context + 1 in the
  // high half; entry 0 is the empty context.
  alignas(64) Slots contexts_;
  alignas(64) std::atomic<uint64_t> next_context_{1};
  // Mark value -> the first context the mark was applied to, + 1, in the
  // high half, and the context that made in the low half (0 while it is
  // being made). Nearly every mark is applied to one context only (a scope's
  // mark to its parent's context), on the thread that just made it: that
  // pair is found here, in a slot next to the mark's neighbours, without a
  // lock or a probe of the shared table, which only later pairs reach. A
  // pair is in one place or the other, never both.
  alignas(64) Slots first_applied_;
  alignas(64) Applied applied_;
  mutable std::mutex threads_mutex_;
  std::vector<std::unique_ptr<ThreadNumbers>> threads_;
};

// Installs a table as the thread's current hygiene globals for the guard's
// lifetime and restores the previous one on every exit path.
class HygieneScope {
 public:
  explicit HygieneScope(HygieneGlobals& globals);
  // Null installs no table for the scope's lifetime: for carrying a thread's
  // state, which may hold none, to another thread.
  explicit HygieneScope(HygieneGlobals* globals);
  ~HygieneScope();
  HygieneScope(const HygieneScope&) = delete;
  HygieneScope& operator=(const HygieneScope&) = delete;

 private:
  HygieneGlobals* previous_;
};

}  // namespace kuv_common
