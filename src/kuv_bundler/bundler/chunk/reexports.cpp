// Declaring what `export *` passes on, once every module of a bundle is in
// its entry's collection.
#include "kuv_bundler/bundler/chunk/reexports.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/chunk/computed_key.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_bundler {

// Named rather than anonymous: unity builds compile this file together with
// the other linking steps, whose helpers have names of their own.
namespace reexport_linking {

using kuv_ast::get_node_if;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;

// Items to add to a collection, each under its module.
using AddedItems = std::vector<std::pair<ModuleId, kuv_ast::ModuleItem>>;

const kuv_ast::VarDecl* var_decl_of(const kuv_ast::ModuleItem& item) {
  const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
  const auto* decl = stmt ? get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
  return decl ? get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
}

// The identifiers a variable declaration binds, declarators in order, each
// pattern left to right.
std::vector<kuv_ast::Ident> bound_by(const kuv_ast::VarDecl& var) {
  std::vector<kuv_ast::Ident> names;
  for (const kuv_ast::VarDeclarator& declarator : var.decls) {
    for (kuv_ast::Ident& name : kuv_utils::find_pat_ids<kuv_ast::Ident>(declarator.name)) {
      names.push_back(std::move(name));
    }
  }
  return names;
}

const kuv_ast::ExportAll* export_all_of(const kuv_ast::ModuleItem& item) {
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  return decl ? get_node_if<kuv_ast::ExportAll>(&decl->base()) : nullptr;
}

const kuv_ast::Ident* name_ident(const kuv_ast::ModuleExportName& name) {
  return get_node_if<kuv_ast::Ident>(&name.base());
}

// Where the aliases of a name passed on by `export *` are wanted: in a
// context whose name something reads (or binds), and in every context on the
// way to it from one that declares the name; in a context where each name is
// listed (the source of a namespace object's passed-on names, the entry's own
// exports). Walking only there keeps a long chain linear: declaring every
// module's names again in every later module of a chain costs the square of
// its length, for names nearly all unread.
class Wanted {
 public:
  Wanted(const Ctx& ctx, const std::unordered_set<Id>& declared)
      : declared_(declared), sources_(ctx.reexported_by()) {
    for (const auto& [from, reexporters] : ctx.context_remap) passed_on_.insert(from);
  }

  // `id` is read or bound: its context and the contexts leading to it want
  // its name, back to one that declares it (a module's own export hides what
  // its `export *` passes on).
  void ask(const Id& id) {
    if (!sources_.contains(id.ctxt())) return;
    std::vector<HygieneContext> work{id.ctxt()};
    while (!work.empty()) {
      const Id at(id.sym(), work.back());
      work.pop_back();
      if (names_.insert(at).second && !declared_.contains(at)) push_sources(at.ctxt(), work);
    }
  }

  // Every name reaching `ctxt` is wanted there. When `aliased`, each context
  // from which a chain of re-exporters leads to it learns that `ctxt` lists
  // its names, and gets there an alias of each name that only it declares;
  // otherwise (the entry's exports, listed where each name is declared) only
  // the walks of names that several modules declare go that way.
  void ask_all(HygieneContext ctxt, bool aliased) {
    if (!(aliased ? listing_ : through_).insert(ctxt).second) return;
    ContextSet reaching;
    add_contexts_reaching(sources_, ctxt, reaching);
    for (size_t at = 0; at < reaching.size(); ++at) {
      every_name_.insert(reaching[at]);
      if (aliased) listed_in_[reaching[at]].push_back(ctxt);
    }
  }

  // Whether `id`'s context wants its name because something reads it there
  // or on the way to there.
  bool wants_read(const Id& id) const { return names_.contains(id); }

  // Whether `id`'s context wants its name read or on the way to a context
  // that lists every name: the walk of a name that more than one module
  // declares goes through them, so which declaration a listing context
  // takes is the one the first walk to it brings.
  bool wants(const Id& id) const {
    return every_name_.contains(id.ctxt()) || names_.contains(id);
  }

