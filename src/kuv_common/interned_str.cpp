#include "kuv_common/interned_str.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace kuv_common {
namespace {

// Words that every parse meets; they are interned at start-up into a table
// that is never written again, so looking them up takes no lock.
constexpr std::string_view kWellKnown[] = {
    "",           "break",     "case",      "catch",     "class",    "const",       "continue",
    "debugger",   "default",   "delete",    "do",        "else",     "export",      "extends",
    "finally",    "for",       "function",  "if",        "import",   "in",          "instanceof",
    "new",        "return",    "super",     "switch",    "this",     "throw",       "try",
    "typeof",     "var",       "void",      "while",     "with",     "null",        "true",
    "false",      "let",       "static",    "yield",     "await",    "async",       "of",
    "get",        "set",       "as",        "from",      "type",     "interface",   "enum",
    "implements", "package",   "private",   "protected", "public",   "readonly",    "abstract",
    "declare",    "namespace", "module",    "global",    "keyof",    "unique",      "infer",
    "is",         "asserts",   "satisfies", "override",  "accessor", "constructor", "any",
    "unknown",    "number",    "string",    "boolean",   "bigint",   "symbol",      "object",
    "never",      "undefined", "require",   "arguments", "eval",     "target",      "meta",
    "NaN",        "Infinity",  "length",    "prototype", "console",  "log",         "default",
    "use strict", "Array",     "Object",    "String",    "Number",   "Boolean",     "Math",
    "Symbol",     "Date",      "JSON",      "Promise",   "Error",    "Map",         "Set",
};

// The hash of "" under the standard string hash of the toolchain the project
// builds with (a 64-bit Murmur mix of no bytes), computed at compile time so
// that the entry of "" needs no start-up code; `hash_text` uses it for "" on
// any toolchain, so the tables agree with the entry.
constexpr size_t kEmptyHash = [] {
  constexpr size_t mul = (size_t{0xc6a4a793} << 32) + size_t{0x5bd1e995};
  size_t h = size_t{0xc70f6907};
  h = (h ^ (h >> 47)) * mul;
  return h ^ (h >> 47);
}();

size_t hash_text(std::string_view text) {
  return text.empty() ? kEmptyHash : std::hash<std::string_view>{}(text);
}

using Entry = InternedStr::Entry;

// The well-known words' headers and bytes are carved from blocks that are
// never freed.
class Arena {
 public:
  const Entry* make(std::string_view text, size_t hash) {
    size_t bytes = (sizeof(Entry) + text.size() + 1 + 7) & ~size_t{7};
    if (used_ + bytes > kBlockSize || blocks_.empty()) {
      blocks_.push_back(new char[std::max(kBlockSize, bytes)]);
      current_ = blocks_.back();
      used_ = 0;
    }
    char* block = current_ + used_;
    used_ += bytes;
    char* data = block + sizeof(Entry);
    std::memcpy(data, text.data(), text.size());
    data[text.size()] = '\0';
    return new (block) Entry{hash, static_cast<uint32_t>(text.size()), InternedStr::kKept, data};
  }

