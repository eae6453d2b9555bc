/*
 * Takes linked bundles through a fixed pipeline and then points their imports at the final file
 * names. The constructor lays down the steps: simplify, name the exports, run hygiene, wrap if
 * asked, fix up the tree, add helpers and settle the bundle's kind. Each bundle passes through all
 * enabled steps before the next begins, and library bundles leave their hashed path in a shared
 * map on the way. Once every bundle is done, a second round reads that map to rewrite imports,
 * which is skipped for a lone bundle. The first failure ends the whole run.
 */
#include "kuv_bundler/bundler/finalize.hpp"

#include <string>
#include <utility>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/export_names.hpp"
#include "kuv_bundler/bundler/helpers.hpp"
#include "kuv_bundler/hash.hpp"
#include "kuv_bundler/internal_error.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/path.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_transforms_base/fixer.hpp"
#include "kuv_transforms_base/helpers/catalogue.hpp"
#include "kuv_transforms_base/helpers/inject.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_transforms_base/hygiene.hpp"
#include "kuv_transforms_optimization/catalogue.hpp"
#include "kuv_utils/collectors.hpp"

namespace kuv_bundler {

namespace {

// A bundle is tied to its entry module by id alone. A missing record is reported as an internal
// error, since the input program cannot be blamed for it.
kuv_common::Result<TransformedModule> entry_record(const Bundler& bundler, const Bundle& bundle) {
  auto record = bundler.scope().get_module(bundle.id);
  if (!record) return internal_error("module should exist at this point");
  return std::move(*record);
}

// The identifier serves as both key and value, so this fits only where the exported name is the
// binding's own text.
kuv_ast::PropOrSpread shorthand(const kuv_ast::Ident& name) {
  return kuv_ast::PropOrSpread(kuv_ast::build::boxed(kuv_ast::Prop(name)));
}

kuv_ast::PropOrSpread key_value(kuv_ast::Ident key, const kuv_ast::Ident& value) {
  return kuv_ast::PropOrSpread(kuv_ast::build::boxed(kuv_ast::Prop(kuv_ast::KeyValueProp{
      .key = kuv_ast::PropName(std::move(key)),
      .value = kuv_ast::build::boxed(kuv_ast::Expr(value)),
  })));
}

kuv_ast::Ident default_key(kuv_common::SourceSpan span = {}) {
  return kuv_ast::build::ident("default", span);
}

// The result points into the name passed in, so it is valid only as long as that specifier is. A
// string name has no identifier to build a property from and fails.
kuv_common::Result<const kuv_ast::Ident*> ident_name(const kuv_ast::ModuleExportName& name) {
  const auto* ident = kuv_ast::get_node_if<kuv_ast::Ident>(&name.base());
  if (ident == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
  return ident;
}

// What a wrapped bundle returns for one export list without a source.
kuv_common::Result<void> list_exports(const kuv_ast::NamedExport& named,
                                      std::vector<kuv_ast::PropOrSpread>& props) {
  // Appends to the properties gathered so far, in list order: `export { a, b as c }` adds `a` and
  // `c: b`. A specifier that is neither default nor named adds nothing.
  for (const kuv_ast::ExportSpecifier& specifier : named.specifiers) {
    if (const auto* def = kuv_ast::get_node_if<kuv_ast::ExportDefaultSpecifier>(&specifier.base())) {
      props.push_back(key_value(default_key(), def->exported));
      continue;
    }
    const auto* one = kuv_ast::get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
    if (one == nullptr) continue;
    auto orig = ident_name(one->orig);
    if (!orig) return kuv_common::fail(std::move(orig).error());
    if (!one->exported) {
      props.push_back(shorthand(**orig));
      continue;
    }
    auto exported = ident_name(*one->exported);
    if (!exported) return kuv_common::fail(std::move(exported).error());
    props.push_back(key_value(**exported, **orig));
  }
  return {};
}

// A type-level declaration has nothing to return at run time, and nothing
// of the bundle could read it; loading refuses them, so meeting one here is
// a program the bundle cannot express.
kuv_common::Error type_level_export(const kuv_ast::Decl& decl) {
  std::string_view what = "a type-level declaration";
  switch (decl.kind()) {
    case kuv_ast::Decl::Kind::TsInterface: what = "an interface"; break;
    case kuv_ast::Decl::Kind::TsTypeAlias: what = "a type alias"; break;
    case kuv_ast::Decl::Kind::TsEnum: what = "an enum"; break;
    case kuv_ast::Decl::Kind::TsModule: what = "a namespace"; break;
    default: break;
  }
  return kuv_common::Error("a bundle wrapped in a function cannot export " + std::string(what));
}

}  // namespace

// Wraps whatever it is given; the choice is made by the pipeline step that calls it. Declarations
// lose their `export` and become statements of a function body, and the exported names become
// properties of the object it returns. `const a = 1; export { a as b };` becomes a call of a
// function holding `const a = 1; return { b: a };`.
kuv_common::Result<kuv_ast::Module> Bundler::may_wrap_with_iife(kuv_ast::Module module) const {
  kuv_utils::TopLevelAwait await_finder;
  // This has to come before the loop below, which moves the statements out of the module. An await
  // that stood at the top level is legal inside the function only if that function is async, and
  // the call then yields a promise.
  for (const kuv_ast::ModuleItem& item : module.body) await_finder.visit_module_item(item);

  std::vector<kuv_ast::Stmt> stmts;
  std::vector<kuv_ast::PropOrSpread> props;
  for (kuv_ast::ModuleItem& item : module.body) {
    if (auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base())) {
      stmts.push_back(std::move(*stmt));
      continue;
    }
    auto& decl = std::get<kuv_ast::ModuleDecl>(item.base());
    if (auto* exported = kuv_ast::get_node_if<kuv_ast::ExportDecl>(&decl.base())) {
      kuv_ast::Decl& inner = exported->decl;
      if (const auto* cls = kuv_ast::get_node_if<kuv_ast::ClassDecl>(&inner.base())) {
        props.push_back(shorthand(cls->ident));
      } else if (const auto* fn = kuv_ast::get_node_if<kuv_ast::FnDecl>(&inner.base())) {
        props.push_back(shorthand(fn->ident));
      } else if (const auto* var = kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::VarDecl>>(&inner.base())) {
        for (const kuv_ast::VarDeclarator& declarator : (*var)->decls) {
          // Every name a pattern binds is exported, not the pattern itself: `export const { a, b:
          // [c] } = o` adds a and c.
          for (const kuv_ast::Ident& bound : kuv_utils::find_pat_ids<kuv_ast::Ident>(declarator.name)) {
            props.push_back(shorthand(bound));
          }
        }
      } else {
        return kuv_common::fail(type_level_export(inner));
      }
      // The names were read above because this move empties the declaration.
      stmts.emplace_back(std::move(inner));
    } else if (const auto* named = kuv_ast::get_node_if<kuv_ast::NamedExport>(&decl.base())) {
      if (named->src) continue;
      if (auto listed = list_exports(*named, props); !listed)
        return kuv_common::fail(std::move(listed).error());
    } else if (auto* def = kuv_ast::get_node_if<kuv_ast::ExportDefaultDecl>(&decl.base())) {
      auto declare = [&](std::optional<kuv_ast::Ident>& name) -> kuv_ast::Ident {
        // An anonymous default still needs a binding for the returned object to read. The name is
        // written back through the reference, and the copy returned goes into the declaration, so
        // property and declaration share one identity.
        if (!name) name = kuv_ast::build::ident("_default_decl", kuv_common::SourceSpan().with_ctxt(fresh_context()));
        props.push_back(key_value(default_key(name->span), *name));
        return *name;
      };
      // The expression becomes a declaration, which binds its name in the function body: `export
      // default class {}` turns into `class _default_decl {}` with the property `default:
      // _default_decl`. Any other kind of default declaration adds neither statement nor property.
      if (auto* cls = kuv_ast::get_node_if<kuv_ast::ClassExpr>(&def->decl.base())) {
        kuv_ast::Ident name = declare(cls->ident);
        stmts.emplace_back(kuv_ast::Decl(kuv_ast::ClassDecl{
            .ident = std::move(name), .declare = false, .class_ = std::move(cls->class_)}));
      } else if (auto* fn = kuv_ast::get_node_if<kuv_ast::FnExpr>(&def->decl.base())) {
        kuv_ast::Ident name = declare(fn->ident);
        stmts.emplace_back(kuv_ast::Decl(kuv_ast::FnDecl{
            .ident = std::move(name), .declare = false, .function = std::move(fn->function)}));
      }
    } else if (auto* expr = kuv_ast::get_node_if<kuv_ast::ExportDefaultExpr>(&decl.base())) {
      const Id name(kuv_common::InternedStr("default"), fresh_context());
      props.push_back(shorthand(name.into_ident()));
      kuv_ast::ModuleItem declared = into_module_item(assign_to(std::move(*expr->expr), name),
                                                      kuv_common::HygieneContext::empty());
      stmts.push_back(std::move(std::get<kuv_ast::Stmt>(declared.base())));
    }
    // Imports, re-exports from other modules and the module-system forms
    // of type syntax leave nothing behind.
  }

