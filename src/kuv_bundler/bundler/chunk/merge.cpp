// Preparing every module for merging, and merging each entry's
// dependencies into it.
#include "kuv_bundler/bundler/chunk/merge.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/cjs.hpp"
#include "kuv_bundler/bundler/chunk/computed_key.hpp"
#include "kuv_bundler/bundler/chunk/reexports.hpp"
#include "kuv_bundler/bundler/import.hpp"
#include "kuv_bundler/bundler/load.hpp"
#include "kuv_bundler/inline.hpp"
#include "kuv_bundler/internal_error.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"

namespace kuv_bundler {

namespace {

using kuv_ast::get_node_if;

TransformedModule module_of(const Scope& scope, ModuleId id) {
  std::optional<TransformedModule> module = scope.get_module(id);
  if (!module) kuv_common::internal_failure("Module " + id.display() + " is not registered");
  return std::move(*module);
}

// A CommonJS module that is not an entry becomes the declaration of its
// loader; in every module `require` of a path calls the loader instead, and
// in an entry so do imports of CommonJS modules. A module that calls a
// loader asks for the require helper.
kuv_common::Result<void> handle_commonjs(const Bundler& bundler, const Ctx& ctx,
                                         const TransformedModule& info, bool is_entry,
                                         Modules& modules) {
  const bool wrapped = !is_entry && (bundler.scope().is_cjs(info.id) || !info.is_es6);
  if (wrapped) {
    const kuv_ast::Ident load = kuv_ast::Ident::new_(
        kuv_common::InternedStr("load"), kuv_common::SourceSpan().with_ctxt(info.export_ctxt()));
    DefaultHandler defaults(info.local_ctxt());
    modules.for_each_mut(
        [&](ModuleId, kuv_ast::ModuleItem& item) { defaults.visit_mut_module_item(item); });
    if (auto sorted = modules.sort(info.id, ctx.graph, ctx.run_order); !sorted) return sorted;
    DepNames dep_names = modules.dep_names();
    auto stmt = wrap_module(
        kuv_common::HygieneContext::empty(),
        kuv_common::HygieneContext::empty().apply_mark(bundler.unresolved_mark()),
        info.local_ctxt(), load, std::move(modules).into_module());
    if (!stmt) return kuv_common::fail(std::move(stmt).error());
    kuv_ast::Module module;
    module.body.emplace_back(std::move(*stmt));
    modules = Modules::from(info.id, std::move(module), bundler.link_ctxt(), std::move(dep_names));
  }
  RequireReplacer replacer(bundler, info, is_entry);
  modules.for_each_mut(
      [&](ModuleId, kuv_ast::ModuleItem& item) { replacer.visit_mut_module_item(item); });
  if (replacer.error()) return kuv_common::fail(*replacer.error());
  if (replacer.did_replace()) info.helpers->set_require();
  return {};
}

// Calls `rewrite(module id, items)` on every list of items of a collection
// in its order, until one fails.
template <class F>
kuv_common::Result<void> for_each_group(Modules& modules, F&& rewrite) {
  std::optional<kuv_common::Error> failed;
  modules.for_each_list([&](ModuleId id, std::vector<kuv_ast::ModuleItem>& items) {
    if (failed) return;
    if (auto done = rewrite(id, items); !done) failed = std::move(done).error();
  });
  if (failed) return kuv_common::fail(std::move(*failed));
  return {};
}

kuv_common::Result<const kuv_ast::Ident*> exported_ident(const kuv_ast::ModuleExportName& name) {
  const auto* ident = get_node_if<kuv_ast::Ident>(&name.base());
  if (ident == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
  return ident;
}

// Import declarations that preparation left (their sources are not ES
// modules, or they import for effects only) removed; the names they bound
// become aliases at the end of their module.
kuv_common::Result<void> replace_import_specifiers(const Bundler& bundler,
                                                   const TransformedModule& info, Modules& entry) {
  std::vector<std::pair<ModuleId, kuv_ast::ModuleItem>> aliases;
  auto alias = [&](ModuleId id, auto value, const Id& target) {
    aliases.emplace_back(id, into_module_item(assign_to(std::move(value), target),
                                              bundler.link_ctxt()));
  };
  // The kept items close up in their own list: a second list of them, made
  // on the request's thread while the prepared one (made on the pool) is
  // released, would hold both at the merge's peak and leave the prepared
  // list's room as a hole in a region its thread does not fill again.
  // Closing up moves the held aliases with the items (`Modules::retain`).
  std::optional<kuv_common::Error> failed;
  const SourceIndex sources(info.imports->specifiers);
  auto keep = [&](ModuleId id, kuv_ast::ModuleItem& item) -> kuv_common::Result<bool> {
    auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    auto* import = decl ? get_node_if<kuv_ast::ImportDecl>(&decl->base()) : nullptr;
    if (import == nullptr || Bundler::is_external(import->src->value.view())) return true;
    for (const kuv_ast::ImportSpecifier& specifier : import->specifiers) {
      if (const auto* named = get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
        if (!named->imported) continue;
        auto imported = exported_ident(*named->imported);
        if (!imported) return kuv_common::fail(std::move(imported).error());
        alias(id, **imported, Id(named->local));
        continue;
      }
      const Source* source = sources.find(import->src->value);
      if (source == nullptr) continue;
      if (const auto* def = get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
        alias(id, Id(kuv_common::InternedStr("default"), source->export_ctxt), Id(def->local));
      } else if (const auto* ns = get_node_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base())) {
        std::optional<Id> mod = bundler.scope().wrapped_esm_id(source->module_id);
        if (!mod) {
          return internal_error(
              "a namespace import is kept, but its module is not marked to be wrapped");
        }
        alias(id, *mod, Id(ns->local));
      }
    }
    return false;
  };
  // After a failure the rest is left as it is: the request fails with the
  // first error.
  entry.retain([&](ModuleId id, kuv_ast::ModuleItem& item) {
    if (failed) return true;
    auto kept = keep(id, item);
    if (!kept) {
      failed = std::move(kept).error();
      return true;
    }
    return *kept;
  });
  if (failed) return kuv_common::fail(std::move(*failed));
  for (auto& [id, item] : aliases) entry.append(id, std::move(item));
  return {};
}

// Where the entry's own `export * from` declarations stand: of those, only
// the entry's outlive merging. What a dependency passes on from a package
// is imported by name where it is used, and is no export of the bundle.
// Read before ordering, which joins the modules' lists.
std::unordered_set<uint32_t> entry_star_reexports(ModuleId entry_id, const Modules& entry) {
  std::unordered_set<uint32_t> found;
  entry.for_each([&](ModuleId id, const kuv_ast::ModuleItem& item) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    const auto* all = decl ? get_node_if<kuv_ast::ExportAll>(&decl->base()) : nullptr;
    if (id == entry_id && all != nullptr) found.insert(all->span.lo.value);
  });
  return found;
}

// Import and re-export declarations that merging made pointless removed:
// only those of outside modules stay, and of `export * from` only the
// entry's (`entry_stars`: where they stand). A re-export list keeps its
// names, no longer read from a module.
void remove_linked_declarations(const std::unordered_set<uint32_t>& entry_stars, Modules& entry) {
  entry.retain([&entry_stars](kuv_ast::ModuleItem& item) {
    auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) return true;
    if (const auto* all = get_node_if<kuv_ast::ExportAll>(&decl->base())) {
      return Bundler::is_external(all->src->value.view()) &&
             entry_stars.contains(all->span.lo.value);
    }
    if (const auto* import = get_node_if<kuv_ast::ImportDecl>(&decl->base())) {
      return Bundler::is_external(import->src->value.view());
    }
    if (auto* named = get_node_if<kuv_ast::NamedExport>(&decl->base()); named && named->src) {
      if (Bundler::is_external((*named->src)->value.view())) return true;
      std::erase_if(named->specifiers, [](const kuv_ast::ExportSpecifier& specifier) {
        return get_node_if<kuv_ast::ExportNamespaceSpecifier>(&specifier.base()) != nullptr;
      });
      named->src = std::nullopt;
    }
    return true;
  });
}

