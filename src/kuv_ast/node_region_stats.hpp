// Figures about the node regions (node_region.hpp) for tests and
// measurements; nothing in the tree's operation depends on them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kuv_ast::detail {

// Regions handed out and not yet given back: those being filled and those
// still holding a node. Free regions of the chunks are not counted.
int64_t regions_in_use() noexcept;

// Memory the regions hold from the system now: the chunks their regions are
// handed out from, with regions in use, free, or kept empty for reuse.
size_t region_bytes_mapped() noexcept;

// The most regions in use at once since the last call (or since the process
// began), and how many of them belonged to parses' own regions (TreeRegions)
// at that moment; the count starts again from the regions in use now.
struct RegionsPeak {
  int64_t regions;
  int64_t own;
};
RegionsPeak take_regions_peak() noexcept;

// Nodes and list arrays the calling thread has taken from the regions so far.
uint64_t region_allocations_on_thread() noexcept;

// The tree's heap blocks (nodes, list arrays and texts too large for a region
// slot) taken and not yet given back, on all threads.
int64_t large_blocks_in_use() noexcept;

}  // namespace kuv_ast::detail
