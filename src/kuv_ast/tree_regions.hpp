// TreeRegions: node regions of a parse's own, released whole.
//
// A tree that is built, read once and dropped (a parse whose result is its
// JSON text) spends a tenth of its time being released node by node: every
// node, list array and text is visited, destroyed and counted off its region.
// While a TreeRegions is open on a thread, everything the thread makes for
// trees comes from regions (and, for blocks too large for a slot, heap
// blocks) that belong to it alone, and what was made before is set aside
// untouched. `abandon` then ends a tree's life without visiting it, and
// closing the TreeRegions gives back all of its regions and blocks at once
// and resumes the thread's own region where it stood.
//
// The contract is the caller's: nothing made while it is open may be used
// after it closes, and it stays on its thread. A tree abandoned must have been
// made while it was open; a tree made then that is not abandoned must be
// destroyed before it closes, as any leftover temporaries are. Big-integer
// values keep their digits in heap blocks of their own: a TreeRegions that
// saw one made releases an abandoned tree node by node instead, so nothing
// leaks. A TreeRegions opened while another is open on the thread does
// nothing of its own: the outer one holds everything.
//
// What a request makes for the rest of the process (a cache filled on first
// use) must not land in its regions: it is made while an
// OutsideTreeRegions is alive, which steps out of them for its lifetime.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "kuv_ast/node_region.hpp"

namespace kuv_ast {

namespace detail {

struct TreeRegionsState {
  // The regions filled before the one being filled, newest first.
  RegionHeader* filled = nullptr;
  // Sentinel of the circular list of heap blocks taken while open.
  LargeHeader large{&large, &large};
  // The thread's own cursor, set aside while this is open.
  RegionCursor saved{};
  uint64_t big_ints_at_open = 0;
};

}  // namespace detail

class TreeRegions {
 public:
  TreeRegions();
  ~TreeRegions();
  TreeRegions(const TreeRegions&) = delete;
  TreeRegions& operator=(const TreeRegions&) = delete;

  // Ends the life of `tree`, made while this was open, without releasing it
  // node by node: its memory goes back when this closes.
  template <class T>
  void abandon(T&& tree) {
    using V = std::remove_cvref_t<T>;
    if (!releases_whole()) {
      V dropped(std::forward<T>(tree));
      return;
    }
    // Moved into a slot of these regions and never destroyed: what it holds
    // is theirs.
    void* slot = detail::kInRegion<V> ? detail::region_allocate(sizeof(V))
                                      : detail::large_allocate(sizeof(V));
    ::new (slot) V(std::forward<T>(tree));
  }

  // Whether this holds regions of its own (it is not nested in another).
  bool owns() const { return state_ != nullptr; }
  // Whether `abandon` gives a tree back whole: it holds regions of its own
  // and no big-integer value was made on the thread since it opened.
  bool releases_whole() const;

 private:
  detail::TreeRegionsState* state_ = nullptr;
  detail::TreeRegionsState storage_;
};

// While one is alive, what the thread makes for trees comes from the
// thread's own region again, as if no TreeRegions were open, so it may
// outlive the TreeRegions that is open; when it ends, the thread goes on
// filling that TreeRegions where it stood. Nodes made inside must be
// released inside or kept past the request, never abandoned with its tree.
// Without an open TreeRegions it does nothing.
class OutsideTreeRegions {
 public:
  OutsideTreeRegions();
  ~OutsideTreeRegions();
  OutsideTreeRegions(const OutsideTreeRegions&) = delete;
  OutsideTreeRegions& operator=(const OutsideTreeRegions&) = delete;

 private:
  detail::TreeRegionsState* own_ = nullptr;
  // The open TreeRegions' cursor, set aside while this is alive.
  detail::RegionCursor inside_{};
};

}  // namespace kuv_ast
