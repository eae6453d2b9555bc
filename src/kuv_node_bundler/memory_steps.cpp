/*
 * Samples the process's memory at named moments and renders the samples as one line of JSON. A
 * recorder exists only if from_env() finds the variable set; each end() then appends one mark, and
 * report() prints what line() builds from the marks in the order they were added.
 */
#include "kuv_node_bundler/memory_steps.hpp"

#include <cstdio>
#include <fstream>

#include "kuv_ast/node_region.hpp"
#include "kuv_ast/node_region_stats.hpp"
#include "kuv_common/env.hpp"

namespace kuv_node_bundler {
namespace {

// The figure of `field` (in kB) in /proc/self/status, in bytes; -1 where
// the system has no such file.
struct Status {
  int64_t rss = -1;
  int64_t peak = -1;
};

Status read_status() {
  Status status;
  std::ifstream in("/proc/self/status");
  std::string key;
  // Each round reads a line's first word as the key and drops the rest up to the newline, so the
  // next read lands on the next key. If the file cannot be opened the loop never runs and both
  // figures stay -1.
  while (in >> key) {
    if (key == "VmHWM:" || key == "VmRSS:") {
      // The file counts in kB: a reading of 2048 is stored as 2097152 bytes.
      int64_t kb = 0;
      in >> kb;
      (key == "VmHWM:" ? status.peak : status.rss) = kb * 1024;
    }
    in.ignore(1 << 16, '\n');
  }
  return status;
}

}  // namespace

std::optional<MemorySteps> MemorySteps::from_env() {
  const auto value = kuv_common::env::get("KUV_BUNDLE_MEMORY");
  if (!value || value->empty()) return std::nullopt;
  MemorySteps steps;
  // This first mark is the baseline that later steps are compared with.
  steps.end("start");
  return steps;
}

void MemorySteps::end(std::string_view step) {
  const Status status = read_status();
  const kuv_ast::detail::RegionsPeak peak = kuv_ast::detail::take_regions_peak();
  marks_.push_back(Mark{
      std::string(step), status.rss, status.peak, kuv_ast::detail::regions_in_use(), peak.regions,
      peak.own, static_cast<int64_t>(kuv_ast::detail::region_bytes_mapped()), heap::figures()});
}

std::string MemorySteps::line() const {
  std::string out = "kuv-bundle-memory {\"steps\":[";
  for (size_t i = 0; i < marks_.size(); ++i) {
    const Mark& m = marks_[i];
    if (i != 0) out += ',';
    out += "{\"step\":\"" + m.step + "\",\"rss\":" + std::to_string(m.rss) +
           ",\"peak\":" + std::to_string(m.peak) + ",\"regions\":" + std::to_string(m.regions) +
           ",\"regionBytes\":" +
           std::to_string(m.regions * static_cast<int64_t>(kuv_ast::detail::kRegionSize)) +
           ",\"regionsPeak\":" + std::to_string(m.regions_peak) +
           ",\"ownAtPeak\":" + std::to_string(m.own_at_peak) +
           ",\"chunks\":" + std::to_string(m.chunks) +
           ",\"heap\":" + std::to_string(m.heap.allocated) +
           ",\"heapResident\":" + std::to_string(m.heap.resident) + "}";
  }
  out += "]}";
  return out;
}

void MemorySteps::report() const {
  // The newline is joined on first so that one fwrite carries the whole line.
  const std::string text = line() + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace kuv_node_bundler
