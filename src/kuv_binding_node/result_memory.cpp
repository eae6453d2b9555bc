#include "kuv_binding_node/result_memory.hpp"

#include <jemalloc/jemalloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "kuv_ast/region_chunks.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_binding_node::result_memory {
namespace {

struct Arena {
  unsigned index = ~0u;  // none where it could not be made
  int flags = 0;  // the allocator's flags that select the arena
  std::string purge_name;
  std::string decay_name;  // the setting of how long freed pages stay mapped
  std::string mapped_stat;  // the allocator's count of the bytes it has mapped
};

const Arena& arena() {
  // Never destroyed: strings may be finalized while the process exits.
  static const Arena* const made = [] {
    auto* fresh = new Arena;
    Arena& a = *fresh;
    unsigned index = 0;
    size_t size = sizeof index;
    if (kuvje_mallctl("arenas.create", &index, &size, nullptr, 0) != 0) return fresh;
    const std::string prefix = "arena." + std::to_string(index) + ".";
    // Settings of the allocator given in the environment hold here too.
    if (!std::getenv("KUVJE_MALLOC_CONF")) {
      ssize_t dirty = kDecayMs, muzzy = 0;
      kuvje_mallctl((prefix + "dirty_decay_ms").c_str(), nullptr, nullptr, &dirty, sizeof dirty);
      kuvje_mallctl((prefix + "muzzy_decay_ms").c_str(), nullptr, nullptr, &muzzy, sizeof muzzy);
    }
    // Past the thread caches: a result is usually freed on another thread
    // than the one that wrote it.
    a.index = index;
    a.flags = MALLOCX_ARENA(index) | MALLOCX_TCACHE_NONE;
    a.purge_name = prefix + "purge";
    a.decay_name = prefix + "dirty_decay_ms";
    a.mapped_stat = "stats.arenas." + std::to_string(index) + ".mapped";
    return fresh;
  }();
  return *made;
}

// Bytes freed minus bytes taken since the last purge, never below zero.
std::atomic<int64_t> g_held{0};
std::atomic<uint64_t> g_purges{0};
std::atomic<uint64_t> g_idle_purges{0};
std::atomic<uint64_t> g_allocations{0};

void taken(size_t bytes) noexcept {
  int64_t held = g_held.load(std::memory_order_relaxed);
  const auto n = static_cast<int64_t>(bytes);
  while (!g_held.compare_exchange_weak(held, std::max<int64_t>(held - n, 0),
                                       std::memory_order_relaxed)) {
  }
}

// Counts `bytes` more as held free, and purges the arena when that passes
// the cap.
void freed(size_t n) noexcept {
  const Arena& a = arena();
  const auto bytes = static_cast<int64_t>(n);
  int64_t held = g_held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  // The thread that brings the count back to zero purges; a failed exchange
  // reloads the count and tries again while it is still over the cap.
  while (held > static_cast<int64_t>(kCapBytes) && !a.purge_name.empty()) {
    if (g_held.compare_exchange_weak(held, 0, std::memory_order_relaxed)) {
      g_purges.fetch_add(1, std::memory_order_relaxed);
      kuvje_mallctl(a.purge_name.c_str(), nullptr, nullptr, nullptr, 0);
      break;
    }
  }
}

}  // namespace

void* allocate(size_t bytes) noexcept {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  void* data = kuvje_mallocx(std::max<size_t>(bytes, 1), arena().flags);
  if (data) taken(kuvje_sallocx(data, 0));
  return data;
}

void* reallocate(void* data, size_t bytes) noexcept {
  const size_t before = kuvje_sallocx(data, 0);
  void* moved = kuvje_rallocx(data, std::max<size_t>(bytes, 1), arena().flags);
  if (moved) {
    const size_t after = kuvje_sallocx(moved, 0);
    if (after > before) taken(after - before);
  }
  return moved;
}

bool extend(void* data, size_t bytes) noexcept {
  const size_t before = kuvje_sallocx(data, 0);
  if (before >= bytes) return true;
  const size_t after = kuvje_xallocx(data, bytes, 0, 0);
  if (after > before) taken(after - before);
  return after >= bytes;
}

size_t shrink(void* data, size_t bytes) noexcept {
  const size_t before = kuvje_sallocx(data, 0);
  const size_t after = kuvje_xallocx(data, std::max<size_t>(bytes, 1), 0, 0);
  if (after < before) freed(before - after);
  return after;
}

void release(void* data) noexcept {
  const size_t bytes = kuvje_sallocx(data, 0);
  kuvje_dallocx(data, arena().flags);
  freed(bytes);
}

uint64_t allocations() noexcept { return g_allocations.load(std::memory_order_relaxed); }

