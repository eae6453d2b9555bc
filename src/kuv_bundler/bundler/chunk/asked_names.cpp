#include "kuv_bundler/bundler/chunk/asked_names.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kuv_bundler/bundler/load.hpp"
#include "kuv_bundler/hash.hpp"
#include "kuv_common/interned_str.hpp"

namespace kuv_bundler {

namespace {

using Names = std::unordered_set<kuv_common::InternedStr>;

// What one module exports by itself, and the bundled modules whose names
// its `export *` declarations pass on.
struct OwnTable {
  // Declared, exported by a list, or passed on by name.
  Names names;
  std::vector<ModuleId> stars;
  // Whether `names` and `stars` are all it exports: false for a CommonJS
  // module, for one assigned with `export =`, and for one passing on a
  // package's names with `export *`.
  bool complete = true;
  // Its file name, for the refusal.
  std::string file;
  // The names it passes on by name: the module asked and the name asked
  // of it, by the name this module exports.
  std::unordered_map<kuv_common::InternedStr, std::pair<ModuleId, kuv_common::InternedStr>>
      passed_on;
};

// A name of a module.
struct ModuleName {
  ModuleId module;
  kuv_common::InternedStr name;
  bool operator==(const ModuleName&) const = default;
};

struct ModuleNameHash {
  size_t operator()(const ModuleName& key) const {
    return std::hash<ModuleId>()(key.module) * 31 + std::hash<kuv_common::InternedStr>()(key.name);
  }
};

// The names an `export { … } from` a package passes on: the records keep
// none of them, linking imports them from the package.
void add_names_from_package(Names& names, const kuv_ast::NamedExport& named) {
  for (const kuv_ast::ExportSpecifier& specifier : named.specifiers) {
    const kuv_ast::ModuleExportName* exported = nullptr;
    if (const auto* one = std::get_if<kuv_ast::ExportNamedSpecifier>(&specifier.base())) {
      exported = one->exported ? &*one->exported : &one->orig;
    } else if (const auto* def = std::get_if<kuv_ast::ExportDefaultSpecifier>(&specifier.base())) {
      names.insert(def->exported.sym);
    } else {
      exported = &std::get<kuv_ast::ExportNamespaceSpecifier>(specifier.base()).name;
    }
    const auto* name = exported != nullptr ? std::get_if<kuv_ast::Ident>(&exported->base()) : nullptr;
    if (name != nullptr) names.insert(name->sym);
  }
}

void add_names(Names& names, const std::vector<Specifier>& specifiers) {
  for (const Specifier& specifier : specifiers) {
    if (const auto* single = std::get_if<SingleSpecifier>(&specifier)) {
      names.insert(single->local.sym());
    } else {
      names.insert(std::get<NamespaceSpecifier>(specifier).local.sym());
    }
  }
}

// Whether a module exports by its declarations alone, not through
// `module.exports`: an import or export declaration settles it without a
// walk of the whole module, which only a module without one needs.
bool exports_by_declarations(const kuv_ast::Module& module) {
  Es6ModuleDetector detector;
  for (const kuv_ast::ModuleItem& item : module.body) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) continue;
    detector.visit_module_decl(*decl);
    if (detector.forced_es6) return true;
  }
  return is_es6_module(module, true);
}

class ExportTables {
 public:
  explicit ExportTables(const Bundler& bundler) : bundler_(bundler) {}

  // Whether `module` exports `name`; absent when that is not known.
  std::optional<bool> exports(ModuleId module, kuv_common::InternedStr name) {
    const OwnTable& own = own_table(module);
    if (own.names.contains(name)) return true;
    if (!own.complete) return std::nullopt;
    if (own.stars.empty()) return false;
    // `export *` never passes on a default export.
    if (name.view() == "default") return false;
    const std::optional<Names>& starred = star_names(module);
    if (!starred) return std::nullopt;
    return starred->contains(name);
  }

  const std::string& file_of(ModuleId module) { return own_table(module).file; }

  // Whether `name`, followed through the modules that pass it on by name,
  // comes back to a module and name it went through: no module declares
  // it. Each module's name is followed once, whatever asks for it.
  bool circular(ModuleId module, kuv_common::InternedStr name) {
    std::vector<ModuleName> path;
    ModuleName at{module, name};
    bool found = false;
    for (;;) {
      if (auto known = followed_.find(at); known != followed_.end()) {
        found = known->second != Followed::Clear;
        break;
      }
      const OwnTable& own = own_table(at.module);
      const auto passed = own.passed_on.find(at.name);
      if (passed == own.passed_on.end()) break;
      followed_.emplace(at, Followed::Visiting);
      path.push_back(at);
      at = ModuleName{passed->second.first, passed->second.second};
    }
    for (const ModuleName& step : path) followed_[step] = found ? Followed::Circular : Followed::Clear;
    return found;
  }

