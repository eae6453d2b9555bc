// Where parse results are written: an allocator arena of their own that
// keeps freed pages mapped for longer than the rest of the add-on's memory.
//
// A result handed to JavaScript as an external string is freed only when the
// host's collector finds the string dead, often a whole collection cycle
// after JavaScript dropped it. Pages given back to the system in between are
// faulted in and cleared again by the kernel when the next results are
// written there: with results ten to twenty times their source, that was a
// large share of a request's time (on virtual machines a page fault costs
// several microseconds). Here freed result pages stay mapped while the host
// keeps making results, up to a cap on what is held: past it, everything the
// arena holds free is given back at once. Once the host has made no result
// for a while (its event loop watches for that, see task.cpp), the arena
// gives back what it holds; where the loop cannot watch, freed pages decay
// back to the system on the allocator's own clock instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kuv_binding_node::result_memory {

// How long freed result pages stay mapped when no event loop watches for idle
// spells (unless the allocator's settings are given in the environment, which
// then hold for this arena too).
inline constexpr int64_t kDecayMs = 10000;
// How long the host may go without making a result before the arena gives
// back what it holds free, where its event loop watches.
inline constexpr uint64_t kIdlePurgeMs = 3000;
// What the arena may hold free (by the count kept here) before it is purged:
// about what a host frees between collections when it drops results as fast
// as it gets them.
inline constexpr size_t kCapBytes = size_t{96} << 20;

// Null when memory is short. Allocation of zero bytes takes one.
void* allocate(size_t bytes) noexcept;
// Like the allocator's realloc: null, with `data` left as it was, on failure.
void* reallocate(void* data, size_t bytes) noexcept;
// Grows the memory to at least `bytes` where it lies; false, with the memory
// as it was, where the allocator cannot.
bool extend(void* data, size_t bytes) noexcept;
// Cuts the memory back to at least `bytes` where it lies, where the
// allocator can; returns its size afterwards.
size_t shrink(void* data, size_t bytes) noexcept;
// Frees memory that allocate() or reallocate() gave.
void release(void* data) noexcept;

// Results allocated so far: a count that stands still while the host makes
// none.
uint64_t allocations() noexcept;
// While at least one watcher is registered, freed pages stay mapped until
// purge_idle() or the cap gives them back, instead of decaying on the
// allocator's clock (unless the allocator's settings are given in the
// environment). A watcher calls purge_idle() once the host has made no
// result for kIdlePurgeMs, and is removed when it can no longer watch.
void add_idle_watcher() noexcept;
void remove_idle_watcher() noexcept;
// Gives back everything the arena holds free, if it holds anything.
void purge_idle() noexcept;

struct Stats {
  size_t held = 0;           // bytes freed and not yet taken again, by the count kept here
  uint64_t purges = 0;       // times the cap was reached
  uint64_t idle_purges = 0;  // times purge_idle() gave memory back
};
Stats stats() noexcept;

}  // namespace kuv_binding_node::result_memory
