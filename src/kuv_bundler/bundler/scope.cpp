/*
 * Finds import sources by their written text and keeps the store of loaded modules that pool
 * threads share. A load is bracketed by begin_load and end_load, with store_module between them
 * when it succeeds. Lookups hand out copies of the record, so a caller's copy stays usable after
 * another thread replaces the entry.
 */
#include "kuv_bundler/bundler/scope.hpp"

#include "kuv_common/interned_str.hpp"

namespace kuv_bundler {

namespace {

// Lists up to this long are searched: most modules import a few sources.
constexpr size_t kSearchedSources = 16;

}  // namespace

SourceIndex::SourceIndex(const SourceList& sources) : sources_(sources) {
  if (sources.size() <= kSearchedSources) return;
  by_text_.reserve(sources.size());
  // try_emplace keeps the first entry for a repeated text, which is what the front-to-back search
  // in find returns too. The pointers lead into the caller's list.
  for (const auto& [source, specifiers] : sources) by_text_.try_emplace(source.src.value, &source);
}

const Source* SourceIndex::find(kuv_common::InternedStr src) const {
  // Must be the same test as in the constructor: at 16 sources the map was left empty, at 17 it
  // was filled.
  if (sources_.size() > kSearchedSources) {
    const auto found = by_text_.find(src);
    return found != by_text_.end() ? found->second : nullptr;
  }
  for (const auto& [source, specifiers] : sources_) {
    if (source.src.value == src) return &source;
  }
  return nullptr;
}

std::vector<ModuleId> TransformedModule::dependencies() const {
  std::vector<ModuleId> deps;
  deps.reserve(imports->specifiers.size() + exports->reexports.size());
  for (const auto& [source, specifiers] : imports->specifiers) deps.push_back(source.module_id);
  for (const auto& [source, specifiers] : exports->reexports) deps.push_back(source.module_id);
  return deps;
}

std::optional<TransformedModule> Scope::get_module_by_path(const kuv_common::FileName& name) {
  return get_module(id_generator_.gen(name).id);
}

std::optional<TransformedModule> Scope::get_module(ModuleId id) const {
  return modules_by_id_.get(id);
}

bool Scope::begin_load(ModuleId id) {
  std::lock_guard lock(loading_mutex_);
  // Test and mark are one step under the lock, so of two threads asking for one id only one gets
  // true.
  return loading_.insert(id).second;
}

void Scope::end_load(ModuleId id) {
  std::lock_guard lock(loading_mutex_);
  loading_.erase(id);
}

void Scope::store_module(TransformedModule module) {
  // Read before the call below, whose arguments may be evaluated in any order, one of them moving
  // the module away.
  const ModuleId id = module.id;
  // The module replaced, if any, is released here, outside the shard's lock.
  std::optional<TransformedModule> replaced = modules_by_id_.insert(id, std::move(module));
}

std::optional<Id> Scope::wrapped_esm_id(ModuleId id) const {
  if (!should_be_wrapped_with_a_fn(id)) return std::nullopt;
  std::optional<TransformedModule> module = get_module(id);
  if (!module) return std::nullopt;
  return Id(kuv_common::InternedStr("mod"), module->export_ctxt());
}

}  // namespace kuv_bundler