  // The contexts that list every name `ctxt` holds, in the order asked.
  const std::vector<HygieneContext>& listing(HygieneContext ctxt) const {
    static const std::vector<HygieneContext> none;
    auto found = listed_in_.find(ctxt);
    return found == listed_in_.end() ? none : found->second;
  }

  // Whether `ctxt` lies on some chain of re-exporters.
  bool on_a_chain(HygieneContext ctxt) const {
    return sources_.contains(ctxt) || passed_on_.contains(ctxt);
  }

 private:
  void push_sources(HygieneContext ctxt, std::vector<HygieneContext>& work) const {
    if (auto found = sources_.find(ctxt); found != sources_.end()) {
      work.insert(work.end(), found->second.begin(), found->second.end());
    }
  }

  const std::unordered_set<Id>& declared_;
  const ContextSources sources_;
  std::unordered_set<HygieneContext, ContextHash> passed_on_;
  std::unordered_set<Id> names_;
  std::unordered_set<HygieneContext, ContextHash> listing_;
  std::unordered_set<HygieneContext, ContextHash> through_;
  std::unordered_set<HygieneContext, ContextHash> every_name_;
  std::unordered_map<HygieneContext, std::vector<HygieneContext>, ContextHash> listed_in_;
};

// Declares exported names again along the remap: from a name's context to
// each of its re-exporters', and on to theirs, where the name is wanted.
class ChainDeclarer {
 public:
  ChainDeclarer(const Ctx& ctx, const Wanted& wanted, HygieneContext link_ctxt,
                std::unordered_set<Id>& declared, AddedItems& aliases)
      : ctx_(ctx), wanted_(wanted), link_ctxt_(link_ctxt), declared_(declared), aliases_(aliases) {}

  // Every context the remap leads to from `id`'s, where the name is wanted,
  // gets `id`'s name. A name that only `id` declares on any chain (`alone`)
  // is the same declaration wherever it is passed on: it is walked only to
  // where it is read, and each context listing every name gets it at once,
  // as an alias of `id`, without the contexts in between. Any other name
  // is walked to the listing contexts too, each context on the way getting
  // an alias of the name in the context it was reached from, so that a
  // module's own export between hides what lies behind it.
  void add_var(ModuleId module, const Id& id, bool alone) {
    walk(module, id, alone);
    if (!alone) return;
    for (HygieneContext listing : wanted_.listing(id.ctxt())) {
      if (listing == id.ctxt()) continue;
      Id listed(id.sym(), listing);
      if (!walked_.insert(listed).second || !declared_.insert(listed).second) continue;
      aliases_.emplace_back(module, into_module_item(assign_to(id, listed), link_ctxt_));
    }
  }

 private:
  // The aliases of one chain are listed from its far end. A name is walked
  // into each context once, whichever walk gets there first: what lies
  // beyond was declared by that walk, so loops of modules re-exporting each
  // other end, and a long chain is followed on a stack of our own.
  void walk(ModuleId module, const Id& id, bool read_only) {
    if (!walked_.insert(id).second) return;
    struct Frame {
      Id at;
      const std::vector<HygieneContext>* next;
      size_t index = 0;
    };
    std::vector<Frame> stack;
    stack.push_back(Frame{id, ctx_.context_remap.find(id.ctxt())});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next != nullptr && frame.index < frame.next->size()) {
        const HygieneContext target = (*frame.next)[frame.index++];
        if (target == frame.at.ctxt()) continue;
        Id reached(id.sym(), target);
        const bool wanted = read_only ? wanted_.wants_read(reached) : wanted_.wants(reached);
        if (!wanted || !walked_.insert(reached).second) continue;
        const std::vector<HygieneContext>* further = ctx_.context_remap.find(target);
        stack.push_back(Frame{reached, further});
        continue;
      }
      const Id done = frame.at;
      stack.pop_back();
      if (stack.empty()) break;
      if (declared_.insert(done).second) {
        aliases_.emplace_back(module, into_module_item(assign_to(stack.back().at, done), link_ctxt_));
      }
    }
  }

  const Ctx& ctx_;
  const Wanted& wanted_;
  const HygieneContext link_ctxt_;
  std::unordered_set<Id>& declared_;
  AddedItems& aliases_;
  std::unordered_set<Id> walked_;
};

