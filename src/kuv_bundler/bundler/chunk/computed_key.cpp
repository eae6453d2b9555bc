/*
 * Wraps an ES module so that its exports can be read as properties of one object. wrap_esm drives
 * the work: it checks for top-level `await`, copies the export lists that are still needed, folds
 * the items through ExportToReturn, and appends a declaration whose initializer calls a function
 * returning the object. ExportToReturn strips or keeps each export and gathers a property for each
 * exported value on the way, so its properties are complete only after the whole fold.
 * keep_values_once_in_namespace_objects works separately on an entry's items: it finds such
 * objects again by their wrapper's name and removes properties that name types or repeat a key.
 */
#include "kuv_bundler/bundler/chunk/computed_key.hpp"

#include <mutex>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/internal_error.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_bundler {

namespace {

using kuv_ast::get_node_if;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;
using kuv_common::SourceSpan;

// What an export turns into when nothing of it stays.
kuv_ast::ModuleItem empty_stmt() { return kuv_ast::ModuleItem(kuv_ast::Stmt(kuv_ast::EmptyStmt{})); }

kuv_ast::Ident without_context(kuv_ast::Ident ident) {
  ident.span.ctxt = HygieneContext::empty();
  return ident;
}

// Null for a statement and for other kinds of declaration. The pointer refers into `item` and
// lives no longer than it.
const kuv_ast::NamedExport* named_export_of(const kuv_ast::ModuleItem& item) {
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  return decl ? get_node_if<kuv_ast::NamedExport>(&decl->base()) : nullptr;
}

// Whether any item awaits at the module's top level, in the collection's
// order, stopping at the first.
bool awaits_at_top_level(const Modules& modules) {
  kuv_utils::TopLevelAwait finder;
  modules.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    if (!finder.seen_await) finder.visit_module_item(item);
  });
  return finder.seen_await;
}

// The export lists of the module, those preparation made and the module's
// own `export { a, b as c }`, for names that some module passes on with
// `export *`: the wrapping folds the lists into the object, while re-export
// linking and the entry's exports still look for them. Each comes back as a
// list of its own, under the module it was found in. The entry's own lists
// outlive its wrapping, and a list with a source stays as it is.
kuv_common::Result<std::vector<std::pair<ModuleId, kuv_ast::ModuleItem>>> reexported_lists(
    const Ctx& ctx, const Modules& modules, bool is_entry) {
  std::vector<std::pair<ModuleId, kuv_ast::ModuleItem>> lists;
  std::optional<kuv_common::Error> failed;
  const HygieneContext link_ctxt = modules.link_ctxt();
  modules.for_each([&](ModuleId id, const kuv_ast::ModuleItem& item) {
    const kuv_ast::NamedExport* named = named_export_of(item);
    // The loop goes on over the remaining items after a failure, so each later call returns here
    // and the first error stands.
    if (failed || named == nullptr) return;
    // A list carrying the link context is looked at whatever else holds; another list only if it
    // has no source and this is not the entry.
    if (named->span.ctxt != link_ctxt && (named->src || is_entry)) return;
    for (const kuv_ast::ExportSpecifier& specifier : named->specifiers) {
      const auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
      // Only a specifier with a written exported name counts: `a as b` is looked at, a bare `a` is
      // skipped.
      if (one == nullptr || !one->exported) continue;
      const auto* exported = get_node_if<kuv_ast::Ident>(&one->exported->base());
      if (exported == nullptr) {
        failed = kuv_common::Error(std::string(kModuleStringNames));
        return;
      }
      // The context of the exported name, not of the original, decides whether the name is copied:
      // it must be a key of `context_remap`.
      if (!ctx.context_remap.contains(exported->span.ctxt)) continue;
      // One list per specifier: if both names of `export { a as b, c as d }` qualify, two lists
      // come back, both under the same module.
      std::vector<kuv_ast::ExportSpecifier> specifiers;
      specifiers.emplace_back(kuv_ast::ExportNamedSpecifier{
          .span = {}, .orig = one->orig, .exported = one->exported, .is_type_only = false});
      lists.emplace_back(id, kuv_ast::ModuleItem(kuv_ast::ModuleDecl(kuv_ast::NamedExport{
                                 .span = SourceSpan().with_ctxt(link_ctxt),
                                 .specifiers = std::move(specifiers),
                                 .src = std::nullopt,
                                 .type_only = false,
                                 .asserts = std::nullopt,
                             })));
    }
  });
  if (failed) return kuv_common::fail(std::move(*failed));
  return lists;
}