// Export lists keep only the names the entry itself exports: its own, and
// those its `export *` chains pass on, each name once. Of the contexts that
// export one name, the entry's own hides what its chains pass on, and a
// module nearer the entry along them hides one further away, as a module's
// own export hides what its `export *` declarations pass on.
kuv_common::Result<void> prune_entry_exports(const Ctx& ctx, const TransformedModule& info,
                                             Modules& entry) {
  std::optional<kuv_common::Error> failed;
  // In the order met from the entry: its own context first, then the ones
  // its `export *` declarations name, and so on out.
  const ContextSet entry_contexts = ctx.contexts_reaching(info.export_ctxt());
  // The context nearest the entry that exports each name.
  std::unordered_map<kuv_common::InternedStr, size_t> nearest;
  auto exported_of = [&](const kuv_ast::ExportSpecifier& specifier) -> const kuv_ast::Ident* {
    const auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
    if (one == nullptr || !one->exported) return nullptr;
    auto exported = exported_ident(*one->exported);
    if (!exported) {
      if (!failed) failed = std::move(exported).error();
      return nullptr;
    }
    return *exported;
  };
  entry.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    const auto* named = decl ? get_node_if<kuv_ast::NamedExport>(&decl->base()) : nullptr;
    if (named == nullptr) return;
    for (const kuv_ast::ExportSpecifier& specifier : named->specifiers) {
      const kuv_ast::Ident* exported = exported_of(specifier);
      if (exported == nullptr) continue;
      if (auto at = entry_contexts.index_of(exported->span.ctxt)) {
        auto [best, fresh] = nearest.try_emplace(exported->sym, *at);
        if (!fresh) best->second = std::min(best->second, *at);
      }
    }
  });
  entry.retain([&](kuv_ast::ModuleItem& item) {
    auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    auto* named = decl ? get_node_if<kuv_ast::NamedExport>(&decl->base()) : nullptr;
    if (named == nullptr) return true;
    std::erase_if(named->specifiers, [&](const kuv_ast::ExportSpecifier& specifier) {
      const kuv_ast::Ident* exported = exported_of(specifier);
      if (exported == nullptr) return false;
      const kuv_common::HygieneContext ctxt = exported->span.ctxt;
      if (exported->sym.view() == "default") return ctxt != info.export_ctxt();
      const std::optional<size_t> at = entry_contexts.index_of(ctxt);
      return !at || *at != nearest.at(exported->sym);
    });
    return !named->specifiers.empty();
  });
  if (failed) return kuv_common::fail(std::move(*failed));
  return {};
}

}  // namespace