 private:
  static constexpr size_t kBlockSize = 4 * 1024;
  std::vector<char*> blocks_;  // keeps every block reachable
  char* current_ = nullptr;
  size_t used_ = 0;
};

// A dynamic entry: its header and bytes in one allocation of its own, so that
// it can be released alone.
Entry* make_entry(std::string_view text, size_t hash, uint32_t stamp) {
  char* block = new char[sizeof(Entry) + text.size() + 1];
  char* data = block + sizeof(Entry);
  std::memcpy(data, text.data(), text.size());
  data[text.size()] = '\0';
  return new (block) Entry{hash, static_cast<uint32_t>(text.size()), stamp, data};
}

void free_entry(Entry* entry) {
  entry->~Entry();
  delete[] reinterpret_cast<char*>(entry);
}

// Open addressing with linear probing over entry pointers; the stored hash
// is compared before the text, so a probe rarely touches the bytes.
template <typename E>
class ProbeTable {
 public:
  E* find(std::string_view text, size_t hash) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      E* e = slots_[i];
      if (!e) return nullptr;
      // An empty view may have no data pointer, which memcmp may not see.
      if (e->hash == hash && e->size == text.size() &&
          (text.empty() || std::memcmp(e->data, text.data(), text.size()) == 0)) {
        return e;
      }
    }
  }
  void insert(E* entry) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    place(entry);
    ++count_;
  }
  size_t size() const { return count_; }
  // Keeps the entries for which `keep` is true and hands the others to
  // `drop`; the table is made anew from what stays, at a size for it.
  template <typename Keep, typename Drop>
  void retain(Keep keep, Drop drop) {
    std::vector<E*> old = std::move(slots_);
    size_t kept = 0;
    for (E* e : old) {
      if (!e) continue;
      if (keep(*e)) {
        old[kept++] = e;
      } else {
        drop(e);
      }
    }
    slots_.clear();
    count_ = 0;
    size_t capacity = 64;
    while (kept * 2 > capacity) capacity *= 2;
    if (kept) slots_.assign(capacity, nullptr);
    for (size_t i = 0; i < kept; ++i) insert(old[i]);
  }

 private:
  void place(E* entry) {
    size_t mask = slots_.size() - 1;
    size_t i = entry->hash & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = entry;
  }
  void grow() {
    std::vector<E*> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, nullptr);
    for (E* e : old)
      if (e) place(e);
  }
  std::vector<E*> slots_;
  size_t count_ = 0;
};

// Filled once, read without a lock ever after.
class WellKnown {
 public:
  WellKnown() {
    table_.insert(&InternedStr::kEmpty);
    for (auto word : kWellKnown) {
      size_t hash = hash_text(word);
      if (!table_.find(word, hash)) table_.insert(arena_.make(word, hash));
    }
  }
  const Entry* find(std::string_view text, size_t hash) const { return table_.find(text, hash); }

 private:
  Arena arena_;
  ProbeTable<const Entry> table_;
};

const WellKnown& well_known() {
  // Never destroyed, like the entries it points to, so that they stay
  // reachable until the process ends.
  static const WellKnown* table = new WellKnown();
  return *table;
}

// The generation the calling thread's request was given (0: none), how
// deeply its scopes nest, and how many pins are alive on it.
thread_local uint32_t tl_generation = 0;
thread_local uint32_t tl_scope_depth = 0;
thread_local uint32_t tl_pins = 0;

// What the calling thread stamps on the names it interns.
uint32_t thread_stamp() {
  return tl_pins == 0 && tl_generation != 0 ? tl_generation : InternedStr::kKept;
}

// The dynamic table is split into shards, each with its own lock, so that
// threads interning different words rarely wait on one another.
//
// Releasing names goes in rounds. A round starts (at the end of a request)
// once the table holds `threshold_` names: the generation moves on, and the
// oldest generation of a request still running becomes the round's bound.
// No running request holds a name stamped below the bound (whatever it
// interned is stamped with its own generation or later), and no later one
// can (it interns the text anew, and its thread caches see the new
// generation and start afresh), so the shards release those names, one
// shard at each request's end: a request whose end falls in a round (a
// `parse` on the host's own thread among them) pays a few hundred
// microseconds at most, not a whole round.
//
// The sweep waits until the requests that were running when the round
// started have ended, so that the bound is the round's own generation: the
// requests of the last round's generation that ended since then share it
// with those still running, and a bound of that generation kept all their
// names. With requests always in flight, each round kept what the requests
// since the last one made, set its next threshold from that, and the table
// grew with every round (to 230,000 names over 150,000 single-file calls
// four in flight, 80,000 after the first 15,000). A request that runs on
// for long does not hold the table back past twice its threshold: the
// sweep then goes on with the bound it can have.
class Shards {
 public:
  static constexpr unsigned kShardBits = 6;
  static constexpr size_t kShardCount = size_t{1} << kShardBits;
  static constexpr size_t kShardsPerStep = 1;
  static constexpr size_t kMinThreshold = size_t{1} << 16;

