// What a bundle request's memory did, step by step, for the node benchmark:
// with KUV_BUNDLE_MEMORY set, the request writes one line to standard error
// when it ends,
//
//   kuv-bundle-memory {"steps":[{"step":"start","rss":..,"peak":..,"regions":..,
//                                "regionBytes":..,"regionsPeak":..,"ownAtPeak":..,
//                                "chunks":..,"heap":..,"heapResident":..},..]}
//
// with the process's resident bytes and its peak so far (VmRSS, VmHWM), the
// node regions in use (a count and their bytes), the most in use at once
// during the step and how many of those were parses' own then
// (TreeRegions), the bytes of the chunks they come from, and the heap's
// bytes in use and resident, as each step ended (heap.hpp: -1 where the
// host's allocator gives none). Unset, nothing is read and nothing
// written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_node_bundler/heap.hpp"

namespace kuv_node_bundler {

class MemorySteps {
 public:

  // A recorder when KUV_BUNDLE_MEMORY is set, else none.
  static std::optional<MemorySteps> from_env();

  void end(std::string_view step);
  // The line above, without its newline.
  std::string line() const;
  void report() const;

 private:
  struct Mark {
    std::string step;
    int64_t rss;
    int64_t peak;
    int64_t regions;
    int64_t regions_peak;
    int64_t own_at_peak;
    int64_t chunks;
    heap::Figures heap;
  };
  std::vector<Mark> marks_;
};

}  // namespace kuv_node_bundler