// The contexts of the collection's `export *` declarations. A package's
// names are not known to the bundle, so a star from a package adds none.
std::vector<HygieneContext> star_contexts(const Modules& modules) {
  std::vector<HygieneContext> contexts;
  modules.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    const auto* all = decl ? get_node_if<kuv_ast::ExportAll>(&decl->base()) : nullptr;
    if (all != nullptr && !Bundler::is_external(all->src->value.view())) {
      contexts.push_back(all->span.ctxt);
    }
  });
  return contexts;
}

// `function () { return { ...props }; }()`, awaited when `is_async`.
kuv_ast::Expr namespace_object(std::vector<kuv_ast::PropOrSpread> props, bool is_async) {
  // The function holds nothing but the return; the module's own statements stay outside it and are
  // read through the enclosing scope.
  std::vector<kuv_ast::Stmt> body;
  body.emplace_back(kuv_ast::ReturnStmt{
      .span = {},
      .arg = kuv_ast::build::boxed(kuv_ast::Expr(kuv_ast::ObjectLit{
          .span = {}, .props = std::move(props), .super_class = std::nullopt})),
  });
  kuv_ast::Expr function(kuv_ast::FnExpr{
      .ident = std::nullopt,
      .function = kuv_ast::build::boxed(kuv_ast::Function{
          .params = {},
          .decorators = {},
          .span = {},
          .body = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(body)},
          .is_generator = false,
          .is_async = is_async,
          .type_params = std::nullopt,
          .return_type = std::nullopt,
      }),
  });
  kuv_ast::Expr call(kuv_ast::build::call(std::move(function), {}));
  // An async function's call gives a promise, so it has to be awaited for the declared name to
  // hold the object itself.
  if (!is_async) return call;
  return kuv_ast::Expr(
      kuv_ast::AwaitExpr{.span = {}, .arg = kuv_ast::build::boxed(std::move(call))});
}

}  // namespace

// Plain statements pass through unchanged. Once something has failed, so does everything else, and
// the caller must check `error()` before using the result.
kuv_ast::ModuleItem ExportToReturn::fold_module_item(kuv_ast::ModuleItem item) {
  if (failed_) return item;
  auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  if (decl == nullptr) return item;
  return module_decl(std::move(*decl));
}

// Chooses by the kind of declaration. Each branch first records the properties the declaration
// gives, then decides whether the item stays an export, becomes a plain declaration or turns into
// an empty statement.
kuv_ast::ModuleItem ExportToReturn::module_decl(kuv_ast::ModuleDecl decl) {
  if (auto* exported = get_node_if<kuv_ast::ExportDecl>(&decl.base())) {
    return export_decl(std::move(*exported));
  }
  if (auto* def = get_node_if<kuv_ast::ExportDefaultDecl>(&decl.base())) {
    return export_default_decl(std::move(*def));
  }
  if (const auto* named = get_node_if<kuv_ast::NamedExport>(&decl.base())) {
    // The properties are gathered before deciding whether the list stays, so a list that is kept,
    // for its source or its context, still adds its names to the object.
    named_export(*named);
    if (failed_ || named->src || named->span.ctxt == kept_export_ctxt_ || keep_exports_) {
      return kuv_ast::ModuleItem(std::move(decl));
    }
    return empty_stmt();
  }
  // These add no property and stay in every case. wrap_esm depends on it: it looks for the `export
  // *` declarations after the fold.
  if (get_node_if<kuv_ast::ImportDecl>(&decl.base()) != nullptr ||
      get_node_if<kuv_ast::ExportAll>(&decl.base()) != nullptr) {
    return kuv_ast::ModuleItem(std::move(decl));
  }
  // A default-exported expression and the TypeScript module forms give the
  // object nothing.
  if (keep_exports_) return kuv_ast::ModuleItem(std::move(decl));
  return empty_stmt();
}