kuv_common::OrderedSet<ModuleId> collect_all_deps(const ModuleGraph& graph, ModuleId start,
                                                  std::unordered_set<ModuleId>& visited) {
  kuv_common::OrderedSet<ModuleId> deps;
  // A walk of its own stack: depth-first, each module listed when first
  // met, so a module comes before those only it leads to.
  struct Frame {
    std::vector<ModuleId> next;
    size_t at = 0;
  };
  std::vector<Frame> stack;
  stack.push_back(Frame{graph.neighbors(start, kuv_common::Direction::Outgoing), 0});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.at == frame.next.size()) {
      stack.pop_back();
      continue;
    }
    const ModuleId dep = frame.next[frame.at++];
    if (!visited.insert(dep).second) continue;
    deps.insert(dep);
    stack.push_back(Frame{graph.neighbors(dep, kuv_common::Direction::Outgoing), 0});
  }
  return deps;
}

kuv_common::Result<Modules> Bundler::get_for_merging(Ctx& ctx, ModuleId id, bool is_entry) const {
  const TransformedModule info = module_of(*scope_, id);
  kuv_common::HygieneScope installed(globals_);
  // Before anything else rewrites the module. A module whose hook failed
  // would be printed reading an `importMeta` nobody declares: the
  // preparation fails with the hook's error instead.
  // Only a text that spells the keyword holds `import.meta`; a component's
  // module holds what the component transform wrote besides. The name's
  // context is made for those alone: a mark and a context for every module
  // of a large program took room in the hygiene tables to the bundle's end.
  const kuv_common::SourceFileEntry& source = *info.source_file;
  if (is_component_file(source.name()) || text_spells_import(source.text())) {
    ImportMetaHandler import_meta(
        source.name(), *hook_, is_entry,
        kuv_ast::build::ident("importMeta", kuv_common::SourceSpan().with_ctxt(fresh_context())));
    import_meta.visit_mut_module(*info.module);
    if (auto failed = import_meta.take_hook_error()) return kuv_common::fail(std::move(*failed));
  }
  // Every module is prepared once per operation, whatever the number of
  // entries, and nothing reads a stored tree after its preparation: the
  // tree moves into its collection instead of being copied (a copy cost as
  // much as a third of a parse).
  Modules modules = Modules::from(id, std::move(*info.module), link_ctxt_, {});
  if (info.is_es6) {
    // The aliases of a module that stays at the top level are held beside
    // its items rather than written (modules.hpp). A module wrapped in a
    // function, as a namespace object or as a CommonJS loader, keeps them
    // as statements: the wrapping reads and moves its items.
    // The entry stays at the top level even when it builds its namespace
    // object: its exports are the bundle's.
    const bool wrapped =
        (scope_->should_be_wrapped_with_a_fn(id) && !is_entry) ||
        (config_.handle_require && !is_entry && scope_->is_cjs(info.id));
    std::vector<HeldAlias> held;
    std::vector<kuv_ast::ModuleItem> extra_items;
    auto rewrite = [&](ModuleId,
                       std::vector<kuv_ast::ModuleItem>& items) -> kuv_common::Result<void> {
      auto rewritten = wrapped ? handle_imports_and_exports(info, std::move(items), extra_items)
                               : handle_imports_and_exports(info, std::move(items), extra_items, held);
      if (!rewritten) return kuv_common::fail(std::move(rewritten).error());
      items = std::move(*rewritten);
      return {};
    };
    if (auto done = for_each_group(modules, rewrite); !done)
      return kuv_common::fail(std::move(done).error());
    modules.hold_aliases(id, std::move(held));
    for (kuv_ast::ModuleItem& item : extra_items) modules.append(id, std::move(item));
  }
  // A module another uses as one namespace object builds that object after
  // its statements, entry or not.
  if (scope_->should_be_wrapped_with_a_fn(id)) {
    if (auto wrapped = wrap_esm(*this, ctx, id, modules, is_entry); !wrapped) {
      return kuv_common::fail(std::move(wrapped).error());
    }
  }
  if (config_.handle_require) {
    if (auto done = handle_commonjs(*this, ctx, info, is_entry, modules); !done) {
      return kuv_common::fail(std::move(done).error());
    }
  }
  return modules;
}

