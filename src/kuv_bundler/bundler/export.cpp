/*
 * Gathers what a module exports, in two passes. The first walks the module's top-level
 * declarations in order, groups the exported names by the source they come from and, on the way,
 * rewrites hygiene contexts in the tree for linking to match on. The second resolves the source of
 * each group to a file, in parallel, and splits the groups into the module's own names, its
 * re-exports and the files it depends on. Sources that stay outside the bundle leave no group, so
 * the second pass does not see them.
 */
#include "kuv_bundler/bundler/export.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "kuv_bundler/job_state.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_utils/collectors.hpp"

namespace kuv_bundler {

namespace {

struct Contexts {
  kuv_common::HygieneContext local;
  kuv_common::HygieneContext exported;
};

// Both contexts start from the empty one and take a single mark, so they depend on the marks
// alone: equal marks give equal contexts in both passes.
Contexts contexts_of(const ModuleMarks& marks) {
  const auto empty = kuv_common::HygieneContext::empty();
  return {empty.apply_mark(marks.local_mark), empty.apply_mark(marks.export_mark)};
}

// Serves one module: the names and signatures seen carry over between declarations, so reuse for a
// second module would report clashes between the two. The bundler and the path are held by
// reference and must outlive it.
class ExportFinder {
 public:
  ExportFinder(Bundler& bundler, const kuv_common::FileName& path,
               kuv_common::HygieneContext export_ctxt)
      : bundler_(bundler), path_(path), export_ctxt_(export_ctxt) {}

  kuv_common::Result<void> visit(kuv_ast::ModuleDecl& decl) {
    if (auto* exported = std::get_if<kuv_ast::ExportDecl>(&decl.base())) {
      return export_decl(exported->decl);
    }
    if (auto* named = std::get_if<kuv_ast::NamedExport>(&decl.base())) return named_export(*named);
    if (auto* def = std::get_if<kuv_ast::ExportDefaultDecl>(&decl.base())) {
      // Checked ahead of the general default case: for a signature followed by its implementation,
      // the first call records `default` and the second returns here, before own_name would take
      // it for a duplicate.
      const auto* fn = std::get_if<kuv_ast::FnExpr>(&def->decl.base());
      if (fn != nullptr && continues_overloads(default_id().sym(), *fn->function)) return {};
    }
    if (std::holds_alternative<kuv_ast::ExportDefaultDecl>(decl.base()) ||
        std::holds_alternative<kuv_ast::ExportDefaultExpr>(decl.base())) {
      if (auto once = own_name(default_id().sym(), decl.span().lo); !once) return once;
      items(std::nullopt).push_back(SingleSpecifier{default_id(), std::nullopt, std::nullopt});
      return {};
    }
    if (auto* all = std::get_if<kuv_ast::ExportAll>(&decl.base())) {
      // A package's names are bound when modules are linked, not here.
      if (is_outside(all->src->value)) return {};
      // The span's context carries the source's export context to linking, which compares it with
      // the contexts of declared names to find what this `export *` passes on.
      if (auto ctxt = ctxt_for(all->src->value)) all->span.ctxt = ctxt->exported;
      // Asking for the group creates it, though no name is added: the empty group is what makes
      // resolve_exports list the source as a re-export and a dependency.
      items(*all->src);
      return {};
    }
    return {};
  }

  RawExports info;

 private:
  // Overload signatures and the implementation after them are one export,
  // that of the first: true for a function exported under `name` that
  // follows signatures of it. Once the implementation has come, another
  // declaration of the name exports it twice.
  bool continues_overloads(kuv_common::InternedStr name, const kuv_ast::Function& function) {
    // For two signatures and a body the calls return false, true, true, so one export is recorded,
    // and the body clears the name. A further body then returns false and own_name rejects it.
    if (signatures_.contains(name)) {
      if (function.body) signatures_.erase(name);
      return true;
    }
    if (!function.body) signatures_.insert(name);
    return false;
  }

  static Id default_id() { return Id(kuv_common::InternedStr("default"), {}); }

  std::vector<Specifier>& items(const std::optional<kuv_ast::Str>& key) {
    return info.get_or_insert_with(key, [] { return std::vector<Specifier>{}; });
  }

  // Whether a source stays an import of an outside module: as for imports,
  // a bare package name, or a name the configuration lists.
  bool is_outside(kuv_common::InternedStr src) const {
    return Bundler::is_external(src.view()) || is_external_name(src);
  }

