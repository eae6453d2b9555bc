#include "kuv_bundler/bundler/finalize.hpp"

#include <string>
#include <utility>

#include "kuv_common/hygiene.hpp"
#include "kuv_transforms_base/fixer.hpp"
#include "kuv_transforms_base/helpers/inject.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_transforms_base/hygiene.hpp"

namespace kuv_bundler {

namespace {

kuv::Result<TransformedModule> entry_record(const Bundler& bundler, const Bundle& bundle) {
  auto record = bundler.scope().get_module(bundle.id);
  if (!record) return kuv::fail("module should exist at this point");
  return std::move(*record);
}

}  // namespace

Finalizer::Finalizer(Bundler& bundler) : bundler_(bundler) {
  const Config& config = bundler.config();
  if (!config.skip_const_propagation) {
    // Reads of constants replaced by their values: the optimizer's.
    steps_.push_back({"constant propagation", [](Bundle&) -> kuv::Result<void> { return {}; }});
  }
  if (!config.skip_dce) {
    // Code nothing reaches, removed until a run removes nothing: the
    // optimizer's.
    steps_.push_back({"dead-code elimination", [](Bundle&) -> kuv::Result<void> { return {}; }});
  }
  if (!config.skip_hygiene) {
    steps_.push_back({"hygiene", [](Bundle& bundle) -> kuv::Result<void> {
                        kuv_transforms_base::hygiene::hygiene().visit_mut_module(bundle.module);
                        return {};
                      }});
  }
  if (config.module_type == ModuleType::Iife) {
    steps_.push_back({"iife", [](Bundle&) -> kuv::Result<void> {
                        return kuv::fail("not implemented: bundles wrapped in a function");
                      }});
  }
  if (!config.skip_fixer) {
    steps_.push_back({"fixer", [](Bundle& bundle) -> kuv::Result<void> {
                        kuv_transforms_base::fixer::fixer(nullptr).visit_mut_module(bundle.module);
                        return {};
                      }});
  }
  steps_.push_back({"runtime helpers", [this](Bundle& bundle) -> kuv::Result<void> {
                      auto record = entry_record(bundler_, bundle);
                      if (!record) return kuv::fail(std::move(record).error());
                      // What every merged module asked for, merged into the
                      // entry's record.
                      kuv_transforms_base::helpers::HelpersScope helpers(*record->runtime_helpers);
                      kuv_transforms_base::helpers::inject_helpers(bundler_.unresolved_mark())
                          .visit_mut_module(bundle.module);
                      return {};
                    }});
  steps_.push_back({"bundle kind", [this](Bundle& bundle) -> kuv::Result<void> {
                      if (std::holds_alternative<BundleNamed>(bundle.kind)) {
                        auto record = entry_record(bundler_, bundle);
                        if (!record) return kuv::fail(std::move(record).error());
                        return record->helpers->add_to(bundle.module.body);
                      }
                      if (std::holds_alternative<BundleLib>(bundle.kind)) {
                        return kuv::fail("not implemented: library bundles");
                      }
                      return {};
                    }});
}

kuv::Result<std::vector<Bundle>> Finalizer::run(std::vector<Bundle> bundles) {
  std::vector<Bundle> finished;
  finished.reserve(bundles.size());
  for (Bundle& bundle : bundles) {
    kuv_common::HygieneScope installed(bundler_.globals());
    for (const Step& step : steps_) {
      if (auto done = step.run(bundle); !done) return kuv::fail(std::move(done).error());
    }
    finished.push_back(std::move(bundle));
  }
  // Several bundles would import each other by their new names; no plan
  // makes more than one bundle yet, and no bundle is renamed.
  return finished;
}

kuv::Result<std::vector<Bundle>> Bundler::finalize(std::vector<Bundle> bundles) {
  return Finalizer(*this).run(std::move(bundles));
}

}  // namespace kuv_bundler