// Every name the collection holds, read or bound, in any context.
class NamesHeld : public kuv_visit::Visit<NamesHeld> {
 public:
  std::unordered_set<Id> found;
  void visit_ident(const kuv_ast::Ident& id) { found.insert(Id(id)); }
};

// `const x = ...` aliases made by linking so far, and the wrappers' `const
// mod = ...`: the names declared in the link context.
std::unordered_set<Id> linked_names(const Modules& entry, HygieneContext link_ctxt) {
  std::unordered_set<Id> declared;
  entry.for_each_with_held(
      [&](ModuleId, const kuv_ast::ModuleItem& item) {
        const kuv_ast::VarDecl* var = var_decl_of(item);
        if (var == nullptr || var->span.ctxt != link_ctxt) return;
        for (const kuv_ast::Ident& name : bound_by(*var)) declared.insert(Id(name));
      },
      [&](ModuleId, const HeldAlias& alias) { declared.insert(alias.target); });
  return declared;
}

// Whether any step here walks the variable declarations in their order, or
// reads what they use: then held aliases must stand as statements where they
// belong. Chains and namespace objects need a module re-exported by `export
// *`, imports from packages an `export *` of one.
bool reads_declarations_in_order(Ctx& ctx, const Modules& entry) {
  if (!ctx.context_remap.empty()) return true;
  {
    std::lock_guard lock(ctx.wrapped_star_exports_mutex);
    if (!ctx.wrapped_star_exports.empty()) return true;
  }
  bool any_star = false;
  entry.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    any_star = any_star || export_all_of(item) != nullptr;
  });
  return any_star;
}

// The names bound by the collection's variable declarations, each where a
// walk along the remap starts.
std::unordered_set<Id> declared_vars(const Modules& entry) {
  std::unordered_set<Id> vars;
  entry.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    if (const kuv_ast::VarDecl* var = var_decl_of(item)) {
      for (const kuv_ast::Ident& name : bound_by(*var)) vars.insert(Id(name));
    }
  });
  return vars;
}

// Whether `name` is the object a wrapped module declares in its export
// context: none of the module's exports, so no `export *` passes it on.
bool wraps_module(const Bundler& bundler, ModuleId module, const kuv_ast::Ident& name) {
  return name.sym.view() == "mod" && bundler.scope().wrapped_esm_id(module) == Id(name);
}

// For each name, how many variable declarations of the collection bind it
// in a context on a chain of re-exporters.
std::unordered_map<InternedStr, size_t> declarations_on_chains(const Modules& entry,
                                                               const Wanted& wanted) {
  std::unordered_map<InternedStr, size_t> counts;
  entry.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    const kuv_ast::VarDecl* var = var_decl_of(item);
    if (var == nullptr) return;
    for (const kuv_ast::Ident& name : bound_by(*var)) {
      if (wanted.on_a_chain(name.span.ctxt)) ++counts[name.sym];
    }
  });
  return counts;
}

// Where the collection and the steps after this one look for names passed on.
void ask_for_names(Ctx& ctx, HygieneContext entry_export, const Modules& entry, Wanted& wanted) {
  NamesHeld held;
  entry.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) { held.visit_module_item(item); });
  for (const Id& name : held.found) wanted.ask(name);
  wanted.ask_all(entry_export, false);
  std::lock_guard lock(ctx.wrapped_star_exports_mutex);
  for (const auto& [wrapped, contexts] : ctx.wrapped_star_exports) {
    for (HygieneContext context : contexts) wanted.ask_all(context, true);
  }
}

