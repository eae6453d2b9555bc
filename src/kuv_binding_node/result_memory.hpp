// Where parse results are written: an allocator arena of their own that
// keeps freed pages mapped for longer than the rest of the add-on's memory.
//
// A result handed to JavaScript as an external string is freed only when the
// host's collector finds the string dead, often a whole collection cycle
// after JavaScript dropped it. With the add-on's usual decay, the allocator
// had given much of what one cycle freed back to the system before the next
// cycle's results were written, so those went into fresh pages, each faulted
// in and cleared by the kernel: with results ten to twenty times their
// source, that was a large share of a request's time. Here freed result
// pages wait long enough to be written again, up to a cap on what is held:
// past it, everything the arena holds free is given back at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kuv_binding_node::result_memory {

// How long freed result pages stay mapped when nothing else gives them back
// (unless the allocator's settings are given in the environment, which then
// hold for this arena too).
inline constexpr int64_t kDecayMs = 10000;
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

struct Stats {
  size_t held = 0;      // bytes freed and not yet taken again, by the count kept here
  uint64_t purges = 0;  // times the cap was reached
};
Stats stats() noexcept;

}  // namespace kuv_binding_node::result_memory