  // The contexts of the module a source names, when it is not external and
  // resolves; a failure is reported when the exports are resolved.
  std::optional<Contexts> ctxt_for(kuv_common::InternedStr src) {
    if (is_outside(src)) return std::nullopt;
    auto file = bundler_.resolve(path_, src.view());
    if (!file) return std::nullopt;
    return contexts_of(bundler_.scope().id_generator().gen(*file));
  }

  bool is_external_name(kuv_common::InternedStr src) const {
    return std::ranges::find(bundler_.config().external_names, src) !=
           bundler_.config().external_names.end();
  }

  kuv_common::Result<void> export_decl(kuv_ast::Decl& decl) {
    auto& own = items(std::nullopt);
    auto single = [&](const kuv_ast::Ident& name) -> kuv_common::Result<void> {
      if (auto once = own_name(name.sym, name.span.lo); !once) return once;
      own.push_back(SingleSpecifier{Id(name), std::nullopt, std::nullopt});
      return {};
    };
    if (auto* var = std::get_if<kuv_ast::Box<kuv_ast::VarDecl>>(&decl.base())) {
      // Each bound name is an export: `export const { a, b: [c] } = x, d = 1` records a, c and d,
      // but not the key b.
      for (const kuv_ast::VarDeclarator& declarator : (*var)->decls) {
        for (const kuv_ast::Ident& name : kuv_utils::find_pat_ids<kuv_ast::Ident>(declarator.name)) {
          if (auto done = single(name); !done) return done;
        }
      }
    } else if (auto* cls = std::get_if<kuv_ast::ClassDecl>(&decl.base())) {
      return single(cls->ident);
    } else if (auto* fn = std::get_if<kuv_ast::FnDecl>(&decl.base())) {
      if (continues_overloads(fn->ident.sym, *fn->function)) return {};
      return single(fn->ident);
    } else if (auto* iface = std::get_if<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(&decl.base())) {
      return single((*iface)->id);
    } else if (auto* alias = std::get_if<kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>(&decl.base())) {
      return single((*alias)->id);
    } else if (auto* e = std::get_if<kuv_ast::Box<kuv_ast::TsEnumDecl>>(&decl.base())) {
      return kuv_common::fail("Decl in ExportDecl: enum " + std::string((*e)->id.sym.view()));
    } else {
      return kuv_common::fail("Decl in ExportDecl: namespace");
    }
    return {};
  }

