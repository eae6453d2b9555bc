#include "kuv_bundler/bundler/bundler.hpp"

#include "kuv_bundler/util.hpp"

#include <algorithm>

#include "kuv_common/debug_text.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_common/hygiene.hpp"

namespace kuv_bundler {

std::string debug(const BundleKind& kind) {
  struct Text {
    std::string operator()(const BundleNamed& named) const {
      return "Named { name: " + quoted(named.name) + " }";
    }
    std::string operator()(const BundleDynamic&) const { return "Dynamic"; }
    std::string operator()(const BundleLib& lib) const {
      return "Lib { name: " + quoted(lib.name) + " }";
    }
    static std::string quoted(const std::string& text) { return kuv_common::debug_string(text); }
  };
  return std::visit(Text{}, kind);
}

Bundler::Bundler(kuv_common::HygieneGlobals& globals,
                 std::shared_ptr<kuv_common::SourceRegistry> registry,
                 std::unique_ptr<Load> loader, std::unique_ptr<kuv_loader::Resolve> resolver,
                 Config config, std::unique_ptr<Hook> hook)
    : config_(std::move(config)),
      globals_(globals),
      registry_(std::move(registry)),
      loader_(std::move(loader)),
      resolver_(std::move(resolver)),
      scope_(std::make_unique<Scope>()),
      hook_(std::move(hook)) {
  kuv_common::HygieneScope installed(globals_);
  esm_wrap_ctxt_ = fresh_context();
  link_ctxt_ = fresh_context();
  unresolved_mark_ = kuv_common::HygieneMark::fresh();
}

Bundler::~Bundler() = default;

bool Bundler::is_external(std::string_view specifier) {
  return kuv_loader::is_bare_name(specifier);
}

kuv_common::Result<kuv_common::FileName> Bundler::resolve(const kuv_common::FileName& base,
                                                          std::string_view specifier) const {
  kuv_common::HygieneScope installed(globals_);
  auto resolved = resolver_->resolve(base, specifier);
  if (!resolved) {
    return kuv_common::fail(std::move(resolved).error().context(
        "failed to resolve " + std::string(specifier) + " from " + base.text()));
  }
  return resolved;
}

namespace {

void keep_only_entries(std::unique_ptr<Scope>& scope, const std::vector<Bundle>& bundles) {
  // Merging has taken every module's tree; what the records of the other
  // modules still hold (their import and export records, helper records and
  // emptied trees) only merging read. Finalizing reads the entries' records
  // alone, so the rest goes before it starts and its memory serves the
  // finalizing passes and the output instead. Released on the pool, off
  // the request's path, like the whole scope at the end. A scope that holds
  // the entries alone has nothing to release.
  if (scope->module_count() == bundles.size()) return;
  auto kept = std::make_unique<Scope>();
  for (const Bundle& bundle : bundles) {
    if (auto record = scope->get_module(bundle.id)) kept->store_module(std::move(*record));
  }
  kuv_common::parallel::release_later(std::exchange(scope, std::move(kept)));
}

}  // namespace

kuv_common::Result<std::vector<Bundle>> Bundler::bundle(const std::vector<Entry>& entries) {
  // Every entry is loaded before any result is looked at.
  std::vector<kuv_common::Result<std::optional<TransformedModule>>> loads;
  loads.reserve(entries.size());
  for (const Entry& entry : entries) loads.push_back(load_transformed(entry.file, true));

  LoadedEntries loaded;
  for (size_t index = 0; index < entries.size(); ++index) {
    auto& load = loads[index];
    if (!load) return kuv_common::fail(std::move(load).error().context("load_transformed failed"));
    KUV_ASSERT(load->has_value());
    const std::string& name = entries[index].name;
    auto same = std::ranges::find(loaded, name, &LoadedEntries::value_type::first);
    if (same != loaded.end()) {
      same->second = std::move(**load);
    } else {
      loaded.emplace_back(name, std::move(**load));
    }
  }
  loads.clear();
  scope_->id_generator().forget_names();
  step_ended("load");

  auto bundles = chunk(loaded);
  loaded.clear();
  if (!bundles) return kuv_common::fail(std::move(bundles).error());
  keep_only_entries(scope_, *bundles);

  std::optional<kuv_common::Result<std::vector<Bundle>>> finalized;
  {
    kuv_common::HygieneScope installed(globals_);
    finalized = finalize(std::move(*bundles));
  }
  if (!*finalized) return kuv_common::fail(std::move(*finalized).error());
  step_ended("finalize");

  // Every module of the operation goes with the old scope; releasing them
  // all takes a while, so the pool does it off the request's path.
  kuv_common::parallel::release_later(std::exchange(scope_, std::make_unique<Scope>()));
  return std::move(**finalized);
}

std::string said_at(const Bundler& bundler, std::string text, kuv_common::BytePosition at) {
  return kuv_common::said_at(*bundler.registry(), std::move(text), at);
}

}  // namespace kuv_bundler
