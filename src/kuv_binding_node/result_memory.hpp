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
// for a while (its event loop watches for that, see completions.cpp), the arena
// gives back what it holds; where the loop cannot watch, freed pages decay
// back to the system on the allocator's own clock instead.
//
// The same watch keeps the pages that the add-on's other memory (the main
// arenas: sources, trees, a request's working memory) frees, without a cap:
// they hold what the host's requests needed at their peak, and the next
// requests take them again. Giving them back on the allocator's clock of
// about a second meant purges and fresh page faults in every pass of the
// node benchmark over its corpus, the more so when the host pauses between
// passes as the benchmark's processes do. Medians of four alternating runs
// of 12 passes, each after a pause of 0.7 s, given back on the clock against
// kept: one call at a time, 90 against 79 ms the best pass, 367 against 122
// page faults and 23 against 12 ms of system time a pass; four calls in
// flight, 105 against 84 ms, 569 against 120 faults. The price is the peak
// of a single large request, whose freed pages are not given back while it
// runs (one parse of a 6.5 MB file: about 210 MB against 195).
#pragma once

#include <sys/types.h>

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
// environment). The same holds for the main arenas, the add-on's other
// memory (sources, trees, a request's working memory), without the cap:
// they keep what the host's requests needed at their peak; and the node
// regions keep more of their emptied chunks (kuv_ast/region_chunks.hpp).
// A watcher calls purge_idle() once the host has made no request for
// kIdlePurgeMs, and is removed when it can no longer watch.
void add_idle_watcher() noexcept;
void remove_idle_watcher() noexcept;
// Releases the interned names that no running request holds, then gives
// back everything the result arena and the main arenas hold free, and the
// node regions' empty chunks.
void purge_idle() noexcept;

struct Stats {
  size_t held = 0;           // bytes freed and not yet taken again, by the count kept here
  uint64_t purges = 0;       // times the cap was reached
  uint64_t idle_purges = 0;  // times purge_idle() gave memory back
  size_t mapped = 0;         // the bytes the arena has mapped, by the allocator's count
  // The main arenas: the bytes of freed pages they keep mapped and of all
  // they have mapped, by the allocator's count, and how long they now keep
  // freed pages (-1: until purge_idle()).
  size_t main_held = 0;
  size_t main_mapped = 0;
  ssize_t main_decay_ms = 0;
};
Stats stats() noexcept;

}  // namespace kuv_binding_node::result_memory