  kuv_common::Result<void> named_export(kuv_ast::NamedExport& named) {
    std::optional<Contexts> source;
    if (named.src) source = ctxt_for((*named.src)->value);
    // Names passed on from a package keep their declaration as written and
    // stay out of the records: linking binds them.
    const bool outside = named.src && is_outside((*named.src)->value);
    // Takes the specifiers of an outside source and is dropped on return. The loop still has to
    // run for them, since it sets the contexts of exported names and turns down string names.
    std::vector<Specifier> passed_on;
    std::optional<kuv_ast::Str> key;
    if (named.src) key = **named.src;
    auto& group = outside ? passed_on : items(key);
    bool any_namespace = false;
    for (kuv_ast::ExportSpecifier& specifier : named.specifiers) {
      if (auto* one = std::get_if<kuv_ast::ExportNamedSpecifier>(&specifier.base())) {
        auto* orig = std::get_if<kuv_ast::Ident>(&one->orig.base());
        if (orig == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        if (source) orig->span.ctxt = source->exported;
        // Copied after the original's context is set and before the exported one's: `export { a }
        // from "./x"` ends with the original a in the export context of ./x and the exported a in
        // this module's. Linking skips specifiers without an exported name, so the short form is
        // filled in here.
        if (!one->exported) one->exported = kuv_ast::ModuleExportName(*orig);
        auto* exported = std::get_if<kuv_ast::Ident>(&one->exported->base());
        if (exported == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        exported->span.ctxt = export_ctxt_;
        if (!named.src) {
          if (auto once = own_name(exported->sym, exported->span.lo); !once) return once;
        }
        std::optional<kuv_common::BytePosition> asked;
        if (source) asked = one->span.lo;
        group.push_back(SingleSpecifier{Id(*exported), Id(*orig), asked});
      } else if (auto* def = std::get_if<kuv_ast::ExportDefaultSpecifier>(&specifier.base())) {
        if (!named.src) {
          if (auto once = own_name(def->exported.sym, def->exported.span.lo); !once) return once;
        }
        std::optional<kuv_common::BytePosition> asked;
        if (source) asked = def->exported.span.lo;
        group.push_back(SingleSpecifier{Id(def->exported), default_id(), asked});
      } else {
        auto& ns = std::get<kuv_ast::ExportNamespaceSpecifier>(specifier.base());
        auto* name = std::get_if<kuv_ast::Ident>(&ns.name.base());
        if (name == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        name->span.ctxt = export_ctxt_;
        group.push_back(NamespaceSpecifier{Id(*name), true});
        any_namespace = true;
      }
    }
    // The namespace object of a module is built by wrapping the module.
    if (any_namespace && named.src && !outside) {
      // Runs once after the loop, however many namespaces the declaration names. A source that
      // does not resolve marks nothing.
      if (auto file = bundler_.resolve(path_, (*named.src)->value.view())) {
        bundler_.scope().mark_as_wrapping_required(bundler_.scope().id_generator().gen(*file).id);
      }
    }
    return {};
  }

  // A name the module exports of its own, which it may export once: linking
  // gives each such name one binding, and a second would leave two
  // bindings claiming it.
  kuv_common::Result<void> own_name(kuv_common::InternedStr name, kuv_common::BytePosition at) {
    if (own_names_.insert(name).second) return {};
    return kuv_common::fail(said_at(bundler_, "the name " + name.str() + " is exported twice", at));
  }

  Bundler& bundler_;
  const kuv_common::FileName& path_;
  kuv_common::HygieneContext export_ctxt_;
  std::unordered_set<kuv_common::InternedStr> own_names_;
  // Exported functions whose overload signatures have come, and not yet
  // their implementation.
  std::unordered_set<kuv_common::InternedStr> signatures_;
};

}  // namespace

// Rewrites `module` in place while reading it, and stops at the first declaration that fails, so a
// failure leaves the earlier declarations already rewritten.
kuv_common::Result<RawExports> analyze_exports(Bundler& bundler, const kuv_common::FileName& path,
                                               kuv_common::HygieneContext export_ctxt,
                                               kuv_ast::Module& module) {
  ExportFinder finder(bundler, path, export_ctxt);
  for (kuv_ast::ModuleItem& item : module.body) {
    auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) continue;
    if (auto done = finder.visit(*decl); !done) return kuv_common::fail(std::move(done).error());
  }
  return std::move(finder.info);
}

// One source that does not resolve fails the whole call, with no partial lists. Re-exports and
// dependencies keep the order of `raw`.
kuv_common::Result<std::pair<Exports, Dependencies>> resolve_exports(
    const Bundler& bundler, const kuv_common::FileName& base, const RawExports& raw) {
  kuv_common::HygieneScope installed(bundler.globals());
  std::vector<const std::optional<kuv_ast::Str>*> keys;
  keys.reserve(raw.size());
  for (const auto& [key, specifiers] : raw) keys.push_back(&key);
  using Resolved = std::optional<std::pair<kuv_common::FileName, ModuleMarks>>;
  auto resolved = kuv_common::parallel::parallel_map<JobState>(
      keys, [&](const std::optional<kuv_ast::Str>* key) -> kuv_common::Result<Resolved> {
        // The module's own group has nothing to resolve but still yields an empty result, which
        // keeps one result per key.
        if (!*key) return Resolved{};
        // Installed again inside the job, which may run on another thread than the caller's.
        kuv_common::HygieneScope job(bundler.globals());
        auto file = bundler.resolve(base, (*key)->value.view());
        if (!file) return kuv_common::fail(std::move(file).error());
        ModuleMarks marks = bundler.scope().id_generator().gen(*file);
        return Resolved(std::pair(std::move(*file), marks));
      });
  if (!resolved) return kuv_common::fail(std::move(resolved).error());

  std::pair<Exports, Dependencies> out;
  // Results are matched to groups by position: for the keys none, ./a, ./b they are empty, a's
  // file, b's file. The index must advance before the group without a key is skipped, or ./a would
  // take the empty result.
  size_t index = 0;
  for (const auto& [key, specifiers] : raw) {
    Resolved& file = (*resolved)[index++];
    if (!key) {
      out.first.items.insert(out.first.items.end(), specifiers.begin(), specifiers.end());
      continue;
    }
    // The result holds a file here: only a group without a key gives an empty one, and failures
    // have returned above.
    const Contexts ctxts = contexts_of(file->second);
    Source source{.src = *key,
                  .module_id = file->second.id,
                  .local_ctxt = ctxts.local,
                  .export_ctxt = ctxts.exported,
                  .is_eager = true,
                  .is_top_level_import = false};
    // The source is copied here and moved into the re-exports next; in the other order the
    // dependency would get a moved-from source.
    out.second.emplace_back(source, file->first);
    out.first.reexports.emplace_back(std::move(source), specifiers);
  }
  return out;
}

}  // namespace kuv_bundler