// Records each name the declaration binds, including those inside patterns: `export const { a, b:
// [c] } = x` adds `a` and `c`, but not `b`, which is only a key.
kuv_ast::ModuleItem ExportToReturn::export_decl(kuv_ast::ExportDecl exported) {
  kuv_ast::Decl& decl = exported.decl;
  if (const auto* cls = get_node_if<kuv_ast::ClassDecl>(&decl.base())) {
    export_id(cls->ident);
  } else if (const auto* fn = get_node_if<kuv_ast::FnDecl>(&decl.base())) {
    export_id(fn->ident);
  } else if (const auto* var = get_node_if<kuv_ast::Box<kuv_ast::VarDecl>>(&decl.base())) {
    for (const kuv_ast::VarDeclarator& declarator : (*var)->decls) {
      for (kuv_ast::Ident& name : kuv_utils::find_pat_ids<kuv_ast::Ident>(declarator.name)) {
        export_id(std::move(name));
      }
    }
  } else {
    // Loading refuses exported enums and namespaces, and preparation turns
    // exported interfaces and type aliases into plain declarations before
    // any wrapping: none can reach here.
    fail(kuv_common::Error("internal error: entered unreachable code"));
    return kuv_ast::ModuleItem(kuv_ast::ModuleDecl(std::move(exported)));
  }
  // The names are recorded either way; this only decides whether the `export` around the
  // declaration survives.
  if (keep_exports_) return kuv_ast::ModuleItem(kuv_ast::ModuleDecl(std::move(exported)));
  return kuv_ast::ModuleItem(kuv_ast::Stmt(std::move(decl)));
}

// Gives the object a `default` property that reads the declaration by name: `export default
// function f() {}` becomes `function f() {}` and adds `default: f`.
kuv_ast::ModuleItem ExportToReturn::export_default_decl(kuv_ast::ExportDefaultDecl def) {
  const kuv_ast::Ident key = kuv_ast::Ident::new_(InternedStr("default"), def.span);
  // Moves an existing name out of the declaration. An anonymous one is called `_default_decl` in a
  // context from fresh_context(), so that the name is told apart by its context and not by its
  // text.
  auto name_of = [](std::optional<kuv_ast::Ident>& ident) {
    if (ident) return std::move(*ident);
    return kuv_ast::Ident::new_(
        InternedStr("_default_decl"),
        SourceSpan().with_ctxt(fresh_context()));
  };
  if (keep_exports_) {
    // The declaration stays exported, named so that the object can read it.
    if (auto* fn = get_node_if<kuv_ast::FnExpr>(&def.decl.base())) {
      // Only when there is no name: name_of would move an existing one out. The name must be in
      // place before the property copies it.
      if (!fn->ident) fn->ident = name_of(fn->ident);
      export_key_value(key, *fn->ident);
    } else if (auto* cls = get_node_if<kuv_ast::ClassExpr>(&def.decl.base())) {
      if (!cls->ident) cls->ident = name_of(cls->ident);
      export_key_value(key, *cls->ident);
    }
    return kuv_ast::ModuleItem(kuv_ast::ModuleDecl(std::move(def)));
  }
  if (auto* fn = get_node_if<kuv_ast::FnExpr>(&def.decl.base())) {
    kuv_ast::Ident name = name_of(fn->ident);
    export_key_value(key, name);
    return kuv_ast::ModuleItem(kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::FnDecl{
        .ident = std::move(name), .declare = false, .function = std::move(fn->function)})));
  }
  if (auto* cls = get_node_if<kuv_ast::ClassExpr>(&def.decl.base())) {
    kuv_ast::Ident name = name_of(cls->ident);
    export_key_value(key, name);
    return kuv_ast::ModuleItem(kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::ClassDecl{
        .ident = std::move(name), .declare = false, .class_ = std::move(cls->class_)})));
  }
  // An interface is a type only: nothing of it is a value.
  return empty_stmt();
}