  const Entry* intern(std::string_view text, size_t hash, uint32_t stamp) {
    // The top bits pick the shard; the table probes from the low bits.
    Shard& shard = shards_[hash >> (sizeof(size_t) * 8 - kShardBits)];
    std::lock_guard lock(shard.mutex);
    if (Entry* found = shard.table.find(text, hash)) {
      if (found->stamp < stamp) found->stamp = stamp;
      return found;
    }
    Entry* entry = make_entry(text, hash, stamp);
    shard.table.insert(entry);
    entries_.fetch_add(1, std::memory_order_relaxed);
    return entry;
  }

  uint32_t enter() {
    std::lock_guard lock(registry_mutex_);
    ++running_[generation_];
    return generation_;
  }

  // Another thread's hold on a generation that a running request holds
  // already, so it cannot have been released.
  void join(uint32_t generation) {
    std::lock_guard lock(registry_mutex_);
    ++running_[generation];
  }

  void leave(uint32_t generation) {
    {
      std::lock_guard lock(registry_mutex_);
      auto it = running_.find(generation);
      if (--it->second == 0) running_.erase(it);
    }
    if (!round_open_.load(std::memory_order_relaxed) &&
        entries_.load(std::memory_order_relaxed) < threshold_.load(std::memory_order_relaxed)) {
      return;
    }
    step();
  }

  interning::Stats stats() const { return {entries_.load(), released_.load(), rounds_.load()}; }
  size_t set_threshold(size_t entries) {
    threshold_.store(entries, std::memory_order_relaxed);
    return min_threshold_.exchange(entries, std::memory_order_relaxed);
  }

 private:
  // Each on cache lines of its own: neighbouring shards' locks are taken by
  // different threads at once.
  struct alignas(64) Shard {
    std::mutex mutex;
    ProbeTable<Entry> table;
  };

  // One step of a round, started here when none is open; a thread that
  // finds another stepping leaves the work to it.
  void step() {
    std::unique_lock stepping(step_mutex_, std::try_to_lock);
    if (!stepping.owns_lock()) return;
    if (!round_open_.load(std::memory_order_relaxed)) {
      if (entries_.load(std::memory_order_relaxed) < threshold_.load(std::memory_order_relaxed))
        return;
      open_round();
    }
    if (!settle_bound() && entries_.load(std::memory_order_relaxed) <
                               2 * threshold_.load(std::memory_order_relaxed)) {
      return;
    }
    const size_t end = std::min(next_shard_ + kShardsPerStep, kShardCount);
    for (; next_shard_ < end; ++next_shard_) sweep(shards_[next_shard_]);
    if (next_shard_ == kShardCount) close_round();
  }

 public:
  // A whole round at once, from a fresh bound: for a host gone idle, which
  // then holds only the names of requests still running (and the kept ones)
  // instead of those of every request since the last round.
  void release_unheld() {
    std::lock_guard stepping(step_mutex_);
    // A round left open is swept again from its first shard: the new bound
    // is at least the old one, so it releases all the old one would have.
    open_round();
    settle_bound();
    for (; next_shard_ < kShardCount; ++next_shard_) sweep(shards_[next_shard_]);
    close_round();
  }

 private:
  // All three under `step_mutex_`.
  void open_round() {
    std::lock_guard lock(registry_mutex_);
    ++generation_;
    next_shard_ = 0;
    kept_ = 0;
    round_open_.store(true, std::memory_order_relaxed);
  }
  // The bound as of now: the oldest generation of a request still running,
  // or the current one when none runs. True once it is the round's own
  // generation (which stays current until the next round opens).
  bool settle_bound() {
    std::lock_guard lock(registry_mutex_);
    bound_ = running_.empty() ? generation_ : running_.begin()->first;
    return bound_ == generation_;
  }
  void close_round() {
    round_open_.store(false, std::memory_order_relaxed);
    rounds_.fetch_add(1, std::memory_order_relaxed);
    const size_t least = min_threshold_.load(std::memory_order_relaxed);
    threshold_.store(least == 0 ? 0 : std::max(least, kept_ * 2), std::memory_order_relaxed);
  }
  void sweep(Shard& shard) {
    size_t released = 0;
    {
      std::lock_guard lock(shard.mutex);
      shard.table.retain([&](const Entry& e) { return e.stamp >= bound_; },
                         [&](Entry* e) {
                           free_entry(e);
                           ++released;
                         });
      kept_ += shard.table.size();
    }
    entries_.fetch_sub(released, std::memory_order_relaxed);
    released_.fetch_add(released, std::memory_order_relaxed);
  }

