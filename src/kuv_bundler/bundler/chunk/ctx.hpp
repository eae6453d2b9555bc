// What every step of linking one bundle operation shares: the module graph
// and its cycles, which `export *` passes whose names on to whom, and the
// star re-exports of modules wrapped in a function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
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

// For a context, the contexts whose names it passes on.
using ContextSources = std::unordered_map<kuv_common::HygieneContext,
                                          std::vector<kuv_common::HygieneContext>, ContextHash>;

// Adds `ctxt` to `into` with every context whose names reach it along
// `sources`. Each context is looked at once, so a loop of modules
// re-exporting each other ends, and what `into` holds already, with what
// reaches it, is not looked at again.
void add_contexts_reaching(const ContextSources& sources, kuv_common::HygieneContext ctxt,
                           ContextSet& into);

struct Ctx {
  ModuleGraph graph;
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

  // For every re-exporter's export context, the contexts it passes on with
  // `export *`: the remap read backwards.
  ContextSources reexported_by() const;

  // The contexts whose names are exported in context `ctxt`: its own, and
  // every one from which some chain of re-exporters leads to it.
  ContextSet contexts_reaching(kuv_common::HygieneContext ctxt) const;
};

}  // namespace kuv_bundler