// Aliases for the names of `export { a as b }` lists that have none yet, and
// for exported names along the remap, where they are wanted.
kuv_common::Result<void> declare_reexported(const Bundler& bundler, Ctx& ctx,
                                            HygieneContext entry_export, Modules& entry) {
  std::unordered_set<Id> declared = linked_names(entry, bundler.link_ctxt());
  // A name is declared again only along the remap; without a module
  // re-exported by `export *` there is none, and a chain would end where it
  // starts for every variable: they are not gathered.
  const bool any_chain = !ctx.context_remap.empty();
  const std::unordered_set<Id> vars = any_chain ? declared_vars(entry) : std::unordered_set<Id>{};
  Wanted wanted(ctx, vars);
  if (any_chain) ask_for_names(ctx, entry_export, entry, wanted);
  AddedItems aliases;
  ChainDeclarer chains(ctx, wanted, bundler.link_ctxt(), declared, aliases);
  const std::unordered_map<InternedStr, size_t> on_chains =
      any_chain ? declarations_on_chains(entry, wanted) : std::unordered_map<InternedStr, size_t>{};
  std::optional<kuv_common::Error> failed;
  entry.for_each([&](ModuleId id, const kuv_ast::ModuleItem& item) {
    if (failed) return;
    if (const kuv_ast::VarDecl* var = var_decl_of(item)) {
      if (!any_chain) return;
      for (const kuv_ast::Ident& name : bound_by(*var)) {
        if (name.sym.view() == "default" || wraps_module(bundler, id, name)) continue;
        auto found = on_chains.find(name.sym);
        chains.add_var(id, Id(name), found == on_chains.end() || found->second < 2);
      }
      return;
    }
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    const auto* named = decl ? get_node_if<kuv_ast::NamedExport>(&decl->base()) : nullptr;
    if (named == nullptr) return;
    // A package's names are bound by an import of them, made when the
    // module was prepared; an alias would name what nobody declares.
    if (named->src && Bundler::is_external((*named->src)->value.view())) return;
    for (const kuv_ast::ExportSpecifier& specifier : named->specifiers) {
      const auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
      if (one == nullptr || !one->exported) continue;
      const kuv_ast::Ident* orig = name_ident(one->orig);
      const kuv_ast::Ident* exported = name_ident(*one->exported);
      if (orig == nullptr || exported == nullptr) {
        failed = kuv_common::Error(std::string(kModuleStringNames));
        return;
      }
      if (declared.contains(Id(*exported))) continue;
      aliases.emplace_back(id, into_module_item(assign_to(*orig, Id(*exported)), bundler.link_ctxt()));
    }
  });
  if (failed) return kuv_common::fail(std::move(*failed));
  for (auto& [id, alias] : aliases) entry.append(id, std::move(alias));
  return {};
}