// Adds a property for each value the list exports. Type-only lists and specifiers are skipped, as
// are specifiers of other kinds than named ones.
void ExportToReturn::named_export(const kuv_ast::NamedExport& named) {
  if (named.type_only) return;
  for (const kuv_ast::ExportSpecifier& specifier : named.specifiers) {
    const auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
    if (one == nullptr || one->is_type_only) continue;
    const auto* orig = get_node_if<kuv_ast::Ident>(&one->orig.base());
    // Without a written exported name the original serves as both: `a as b` has original `a` and
    // exported `b`, while `a` has `a` twice. A string name on either side leaves a null here and
    // fails.
    const kuv_ast::Ident* exported =
        one->exported ? get_node_if<kuv_ast::Ident>(&one->exported->base()) : orig;
    if (orig == nullptr || exported == nullptr) {
      fail(kuv_common::Error(std::string(kModuleStringNames)));
      return;
    }
    // `a as b` adds `b: a`; a bare `a` adds the shorthand `a`.
    if (one->exported) {
      export_key_value(*exported, *orig);
    } else {
      export_id(*orig);
    }
  }
}

// Adds the shorthand form, where a single identifier with an empty context is both the key and the
// value.
void ExportToReturn::export_id(kuv_ast::Ident name) {
  namespace_props_.emplace_back(
      kuv_ast::build::boxed(kuv_ast::Prop(without_context(std::move(name)))));
}

// The key is a mere property name and loses its context; the value is a reference and keeps its
// own, which ties it to the declaration it reads.
void ExportToReturn::export_key_value(kuv_ast::Ident key, kuv_ast::Ident value) {
  namespace_props_.emplace_back(kuv_ast::build::boxed(kuv_ast::Prop(kuv_ast::KeyValueProp{
      .key = kuv_ast::PropName(without_context(std::move(key))),
      .value = kuv_ast::build::boxed(kuv_ast::Expr(std::move(value))),
  })));
}

// Later errors are dropped, so the caller sees the first one.
void ExportToReturn::fail(kuv_common::Error error) {
  if (!failed_) failed_ = std::move(error);
}