 private:
  const OwnTable& own_table(ModuleId module) {
    auto [at, added] = own_.try_emplace(module);
    if (!added) return at->second;
    OwnTable& own = at->second;
    const std::optional<TransformedModule> record = bundler_.scope().get_module(module);
    if (!record) {
      own.complete = false;
      return own;
    }
    own.file = record->source_file->name().text();
    own.complete = record->is_es6 && !bundler_.scope().is_cjs(module) &&
                   exports_by_declarations(*record->module);
    add_names(own.names, record->exports->items);
    // A group of no names from a source is an `export *` of it, or an
    // `export {} from` it: the module's own `export *` declarations tell
    // which, by the source as written.
    std::unordered_map<uint32_t, ModuleId> empty_groups;
    for (const auto& [source, specifiers] : record->exports->reexports) {
      add_names(own.names, specifiers);
      for (const Specifier& specifier : specifiers) {
        const auto* single = std::get_if<SingleSpecifier>(&specifier);
        if (single == nullptr) continue;
        const Id& asked = single->alias ? *single->alias : single->local;
        own.passed_on.try_emplace(single->local.sym(), source.module_id, asked.sym());
      }
      if (specifiers.empty()) empty_groups.emplace(source.src.span.lo.value, source.module_id);
    }
    for (const kuv_ast::ModuleItem& item : record->module->body) {
      const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
      if (decl == nullptr) continue;
      if (std::holds_alternative<kuv_ast::TsExportAssignment>(decl->base())) own.complete = false;
      if (const auto* named = std::get_if<kuv_ast::NamedExport>(&decl->base())) {
        if (named->src && is_outside((*named->src)->value)) add_names_from_package(own.names, *named);
        continue;
      }
      const auto* all = std::get_if<kuv_ast::ExportAll>(&decl->base());
      if (all == nullptr) continue;
      if (is_outside(all->src->value)) {
        own.complete = false;
        continue;
      }
      if (auto group = empty_groups.find(all->src->span.lo.value); group != empty_groups.end()) {
        own.stars.push_back(group->second);
      }
    }
    return own;
  }

  // A package, whose names linking imports from it.
  bool is_outside(kuv_common::InternedStr src) const {
    const auto& outside = bundler_.config().external_names;
    return Bundler::is_external(src.view()) || std::ranges::find(outside, src) != outside.end();
  }

  // Every name the stars of `module` pass on, through chains and cycles;
  // absent when a module on the way is not known.
  const std::optional<Names>& star_names(ModuleId module) {
    auto [at, added] = starred_.try_emplace(module);
    if (!added) return at->second;
    Names names;
    std::unordered_set<ModuleId> seen{module};
    std::vector<ModuleId> next = own_table(module).stars;
    while (!next.empty()) {
      const ModuleId passed = next.back();
      next.pop_back();
      if (!seen.insert(passed).second) continue;
      const OwnTable& own = own_table(passed);
      if (!own.complete) return at->second;
      for (kuv_common::InternedStr name : own.names) {
        if (name.view() != "default") names.insert(name);
      }
      next.insert(next.end(), own.stars.begin(), own.stars.end());
    }
    at->second = std::move(names);
    return at->second;
  }

  enum class Followed { Visiting, Clear, Circular };

  const Bundler& bundler_;
  std::unordered_map<ModuleId, OwnTable> own_;
  std::unordered_map<ModuleName, Followed, ModuleNameHash> followed_;
  std::unordered_map<ModuleId, std::optional<Names>> starred_;
};

// A name asked of another module, and where.
struct Asked {
  kuv_common::BytePosition at;
  ModuleId module;
  kuv_common::InternedStr name;
};

void add_asked(std::vector<Asked>& asked, const Source& source,
               const std::vector<Specifier>& specifiers) {
  for (const Specifier& specifier : specifiers) {
    const auto* single = std::get_if<SingleSpecifier>(&specifier);
    if (single == nullptr || !single->asked_at) continue;
    const Id& name = single->alias ? *single->alias : single->local;
    asked.push_back({*single->asked_at, source.module_id, name.sym()});
  }
}

std::string named_from_root(const Bundler& bundler, const std::string& file) {
  const std::string& root = bundler.config().root;
  if (root.empty()) return file;
  std::string relative = hash::relative_import(root, file);
  if (relative.starts_with("./")) relative.erase(0, 2);
  return relative;
}

}  // namespace

kuv_common::Result<void> refuse_missing_exports(const Bundler& bundler,
                                                const std::vector<ModuleId>& reached) {
  ExportTables tables(bundler);
  std::vector<Asked> asked;
  for (ModuleId id : reached) {
    const std::optional<TransformedModule> record = bundler.scope().get_module(id);
    if (!record) continue;
    asked.clear();
    for (const auto& [source, specifiers] : record->imports->specifiers) {
      add_asked(asked, source, specifiers);
    }
    for (const auto& [source, specifiers] : record->exports->reexports) {
      add_asked(asked, source, specifiers);
    }
    // Imports and re-exports are recorded apart; the first written is
    // the one refused.
    std::ranges::sort(asked, {}, [](const Asked& one) { return one.at; });
    for (const Asked& one : asked) {
      const std::string module = named_from_root(bundler, tables.file_of(one.module));
      if (tables.exports(one.module, one.name) == false) {
        return kuv_common::fail(said_at(
            bundler, "the module " + module + " does not export " + one.name.str(), one.at));
      }
      // A name re-exported in a ring of modules (or by a module from
      // itself) is declared nowhere.
      if (tables.circular(one.module, one.name)) {
        return kuv_common::fail(said_at(
            bundler, "the module " + module + " has a circular re-export of " + one.name.str(),
            one.at));
      }
    }
  }
  return {};
}

}  // namespace kuv_bundler
