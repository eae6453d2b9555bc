// How many emptied chunks of node regions (node_region.cpp) the process keeps
// mapped for the next trees, and giving them back. A chunk that empties is
// kept, up to a cap, instead of going back to the system: the next trees
// built take it without a mapping call and without the kernel clearing its
// pages again, which is what a fresh chunk costs (its one large page is
// cleared on the first touch, a tenth of a whole-program load's time on one
// thread, and more with several threads clearing at once).
//
// By default few chunks are kept: a process that builds trees now and then
// should not hold much. A host that makes requests one after another, and
// watches for idle spells to give memory back (the add-on's event loop
// does), raises the cap while it watches, so that every request reuses what
// the one before it released, and releases the kept chunks when it goes idle.
#pragma once

#include <cstddef>

namespace kuv_ast::region_chunks {

// The chunks' size, a multiple of the regions' (node_region.hpp).
inline constexpr size_t kChunkBytes = size_t{2} << 20;

// Empty chunks kept when nothing asks for more: sixteen MiB.
inline constexpr size_t kKeptByDefault = 8;
// Empty chunks kept while a host watches for idle spells: the trees of a
// request over a few megabytes of source, 96 MiB.
inline constexpr size_t kKeptWhileWatched = 48;

// Sets how many empty chunks are kept from now on; those kept beyond the new
// count go back to the system at once. Where the room to record them cannot
// be had, the count stays as it was.
void set_kept(size_t chunks) noexcept;
size_t kept_cap() noexcept;

// Empty chunks kept now.
size_t kept_now() noexcept;

// Gives every kept empty chunk back to the system; chunks with regions in
// use stay.
void release_kept() noexcept;

// Sets the calling thread's partly filled region aside for any thread's
// next region to continue, for a thread of the parallel pool that has run
// out of work: the request's remaining work runs on another thread, which
// then fills the room left instead of taking fresh regions (node_region.cpp).
void park_thread_region() noexcept;

}  // namespace kuv_ast::region_chunks