namespace {

// The names the collection's statements declare as types and not as values
// too (an interface and a const may share a name).
std::unordered_set<kuv_ast::IdentKey> names_of_types_alone(const Modules& modules) {
  // Types and values are gathered in two sets over the whole collection before they are compared,
  // because the declarations that share a name may come in either order.
  std::unordered_set<kuv_ast::IdentKey> types, values;
  modules.for_each([&](ModuleId, const kuv_ast::ModuleItem& item) {
    const kuv_ast::Decl* decl = kuv_utils::top_level_decl(item);
    if (decl == nullptr) return;
    if (const kuv_ast::Ident* name = kuv_utils::type_only_decl_name(*decl)) {
      types.insert(name->to_id());
    } else if (const auto* cls = get_node_if<kuv_ast::ClassDecl>(&decl->base())) {
      values.insert(cls->ident.to_id());
    } else if (const auto* fn = get_node_if<kuv_ast::FnDecl>(&decl->base())) {
      values.insert(fn->ident.to_id());
    } else if (const auto* var = get_node_if<kuv_ast::Box<kuv_ast::VarDecl>>(&decl->base())) {
      for (const kuv_ast::VarDeclarator& declarator : (*var)->decls) {
        for (const kuv_ast::Ident& name : kuv_utils::find_pat_ids<kuv_ast::Ident>(declarator.name)) {
          values.insert(name.to_id());
        }
      }
    }
  });
  // With `interface A` and `const A` under one key, `A` is in both sets and is taken out here, so
  // a property reading `A` is kept.
  std::erase_if(types, [&](const kuv_ast::IdentKey& key) { return values.contains(key); });
  return types;
}

// The identifier a namespace object's property reads: `{ a }` or `{ k: a }`.
const kuv_ast::Ident* property_value(const kuv_ast::Prop& prop) {
  if (const auto* shorthand = get_node_if<kuv_ast::Ident>(&prop.base())) return shorthand;
  const auto* pair = get_node_if<kuv_ast::KeyValueProp>(&prop.base());
  return pair ? get_node_if<kuv_ast::Ident>(&pair->value->base()) : nullptr;
}

// The name a namespace object's property is under, when it is a plain one.
std::optional<InternedStr> property_key(const kuv_ast::Prop& prop) {
  if (const auto* shorthand = get_node_if<kuv_ast::Ident>(&prop.base())) return shorthand->sym;
  const auto* pair = get_node_if<kuv_ast::KeyValueProp>(&prop.base());
  const auto* key = pair ? get_node_if<kuv_ast::Ident>(&pair->key.base()) : nullptr;
  if (key != nullptr) return key->sym;
  return std::nullopt;
}

}  // namespace

// Recognizes `const mod = function () { ... return { ... }; }()` by its shape and returns the
// literal inside `item` for editing in place. Anything else gives null, including a `const` with
// several declarators or a different name.
kuv_ast::ObjectLit* namespace_object_of(kuv_ast::ModuleItem& item, const Id& mod,
                                        bool awaited_too) {
  auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base());
  auto* decl = stmt ? get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
  auto* var = decl ? get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
  if (var == nullptr || var->kind != kuv_ast::VarDeclKind::Const || var->decls.size() != 1) {
    return nullptr;
  }
  kuv_ast::VarDeclarator& declarator = var->decls.front();
  const auto* name = get_node_if<kuv_ast::BindingIdent>(&declarator.name.base());
  if (name == nullptr || !(mod == name->id) || !declarator.init) return nullptr;
  kuv_ast::Expr* init = &**declarator.init;
  // When `awaited_too` is false the `await` is left on, the initializer is then not a call, and
  // the result is null.
  if (auto* awaited = get_node_if<kuv_ast::AwaitExpr>(&init->base()); awaited && awaited_too) {
    init = &*awaited->arg;
  }
  auto* call = get_node_if<kuv_ast::CallExpr>(&init->base());
  auto* callee = call ? get_node_if<kuv_ast::Box<kuv_ast::Expr>>(&call->callee.base()) : nullptr;
  auto* fn = callee ? get_node_if<kuv_ast::FnExpr>(&(*callee)->base()) : nullptr;
  // Only the last statement of the function is examined. It must return an object literal;
  // statements before it do not matter.
  if (fn == nullptr || !fn->function->body || fn->function->body->stmts.empty()) return nullptr;
  auto* ret = get_node_if<kuv_ast::ReturnStmt>(&fn->function->body->stmts.back().base());
  if (ret == nullptr || !ret->arg) return nullptr;
  return get_node_if<kuv_ast::ObjectLit>(&(*ret->arg)->base());
}