// The names a wrapped module's `export *` declarations pass on become
// properties of its object, after its own. Reads the aliases declared
// along the remap, so it runs after them.
void add_star_properties(const Bundler& bundler, Ctx& ctx, Modules& entry) {
  std::lock_guard lock(ctx.wrapped_star_exports_mutex);
  kuv_common::OrderedMap<ModuleId, std::vector<HygieneContext>> taken =
      std::move(ctx.wrapped_star_exports);
  ctx.wrapped_star_exports.clear();
  if (taken.empty()) return;
  // Only bundled modules' names are known: a package's `export *` adds
  // nothing to an object, whatever was recorded for it.
  std::unordered_set<HygieneContext, ContextHash> bundled_sources;
  entry.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    const kuv_ast::ExportAll* all = export_all_of(item);
    if (all != nullptr && !Bundler::is_external(all->src->value.view())) {
      bundled_sources.insert(all->span.ctxt);
    }
  });
  for (const auto& [wrapped, contexts] : taken) {
    std::unordered_set<HygieneContext, ContextHash> passed_on;
    for (HygieneContext context : contexts) {
      if (bundled_sources.contains(context)) passed_on.insert(context);
    }
    std::vector<kuv_ast::PropOrSpread> props;
    entry.for_each([&](ModuleId id, const kuv_ast::ModuleItem& item) {
      const kuv_ast::VarDecl* var = var_decl_of(item);
      if (var == nullptr) return;
      for (const kuv_ast::Ident& name : bound_by(*var)) {
        if (name.sym.view() == "default" || !passed_on.contains(name.span.ctxt)) continue;
        if (wraps_module(bundler, id, name)) continue;
        props.emplace_back(kuv_ast::build::boxed(kuv_ast::Prop(Id(name).into_ident())));
      }
    });
    if (props.empty()) continue;
    const std::optional<Id> mod = bundler.scope().wrapped_esm_id(wrapped);
    if (!mod) continue;
    // An awaited object is not looked into.
    kuv_ast::ObjectLit* object = nullptr;
    entry.for_each_mut([&](ModuleId, kuv_ast::ModuleItem& item) {
      if (object == nullptr) object = namespace_object_of(item, *mod, false);
    });
    if (object == nullptr) continue;
    for (kuv_ast::PropOrSpread& prop : props) object->props.push_back(std::move(prop));
  }
}

// Names used in the given contexts, in the order first met.
class Uses : public kuv_visit::VisitSkipAllTypes<Uses> {
 public:
  explicit Uses(const std::unordered_set<HygieneContext, ContextHash>& contexts)
      : contexts_(contexts) {}

  void visit_expr(const kuv_ast::Expr& e) {
    if (const auto* ident = get_node_if<kuv_ast::Ident>(&e.base())) use(*ident);
    kuv_visit::visit_expr(*this, e);
  }
  void visit_prop(const kuv_ast::Prop& p) {
    if (const auto* ident = get_node_if<kuv_ast::Ident>(&p.base())) use(*ident);
    kuv_visit::visit_prop(*this, p);
  }

  kuv_common::OrderedSet<Id> found;

 private:
  void use(const kuv_ast::Ident& ident) {
    if (contexts_.contains(ident.span.ctxt)) found.insert(Id(ident));
  }
  const std::unordered_set<HygieneContext, ContextHash>& contexts_;
};

// A module's `export *` declarations: the export contexts of the bundled
// modules it re-exports, and the packages, each with the declaration that
// names it.
struct StarSources {
  ModuleId module;
  std::vector<HygieneContext> bundled;
  std::vector<const kuv_ast::ExportAll*> packages;
};