kuv_common::Result<void> Bundler::merge_into_entry(
    Ctx& ctx, ModuleId entry_id, Modules& entry,
    kuv_common::OrderedMap<ModuleId, Modules>& all) const {
  kuv_common::HygieneScope installed(globals_);
  const TransformedModule info = module_of(*scope_, entry_id);

  std::unordered_set<ModuleId> visited;
  const kuv_common::OrderedSet<ModuleId> deps = collect_all_deps(ctx.graph, entry_id, visited);
  std::unordered_set<ModuleId> taken_ids;
  // The entry's lists of lists are made at their full length first: grown
  // a module at a time, each was copied into buffers twice its size, and
  // the buffers it left were memory that the merge's later, larger lists
  // could not reuse.
  Modules::Counts joining = entry.counts();
  for (ModuleId id : deps) {
    if (const Modules* dep = id == entry_id ? nullptr : all.find(id)) joining += dep->counts();
  }
  entry.reserve(joining);
  // Each merged module's file, named once the ordering is over: a copy of
  // every path of a large program, held through it, was part of the
  // merge's peak.
  std::vector<kuv_common::SourceFile> files;
  files.reserve(deps.size());
  for (ModuleId id : deps) {
    const TransformedModule dep = module_of(*scope_, id);
    files.push_back(dep.source_file);
    info.helpers->extend(*dep.helpers);
    info.runtime_helpers->extend_from(*dep.runtime_helpers);
    if (id == entry_id) {
      // A cycle led back to the entry: it is merged already.
      entry.add_dep(Modules::empty(link_ctxt_));
      continue;
    }
    // Taken in place and dropped from the map in one pass afterwards: one
    // removal at a time shifted every later module, quadratic in their
    // number.
    Modules* taken = taken_ids.contains(id) ? nullptr : all.find(id);
    if (taken == nullptr) {
      kuv_common::internal_failure("internal error: entered unreachable code: failed to merge into " +
                                   entry_id.display() + ": module " + id.display() +
                                   " does not exist in the map");
    }
    taken_ids.insert(id);
    entry.add_dep(std::move(*taken));
  }
  if (!taken_ids.empty()) {
    kuv_common::OrderedMap<ModuleId, Modules> rest;
    for (auto [id, modules] : all) {
      if (!taken_ids.contains(id)) rest.insert(id, std::move(modules));
    }
    all = std::move(rest);
  }

  if (auto done = replace_import_specifiers(*this, info, entry); !done) return done;
  if (auto done = inject_reexports(*this, ctx, info.export_ctxt(), entry); !done) return done;
  if (auto done = inline_::inline_(link_ctxt_, entry); !done) return done;
  keep_values_once_in_namespace_objects(*this, entry);
  const std::unordered_set<uint32_t> entry_stars = entry_star_reexports(entry_id, entry);
  if (auto done = entry.sort(entry_id, ctx.graph, ctx.run_order); !done) return done;
  remove_linked_declarations(entry_stars, entry);
  auto& recorded =
      entry.dep_names().get_or_insert_with(entry_id, [] { return std::vector<std::string>{}; });
  recorded.reserve(recorded.size() + files.size());
  for (const kuv_common::SourceFile& file : files) {
    recorded.push_back(adjust_canonicalization(file->name().text()));
  }
  return prune_entry_exports(ctx, info, entry);
}

}  // namespace kuv_bundler