// Edits the namespace objects of wrapped modules in place. An object literal with the same key
// twice takes the last value, so dropping the later ones makes the first property decide.
void keep_values_once_in_namespace_objects(const Bundler& bundler, Modules& entry) {
  std::optional<std::unordered_set<kuv_ast::IdentKey>> types;
  // A module's items come one after another: its wrapper's name is asked
  // for once per module, not once per item.
  std::unordered_map<ModuleId, std::optional<Id>> wrappers;
  entry.for_each_mut([&](ModuleId id, kuv_ast::ModuleItem& item) {
    // An empty answer is stored as well, so a module without a wrapper is not asked about again
    // either.
    auto [at, added] = wrappers.try_emplace(id);
    if (added) at->second = bundler.scope().wrapped_esm_id(id);
    const std::optional<Id>& mod = at->second;
    kuv_ast::ObjectLit* object = mod ? namespace_object_of(item, *mod, true) : nullptr;
    if (object == nullptr) return;
    // Most bundles wrap no module: the declarations are looked at only for
    // one that does.
    if (!types) types = names_of_types_alone(entry);
    std::unordered_set<InternedStr> keys;
    // The type check comes before the key is recorded. A property that reads a type is thus
    // removed without claiming its key, and a later value under the same key is kept.
    std::erase_if(object->props, [&](const kuv_ast::PropOrSpread& entry_prop) {
      const auto* boxed = get_node_if<kuv_ast::Box<kuv_ast::Prop>>(&entry_prop.base());
      // A spread has no single key to compare and stays.
      if (boxed == nullptr) return false;
      if (const kuv_ast::Ident* value = property_value(**boxed);
          value != nullptr && types->contains(value->to_id())) {
        return true;
      }
      const std::optional<InternedStr> key = property_key(**boxed);
      // A key that is not a plain identifier gives none here and is never treated as a repeat. `{
      // a, b: c, a: d }` loses `a: d`, since `a` is already in the set.
      return key && !keys.insert(*key).second;
    });
  });
}

// Changes `modules` in place. The steps depend on their order: what the fold removes must be read
// before it, and what must escape the fold is appended after it. On an error from the fold the
// items are already changed, so the caller should not go on using them.
kuv_common::Result<void> wrap_esm(const Bundler& bundler, Ctx& ctx, ModuleId id, Modules& modules,
                                  bool is_entry) {
  const std::optional<Id> mod = bundler.scope().wrapped_esm_id(id);
  if (!mod) return internal_error(id.debug() + " should not be wrapped with a function");
  // Asked before the wrapper is appended, since an async wrapper brings a top-level `await` of its
  // own.
  const bool is_async = awaits_at_top_level(modules);
  // Copied while the lists still exist: for a module other than the entry, the fold replaces most
  // of them by empty statements.
  auto lists = reexported_lists(ctx, modules, is_entry);
  if (!lists) return kuv_common::fail(std::move(lists).error());

  // The entry's exports are the bundle's interface: they stay exports.
  ExportToReturn folder(bundler.esm_wrap_ctxt(), is_entry);
  modules.fold_with(folder);
  if (folder.error()) return kuv_common::fail(*folder.error());
  // Appended only now, because the folder would take them for ordinary lists and add their names
  // to the object a second time.
  for (auto& [list_id, item] : *lists) modules.append(list_id, std::move(item));

  // The map is shared through `ctx`, so it is touched only under its mutex, and the lock is not
  // taken when there are no stars. New contexts are added after those already recorded for the
  // module.
  if (std::vector<HygieneContext> stars = star_contexts(modules); !stars.empty()) {
    std::lock_guard lock(ctx.wrapped_star_exports_mutex);
    auto& recorded = ctx.wrapped_star_exports.get_or_insert_with(
        id, [] { return std::vector<HygieneContext>{}; });
    recorded.insert(recorded.end(), stars.begin(), stars.end());
  }

  // Comes last: the function is called on the spot, and reading a `const` or a class before its
  // declaration has run would throw. By now the fold is over, so the properties can be moved out
  // of the folder.
  modules.append(id, into_module_item(assign_to(namespace_object(folder.take_props(), is_async), *mod),
                                      modules.link_ctxt()));
  return {};
}

}  // namespace kuv_bundler
