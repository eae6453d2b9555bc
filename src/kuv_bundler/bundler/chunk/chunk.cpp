// Linking the planned modules: every reached module prepared for merging on
// the pool, then each entry's dependencies merged into it.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/asked_names.hpp"
#include "kuv_bundler/bundler/chunk/ctx.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"
#include "kuv_bundler/bundler/chunk/plan.hpp"
#include "kuv_bundler/job_state.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/parallel.hpp"

namespace kuv_bundler {

// Made before any module is prepared, so the lists never depend on which
// job ran first.
void record_star_reexports(const Scope& scope, const std::vector<ModuleId>& reached_modules,
                           Ctx& ctx) {
  for (ModuleId id : reached_modules) {
    std::optional<TransformedModule> module = scope.get_module(id);
    if (!module) kuv_common::internal_failure("failed to get module");
    if (!module->is_es6) continue;
    for (const kuv_ast::ModuleItem& item : module->module->body) {
      const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
      const auto* all = decl ? kuv_ast::get_node_if<kuv_ast::ExportAll>(&decl->base()) : nullptr;
      if (all == nullptr || Bundler::is_external(all->src->value.view())) continue;
      auto& reexporters = ctx.context_remap.get_or_insert_with(
          all->span.ctxt, [] { return std::vector<kuv_common::HygieneContext>{}; });
      // Each module is met once and its export context is its own: the
      // list holds it already only when an earlier declaration of this
      // module put it there, last. A search of the whole list cost the
      // square of the modules that pass on one module's names.
      if (reexporters.empty() || reexporters.back() != module->export_ctxt()) {
        reexporters.push_back(module->export_ctxt());
      }
    }
  }
}

kuv_common::Result<std::vector<Bundle>> Bundler::chunk(const LoadedEntries& entries) {
  auto planned = plan(*scope_, entries);
  if (!planned) return kuv_common::fail(std::move(planned).error());
  Plan& plan = *planned;
  if (auto asked = refuse_missing_exports(*this, plan.reached_modules); !asked) {
    return kuv_common::fail(std::move(asked).error());
  }

  Ctx ctx;
  ctx.graph = std::move(plan.graph);
  ctx.run_order = std::move(plan.run);
  record_star_reexports(*scope_, plan.reached_modules, ctx);

  // Each job puts its module's containers straight into the module's place
  // in the map, made beforehand with nothing in any of them. Returned from
  // the jobs, the containers were held twice as the prepared list was made:
  // in the list of every job's outcome and in the list made from it.
  // The error reported is the first in the order the modules were reached,
  // whichever job failed first. A bundle of one module prepares it on the
  // request's thread: the trip to the pool and back cost more than the
  // preparation of a small module.
  std::vector<Modules> places;
  places.reserve(plan.reached_modules.size());
  for (size_t i = 0; i < plan.reached_modules.size(); ++i) {
    places.push_back(Modules::empty(link_ctxt_));
  }
  PreparedModules all = PreparedModules::zip(plan.reached_modules, std::move(places));
  auto prepared = kuv_common::parallel::parallel_map<JobState>(
      plan.reached_modules,
      [&](ModuleId id) -> kuv_common::Result<bool> {
        auto modules = get_for_merging(ctx, id, plan.entry_kinds.contains(id));
        if (!modules) return kuv_common::fail(std::move(modules).error());
        // Every job writes its own module's place alone.
        *all.find(id) = std::move(*modules);
        return true;
      },
      kuv_common::parallel::MapOptions{.skip_after_failure = true, .lone_item_here = true});
  if (!prepared) return kuv_common::fail(std::move(prepared).error());

  std::vector<ModuleId> entry_ids;
  for (ModuleId id : plan.reached_modules) {
    if (plan.entry_kinds.contains(id)) entry_ids.push_back(id);
  }
  step_ended("prepare");

  std::vector<Bundle> bundles;
  bundles.reserve(entry_ids.size());
  for (ModuleId id : entry_ids) {
    std::optional<Modules> entry;
    if (entry_ids.size() == 1) {
      // One entry merges against the prepared modules themselves.
      entry = all.erase(id);
      if (auto merged = merge_into_entry(ctx, id, *entry, all); !merged) {
        return kuv_common::fail(std::move(merged).error());
      }
    } else {
      // Each entry gets its own copy of every module it reaches.
      PreparedModules copy = all;
      entry = copy.erase(id);
      if (auto merged = merge_into_entry(ctx, id, *entry, copy); !merged) {
        return kuv_common::fail(std::move(merged).error());
      }
    }
    const BundleKind* kind = plan.entry_kinds.find(id);
    if (kind == nullptr) {
      kuv_common::internal_failure("Plan does not contain bundle kind for " + id.debug());
    }
    const std::vector<std::string>* deps = entry->dep_names().find(id);
    if (deps == nullptr) kuv_common::internal_failure("merging recorded no dependencies of " + id.debug());
    std::vector<std::string> dep_names = *deps;
    bundles.push_back(Bundle{
        .kind = *kind, .id = id, .module = std::move(*entry).into_module(), .deps = std::move(dep_names),
        .added_code = {}});
  }
  step_ended("merge");
  return bundles;
}

}  // namespace kuv_bundler
