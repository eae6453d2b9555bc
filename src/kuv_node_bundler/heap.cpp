#include "kuv_node_bundler/heap.hpp"

#include <atomic>

namespace kuv_node_bundler::heap {
namespace {

std::atomic<FiguresHook> g_figures{nullptr};
std::atomic<ReleaseHook> g_release{nullptr};

}  // namespace

void set_figures_hook(FiguresHook hook) { g_figures.store(hook); }

Figures figures() {
  const FiguresHook read = g_figures.load();
  return read != nullptr ? read() : Figures{};
}

void set_release_hook(ReleaseHook hook) { g_release.store(hook); }

void release_free_pages() {
  if (const ReleaseHook release = g_release.load()) release();
}

}  // namespace kuv_node_bundler::heap