  std::array<Shard, kShardCount> shards_;
  // Written by every new name, away from the shards.
  alignas(64) std::atomic<size_t> entries_{0};
  alignas(64) std::atomic<size_t> released_{0};
  std::atomic<size_t> rounds_{0};
  std::atomic<size_t> threshold_{kMinThreshold};
  std::atomic<size_t> min_threshold_{kMinThreshold};

  // The current generation and the generations of running requests, with
  // how many requests hold each.
  std::mutex registry_mutex_;
  uint32_t generation_ = 1;
  std::map<uint32_t, size_t> running_;

  // The open round: its bound, the next shard to sweep and what the swept
  // shards kept. Guarded by `step_mutex_`.
  std::mutex step_mutex_;
  std::atomic<bool> round_open_{false};
  uint32_t bound_ = 0;
  size_t next_shard_ = 0;
  size_t kept_ = 0;
};

Shards& shards() {
  static Shards* table = new Shards();  // lives until the process ends
  return *table;
}

const Entry* intern(std::string_view text) {
  size_t hash = hash_text(text);
  if (auto* entry = well_known().find(text, hash)) return entry;
  return shards().intern(text, hash, thread_stamp());
}

}  // namespace

constinit const InternedStr::Entry InternedStr::kEmpty{kEmptyHash, 0, InternedStr::kKept, ""};

InternedStr::InternedStr(std::string_view text) : entry_(intern(text)) {}

bool InternedStr::is_well_known() const {
  return well_known().find(view(), entry_->hash) == entry_;
}

InternScope::InternScope() {
  if (tl_scope_depth++ == 0) tl_generation = shards().enter();
}

namespace {

// Whether a joining scope finds its generation already held on this thread
// by an enclosing scope, which outlives it: scopes end innermost first. A
// pool thread that waits inside a job runs the request's other jobs nested
// in it, each joining the same generation; taking the registry's lock for
// every one of them made the pool's threads queue on it.
bool held_by_enclosing(uint32_t generation, uint32_t previous_generation, uint32_t previous_depth) {
  return generation != 0 && previous_generation == generation && previous_depth != 0;
}

}  // namespace

InternScope::InternScope(uint32_t generation)
    : joined_(true), previous_generation_(tl_generation), previous_depth_(tl_scope_depth) {
  if (generation != 0 && !held_by_enclosing(generation, previous_generation_, previous_depth_)) {
    shards().join(generation);
  }
  tl_generation = generation;
  tl_scope_depth = generation != 0 ? 1 : 0;
}

uint32_t InternScope::installed() { return tl_generation; }

InternScope::~InternScope() {
  if (joined_) {
    const uint32_t generation = tl_generation;
    tl_generation = previous_generation_;
    tl_scope_depth = previous_depth_;
    if (generation != 0 && !held_by_enclosing(generation, previous_generation_, previous_depth_)) {
      shards().leave(generation);
    }
    return;
  }
  if (--tl_scope_depth != 0) return;
  const uint32_t generation = std::exchange(tl_generation, 0);
  shards().leave(generation);
}

InternedStr InternedStr::kept(std::string_view text) {
  PinInterning pin;
  return InternedStr(text);
}

PinInterning::PinInterning() { ++tl_pins; }
PinInterning::~PinInterning() { --tl_pins; }

namespace interning {

uint32_t thread_generation() {
  // Under a pin the thread's caches must not hand out the request's names:
  // a pin is a generation of its own, with names that are all kept.
  return tl_pins != 0 ? InternedStr::kKept : tl_generation;
}

Stats stats() { return shards().stats(); }

size_t set_release_threshold(size_t entries) { return shards().set_threshold(entries); }

void release_unheld() { shards().release_unheld(); }

}  // namespace interning

}  // namespace kuv_common