  // The return goes last so that `const`, `let` and `class` bindings are initialised by the time
  // the object reads them.
  stmts.push_back(kuv_ast::Stmt(kuv_ast::ReturnStmt{
      .span = {},
      .arg = kuv_ast::build::boxed(kuv_ast::Expr(kuv_ast::ObjectLit{.span = {}, .props = std::move(props)})),
  }));
  // The body keeps the module's span, while the function and the call around it are new and have
  // none.
  kuv_ast::Function function{
      .params = {},
      .decorators = {},
      .span = {},
      .body = kuv_ast::BlockStmt{.span = module.span, .stmts = std::move(stmts)},
      .is_generator = false,
      .is_async = await_finder.seen_await,
  };
  // No parentheses are put into the tree here, although a printed statement that starts with
  // `function` would parse as a declaration.
  kuv_ast::Expr callee(kuv_ast::FnExpr{.ident = std::nullopt, .function = kuv_ast::build::boxed(std::move(function))});
  kuv_ast::CallExpr call{.span = {}, .callee = kuv_ast::Callee(kuv_ast::build::boxed(std::move(callee))), .args = {}};
  std::vector<kuv_ast::ModuleItem> body;
  body.emplace_back(kuv_ast::build::expr_stmt(kuv_ast::Expr(std::move(call))));
  return kuv_ast::Module{.span = {}, .body = std::move(body), .package = std::move(module.package)};
}

// The steps run in the order they are added here, and that order matters. Whether an optional step
// takes part is settled now from the configuration, not for each bundle. Several steps capture
// `this`, so the finalizer must stay at its address for as long as the pipeline is used.
Finalizer::Finalizer(Bundler& bundler) : bundler_(bundler) {
  const Config& config = bundler.config();
  // Reads of literal constants and of the linker's aliases replaced by what
  // they stand for, so that dead-code elimination then finds the
  // declarations unread. One pass over the items in order: a constant
  // recorded in one item is known in the items after it. An alias of a
  // binding the bundle assigns anywhere is a copy and stays.
  pipeline_.add_made_if(
      !config.skip_const_propagation,
      [this](Bundle& bundle) {
        // Kept in a member because the pass holds its address and goes on using it after this
        // function returns. It is collected anew for each bundle, as the assignments belong to
        // that module.
        assigned_ = kuv_utils::find_assigned_ids(bundle.module);
        return kuv_transforms_optimization::constant_propagation(&assigned_);
      },
      kuv_visit::Walk::Items);
  // What nothing reads removed, run after run until one removes nothing (an
  // unused function may be all that kept another in use); the runs are
  // bounded by what a run can remove, so a shaker that never settles is
  // reported instead of hanging the request.
  pipeline_.step_if(!config.skip_dce,
                    kuv_visit::name_of<kuv_transforms_optimization::simplify::dce::TreeShaker>(),
                    [this](Bundle& bundle) -> kuv_common::Result<void> {
                      namespace dce = kuv_transforms_optimization::simplify::dce;
                      // Top-level declarations are open to removal and no name is retained by
                      // configuration. On success the result is the count that is added to the
                      // bundler's tally of shaker runs.
                      auto shaken = dce::shake_to_fixed_point(
                          dce::dce(dce::Config{.names_to_retain = {},
                                               .remove_top_level = true,
                                               .collapse_unused_var_decls =
                                                   bundler_.config().collapse_unused_var_decls},
                                   bundler_.unresolved_mark()),
                          bundle.module);
                      if (!shaken) return internal_error(shaken.error().message);
                      bundler_.count_shaker_runs(*shaken);
                      return {};
                    });
  // Before hygiene, which keeps the text of what the bundle exports.
  pipeline_.step("exported_names", [this](Bundle& bundle) -> kuv_common::Result<void> {
    // Standing after propagation and shaking, it looks up only bindings that survived them, and
    // the `const` declarations it adds for second names pass through neither.
    return give_exported_names(bundler_, bundle.module);
  });
  pipeline_.step_if(
      !config.skip_hygiene, "hygiene", [this](Bundle& bundle) -> kuv_common::Result<void> {
        auto pass = kuv_transforms_base::hygiene::hygiene();
        pass.visit_mut_module(bundle.module);
        // The pass does not return its failure, so it must be asked after the walk. Its text and
        // position become an ordinary error that ends the run.
        if (auto refused = pass.refusal()) {
          return kuv_common::fail(said_at(bundler_, std::move(refused->text), refused->at));
        }
        return {};
      });
  pipeline_.step_if(config.module_type == ModuleType::Iife, "iife",
                    [this](Bundle& bundle) -> kuv_common::Result<void> {
                      // The module is moved out and put back only on success. After a failure the
                      // bundle holds a moved-from module, which is acceptable because the run
                      // stops and returns no bundles.
                      auto wrapped = bundler_.may_wrap_with_iife(std::move(bundle.module));
                      if (!wrapped) return kuv_common::fail(std::move(wrapped).error());
                      bundle.module = std::move(*wrapped);
                      return {};
                    });
  pipeline_.step_if(!config.skip_fixer, "fixer", [](Bundle& bundle) -> kuv_common::Result<void> {
    // Comes after the wrapping so that the call and function built there are visited as well.
    kuv_transforms_base::fixer::fixer(nullptr).visit_mut_module(bundle.module);
    return {};
  });
  pipeline_.step("runtime_helpers", [this](Bundle& bundle) -> kuv_common::Result<void> {
    auto record = entry_record(bundler_, bundle);
    if (!record) return kuv_common::fail(std::move(record).error());
    // What every merged module asked for, merged into the
    // entry's record.
    const kuv_transforms_base::helpers::Helpers& used = *record->runtime_helpers;
    // The scope must be in place before the injection. Shaking and hygiene are already over, so
    // neither of them sees what is injected.
    kuv_transforms_base::helpers::HelpersScope helpers(used);
    kuv_transforms_base::helpers::inject_helpers(bundler_.unresolved_mark())
        .visit_mut_module(bundle.module);
    for (size_t i = 0; i < kuv_transforms_base::helpers::kHelperCount; ++i) {
      if (!used.is_used(i)) continue;
      // Text and name go in as a pair, text first, under the same index. With helpers 2 and 5 in
      // use, the list grows by text 2, name 2, text 5, name 5.
      bundle.added_code.push_back(kuv_transforms_base::helpers::helper_text(i));
      bundle.added_code.push_back(kuv_transforms_base::helpers::kHelperNames[i]);
    }
    return {};
  });
  pipeline_.step("bundle_kind", [this](Bundle& bundle) -> kuv_common::Result<void> {
    // The kind is tested once on entry. A library that becomes a named bundle further down does
    // not come back through this branch.
    if (std::holds_alternative<BundleNamed>(bundle.kind)) {
      auto record = entry_record(bundler_, bundle);
      if (!record) return kuv_common::fail(std::move(record).error());
      if (record->helpers->require()) bundle.added_code.push_back(require_helper_text());
      return record->helpers->add_to(bundle.module.body);
    }
    if (const auto* lib = std::get_if<BundleLib>(&bundle.kind)) {
      // As this is the last step, the digest covers the module after all the tree changes above,
      // though still with its imports as written.
      auto digest = hash::calc_hash(bundler_.registry(), bundle.module);
      if (!digest) return kuv_common::fail(std::move(digest).error());
      auto renamed = hash::hashed_path(lib->name, *digest);
      if (!renamed) return kuv_common::fail(std::move(renamed).error());
      // The order of these two lines matters. Assigning the new kind destroys the library
      // alternative that `lib` points to, and it also moves the path away, so the map must be
      // filled first.
      lib_paths_.insert_or_assign(lib->name, *renamed);
      bundle.kind = BundleNamed{std::move(*renamed)};
    }
    return {};
  });
}

kuv_common::Result<std::vector<Bundle>> Finalizer::run(std::vector<Bundle> bundles) {
  // Paths from an earlier run would otherwise redirect imports to files that this run does not
  // produce.
  lib_paths_.clear();
  std::vector<Bundle> finished;
  finished.reserve(bundles.size());
  for (Bundle& bundle : bundles) {
    // Installed for one bundle at a time and released at the end of each turn, also when a step
    // fails.
    kuv_common::HygieneScope installed(bundler_.globals());
    if (auto done = pipeline_.run(bundle); !done) return kuv_common::fail(std::move(done).error());
    finished.push_back(std::move(bundle));
  }
  // A bundle on its own imports no other bundle.
  if (finished.size() == 1) return finished;
  // This needs a round of its own: the first bundle may import the second, whose hashed path is
  // known only once the second has gone through the pipeline.
  for (Bundle& bundle : finished) {
    auto renamed = rename_imports(bundle);
    if (!renamed) return kuv_common::fail(std::move(renamed).error());
  }
  return finished;
}

kuv_common::Result<void> Finalizer::rename_imports(Bundle& bundle) const {
  auto record = entry_record(bundler_, bundle);
  if (!record) return kuv_common::fail(std::move(record).error());
  // A reference into the record, which has to stay alive until the loop is done.
  const kuv_common::FileName& base = record->source_file->name();
  // Without a real file there is no folder to say the new path from.
  if (!base.is_real()) {
    hash::trace_error("Cannot rename: not a real file");
    return {};
  }
  // A name without a parent folder stands for itself. Bytes that are not valid UTF-8 are replaced
  // instead of causing a failure.
  const std::string dir =
      kuv_common::decode_utf8_lossy(kuv_common::path_parent(base.text()).value_or(base.text()));
  for (kuv_ast::ModuleItem& item : bundle.module.body) {
    // Points into the tree, so the assignment at the end of the loop changes the import itself.
    kuv_ast::Str* src = import_source(item);
    if (src == nullptr) continue;
    // An import that does not resolve is not one of a bundle's.
    auto resolved = bundler_.resolver().resolve(base, src->value.view());
    if (!resolved) continue;
    if (!resolved->is_real()) return kuv_common::fail("rename_bundles called with non-path module");
    const auto target = lib_paths_.find(resolved->text());
    // The map is keyed by the library's name before hashing, so the resolved path must equal that
    // name exactly. Imports of anything else keep their text.
    if (target == lib_paths_.end()) continue;
    src->value = kuv_common::InternedStr(hash::relative_import(dir, target->second));
  }
  return {};
}

kuv_common::Result<std::vector<Bundle>> Bundler::finalize(std::vector<Bundle> bundles) {
  // A new finalizer for each call means that no library paths or collected assignments carry over
  // between calls.
  return Finalizer(*this).run(std::move(bundles));
}

}  // namespace kuv_bundler