namespace {

std::mutex g_watchers_mutex;
size_t g_watchers = 0;

// The arenas that serve the add-on's other memory: the allocator's own, one
// per thread group, and the one it makes for the largest blocks (sources,
// outputs and tables of several megabytes), whose freed pages stay as long
// as the others' do when it is made while a watcher watches. Every arena the
// allocator has made but the result arena: their indices are below this
// count.
unsigned arena_count() noexcept {
  unsigned n = 0;
  size_t size = sizeof n;
  return kuvje_mallctl("arenas.narenas", &n, &size, nullptr, 0) == 0 ? n : 0;
}

// The name of a main arena's setting or action, as `arena.<i>.<leaf>`.
std::string main_arena_ctl(unsigned i, const char* leaf) {
  return "arena." + std::to_string(i) + "." + leaf;
}

// How long the main arenas keep freed pages where nothing watches: the
// allocator's configured setting.
ssize_t configured_main_decay() noexcept {
  ssize_t ms = 0;
  size_t size = sizeof ms;
  return kuvje_mallctl("opt.dirty_decay_ms", &ms, &size, nullptr, 0) == 0 ? ms : 0;
}

// Sets how long freed pages stay mapped: `result_ms` in the result arena,
// `main_ms` in the others, those made so far and those made later (an arena
// is made when a thread first needs one).
void set_decay(ssize_t result_ms, ssize_t main_ms) noexcept {
  if (std::getenv("KUVJE_MALLOC_CONF")) return;
  const Arena& a = arena();
  if (!a.decay_name.empty()) {
    kuvje_mallctl(a.decay_name.c_str(), nullptr, nullptr, &result_ms, sizeof result_ms);
  }
  kuvje_mallctl("arenas.dirty_decay_ms", nullptr, nullptr, &main_ms, sizeof main_ms);
  for (unsigned i = 0, n = arena_count(); i < n; ++i) {
    if (i == a.index) continue;
    // Fails, harmlessly, for an arena not made yet.
    kuvje_mallctl(main_arena_ctl(i, "dirty_decay_ms").c_str(), nullptr, nullptr, &main_ms,
                  sizeof main_ms);
  }
}

}  // namespace

void add_idle_watcher() noexcept {
  std::lock_guard lock(g_watchers_mutex);
  if (g_watchers++ == 0) {
    set_decay(-1, -1);
    kuv_ast::region_chunks::set_kept(kuv_ast::region_chunks::kKeptWhileWatched);
  }
}

void remove_idle_watcher() noexcept {
  std::lock_guard lock(g_watchers_mutex);
  if (--g_watchers == 0) {
    set_decay(kDecayMs, configured_main_decay());
    kuv_ast::region_chunks::set_kept(kuv_ast::region_chunks::kKeptByDefault);
  }
}

void purge_idle() noexcept {
  // The names of the requests that ran since the last release round go
  // first, so that the pages they held are among those given back: freed
  // here, they sit in this thread's cache until it is flushed.
  kuv_common::interning::release_unheld();
  kuvje_mallctl("thread.tcache.flush", nullptr, nullptr, nullptr, 0);
  const Arena& a = arena();
  if (!a.purge_name.empty() && g_held.exchange(0, std::memory_order_relaxed) != 0) {
    g_idle_purges.fetch_add(1, std::memory_order_relaxed);
    kuvje_mallctl(a.purge_name.c_str(), nullptr, nullptr, nullptr, 0);
  }
  // The main arenas keep every freed page while a watcher watches; an idle
  // spell gives them all back, and so does every other arena the allocator
  // made: the one it serves the largest blocks from (sources, outputs and
  // tables of several megabytes) keeps its freed pages as long as the main
  // arenas do when it was made while a watcher watched.
  for (unsigned i = 0, n = arena_count(); i < n; ++i) {
    if (i == a.index) continue;
    kuvje_mallctl(main_arena_ctl(i, "purge").c_str(), nullptr, nullptr, nullptr, 0);
  }
  // So do the node regions' empty chunks, kept for the next request's trees.
  kuv_ast::region_chunks::release_kept();
}

Stats stats() noexcept {
  Stats s{static_cast<size_t>(g_held.load(std::memory_order_relaxed)),
          g_purges.load(std::memory_order_relaxed),
          g_idle_purges.load(std::memory_order_relaxed)};
  // The allocator's statistics are a snapshot, taken anew when its epoch
  // moves on.
  uint64_t epoch = 1;
  kuvje_mallctl("epoch", nullptr, nullptr, &epoch, sizeof epoch);
  size_t page = 0, size = sizeof page;
  kuvje_mallctl("arenas.page", &page, &size, nullptr, 0);
  const unsigned result_index = arena().index;
  for (unsigned i = 0, n = arena_count(); i < n; ++i) {
    if (i == result_index) continue;
    size_t pages = 0;
    size = sizeof pages;
    const std::string prefix = "stats.arenas." + std::to_string(i) + ".";
    if (kuvje_mallctl((prefix + "pdirty").c_str(), &pages, &size, nullptr, 0) == 0) {
      s.main_held += pages * page;
    }
    size_t mapped = 0;
    size = sizeof mapped;
    if (kuvje_mallctl((prefix + "mapped").c_str(), &mapped, &size, nullptr, 0) == 0) {
      s.main_mapped += mapped;
    }
  }
  size = sizeof s.main_decay_ms;
  kuvje_mallctl("arenas.dirty_decay_ms", &s.main_decay_ms, &size, nullptr, 0);
  const Arena& a = arena();
  if (!a.mapped_stat.empty()) {
    size = sizeof s.mapped;
    kuvje_mallctl(a.mapped_stat.c_str(), &s.mapped, &size, nullptr, 0);
  }
  return s;
}

}  // namespace kuv_binding_node::result_memory
