// What every step of linking one bundle operation shares: the module graph
// and its cycles, which `export *` passes whose names on to whom, and the
// star re-exports of modules wrapped in a function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/id.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_common/span.hpp"

namespace kuv_bundler {

struct ContextHash {
  size_t operator()(kuv_common::HygieneContext ctxt) const noexcept {
    return std::hash<uint32_t>{}(ctxt.value);
  }
};

// Contexts in the order they were first met.
using ContextSet = kuv_common::OrderedSet<kuv_common::HygieneContext, ContextHash>;

struct Ctx {
  ModuleGraph graph;
  std::vector<std::vector<ModuleId>> cycles;
  RunOrder run_order;
  // For the export context of every module that some module re-exports with
  // `export * from`, the export contexts of its re-exporters, in the order
  // planning met them. Filled on the planning thread before any module is
  // prepared and read-only afterwards, so every re-exporter is kept and no
  // order depends on which preparation ran first.
  kuv_common::OrderedMap<kuv_common::HygieneContext, std::vector<kuv_common::HygieneContext>,
                         ContextHash>
      context_remap;
  // For a module wrapped in a function: the contexts of its `export *`
  // declarations.
  std::mutex wrapped_star_exports_mutex;
  kuv_common::OrderedMap<ModuleId, std::vector<kuv_common::HygieneContext>> wrapped_star_exports;

  // Whether a name exported in context `ctxt` is exported by the entry whose
  // export context is `entry_export`: it is the entry's own, or some chain
  // of re-exporters leads from it to the entry. Each context is looked at
  // once, so a loop of modules re-exporting each other ends.
  bool is_exported_ctxt(kuv_common::HygieneContext ctxt,
                        kuv_common::HygieneContext entry_export) const;
};

}  // namespace kuv_bundler
