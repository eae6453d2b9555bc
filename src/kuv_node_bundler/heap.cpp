/*
 * Holds one process-wide atomic hook and asks it for each heap reading.
 */
#include "kuv_node_bundler/heap.hpp"

#include <atomic>

namespace kuv_node_bundler::heap {
namespace {

std::atomic<FiguresHook> g_figures{nullptr};

}  // namespace

void set_figures_hook(FiguresHook hook) { g_figures.store(hook); }

Figures figures() {
  // Loaded once, so the pointer tested is the one called.
  const FiguresHook read = g_figures.load();
  return read != nullptr ? read() : Figures{};
}

}  // namespace kuv_node_bundler::heap
