#include "kuv_binding_node/result_memory.hpp"

#include <jemalloc/jemalloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace kuv_binding_node::result_memory {
namespace {

struct Arena {
  int flags = 0;  // the allocator's flags that select the arena
  std::string purge_name;
  std::string decay_name;  // the setting of how long freed pages stay mapped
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
    a.flags = MALLOCX_ARENA(index) | MALLOCX_TCACHE_NONE;
    a.purge_name = prefix + "purge";
    a.decay_name = prefix + "dirty_decay_ms";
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

void set_decay(ssize_t ms) noexcept {
  const Arena& a = arena();
  if (a.decay_name.empty() || std::getenv("KUVJE_MALLOC_CONF")) return;
  kuvje_mallctl(a.decay_name.c_str(), nullptr, nullptr, &ms, sizeof ms);
}

}  // namespace

void add_idle_watcher() noexcept {
  std::lock_guard lock(g_watchers_mutex);
  if (g_watchers++ == 0) set_decay(-1);
}

void remove_idle_watcher() noexcept {
  std::lock_guard lock(g_watchers_mutex);
  if (--g_watchers == 0) set_decay(kDecayMs);
}

void purge_idle() noexcept {
  const Arena& a = arena();
  if (a.purge_name.empty() || g_held.exchange(0, std::memory_order_relaxed) == 0) return;
  g_idle_purges.fetch_add(1, std::memory_order_relaxed);
  kuvje_mallctl(a.purge_name.c_str(), nullptr, nullptr, nullptr, 0);
}

Stats stats() noexcept {
  return {static_cast<size_t>(g_held.load(std::memory_order_relaxed)),
          g_purges.load(std::memory_order_relaxed),
          g_idle_purges.load(std::memory_order_relaxed)};
}

}  // namespace kuv_binding_node::result_memory