// A used name in the export context of a module whose `export *` chain
// reaches packages, which nothing in the bundle declares, can only come from
// one of them: it is imported from the package when there is one, and the
// request fails when there are several.
kuv_common::Result<void> import_from_packages(const Bundler& bundler, Modules& entry) {
  kuv_common::OrderedMap<HygieneContext, StarSources, ContextHash> stars;
  entry.for_each([&](ModuleId id, const kuv_ast::ModuleItem& item) {
    const kuv_ast::ExportAll* all = export_all_of(item);
    if (all == nullptr) return;
    const std::optional<TransformedModule> module = bundler.scope().get_module(id);
    if (!module) kuv_common::internal_failure("Module " + id.display() + " is not registered");
    StarSources& sources = stars.get_or_insert_with(
        module->export_ctxt(), [&] { return StarSources{.module = id, .bundled = {}, .packages = {}}; });
    if (Bundler::is_external(all->src->value.view())) {
      sources.packages.push_back(all);
    } else {
      sources.bundled.push_back(all->span.ctxt);
    }
  });

  const bool any_package = std::ranges::any_of(
      stars, [](const auto& star) { return !star.second.packages.empty(); });
  if (!any_package) return {};

  // The names used in those contexts that nothing declares: only a chain
  // from such a context needs looking along, for the packages it reaches.
  std::unordered_set<HygieneContext, ContextHash> contexts;
  for (const auto& [context, sources] : stars) contexts.insert(context);
  Uses uses(contexts);
  kuv_utils::BindingCollector<Id> declared;
  entry.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    uses.visit_module_item(item);
    declared.visit_module_item(item);
  });
  std::vector<Id> undeclared;
  for (const Id& used : uses.found) {
    if (!declared.found.contains(used)) undeclared.push_back(used);
  }
  if (undeclared.empty()) return {};

  // The packages each such chain reaches, in the order first met, one
  // declaration each.
  kuv_common::OrderedMap<HygieneContext, std::vector<const kuv_ast::ExportAll*>, ContextHash>
      reached;
  for (const Id& used : undeclared) {
    const HygieneContext start = used.ctxt();
    if (reached.contains(start)) continue;
    kuv_common::OrderedSet<HygieneContext, ContextHash> seen;
    seen.insert(start);
    std::vector<const kuv_ast::ExportAll*> packages;
    for (size_t next = 0; next < seen.size(); ++next) {
      const StarSources* at = stars.find(seen[next]);
      if (at == nullptr) continue;
      for (const kuv_ast::ExportAll* package : at->packages) {
        const bool known = std::ranges::any_of(packages, [&](const kuv_ast::ExportAll* other) {
          return other->src->value == package->src->value;
        });
        if (!known) packages.push_back(package);
      }
      for (HygieneContext source : at->bundled) seen.insert(source);
    }
    reached.insert(start, std::move(packages));
  }

  // One import per module and package, its names in the order first used.
  kuv_common::OrderedMap<HygieneContext, std::vector<kuv_ast::ImportSpecifier>, ContextHash> imports;
  for (const Id& used : undeclared) {
    const std::vector<const kuv_ast::ExportAll*>& packages = *reached.find(used.ctxt());
    if (packages.empty()) continue;
    const StarSources& sources = *stars.find(used.ctxt());
    if (packages.size() > 1) {
      std::string names;
      for (const kuv_ast::ExportAll* package : packages) {
        names += (names.empty() ? "" : ", ") + package->src->value.str();
      }
      const std::optional<TransformedModule> module = bundler.scope().get_module(sources.module);
      return kuv_common::fail("ambiguous re-export: " + used.sym().str() + " of " +
                              module->source_file->name().text() +
                              " may come from any of the packages " + names);
    }
    imports.get_or_insert_with(used.ctxt(), [] { return std::vector<kuv_ast::ImportSpecifier>{}; })
        .emplace_back(kuv_ast::ImportNamedSpecifier{
            .span = {}, .local = used.into_ident(), .imported = std::nullopt, .is_type_only = false});
  }
  // Made before any is added: the declarations they copy stay where they
  // are until then.
  AddedItems made;
  for (auto&& [context, specifiers] : imports) {
    const kuv_ast::ExportAll& package = *reached.find(context)->front();
    made.emplace_back(stars.find(context)->module,
                      kuv_ast::ModuleItem(kuv_ast::ModuleDecl(kuv_ast::ImportDecl{
                          .span = package.span,
                          .specifiers = std::move(specifiers),
                          .src = kuv_ast::build::boxed(*package.src),
                          .type_only = false,
                          .asserts = std::nullopt,
                      })));
  }
  for (auto& [id, import] : made) entry.prepend(id, std::move(import));
  return {};
}

}  // namespace reexport_linking

kuv_common::Result<void> inject_reexports(const Bundler& bundler, Ctx& ctx,
                                          HygieneContext entry_export, Modules& entry) {
  if (entry.holds_aliases() && reexport_linking::reads_declarations_in_order(ctx, entry)) {
    entry.write_held_aliases();
  }
  auto declared = reexport_linking::declare_reexported(bundler, ctx, entry_export, entry);
  if (!declared) return declared;
  reexport_linking::add_star_properties(bundler, ctx, entry);
  return reexport_linking::import_from_packages(bundler, entry);
}

}  // namespace kuv_bundler
