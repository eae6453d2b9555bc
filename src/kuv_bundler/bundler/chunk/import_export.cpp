// Import and export declarations of an ES module turned into plain
// statements for merging: aliases that bind each imported name to the
// exporter's binding through hygiene contexts, and lists that record which
// local binding stands behind each exported name.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_bundler/bundler/chunk/merge.hpp"
#include "kuv_bundler/internal_error.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_utils/collectors.hpp"

namespace kuv_bundler {

namespace {

using kuv_ast::get_node_if;
using kuv_common::HygieneContext;
using kuv_common::InternedStr;

const kuv_ast::Ident* ident_of(const kuv_ast::ModuleExportName& name) {
  return get_node_if<kuv_ast::Ident>(&name.base());
}

// `export { local as exported }` without source, made by the linker.
kuv_ast::ModuleItem export_list(kuv_common::SourceSpan span,
                                std::vector<std::pair<kuv_ast::Ident, kuv_ast::Ident>> names) {
  std::vector<kuv_ast::ExportSpecifier> specifiers;
  specifiers.reserve(names.size());
  for (auto& [local, exported] : names) {
    specifiers.emplace_back(kuv_ast::ExportNamedSpecifier{
        .span = {},
        .orig = kuv_ast::ModuleExportName(std::move(local)),
        .exported = kuv_ast::ModuleExportName(std::move(exported)),
        .is_type_only = false,
    });
  }
  return kuv_ast::ModuleItem(kuv_ast::ModuleDecl(kuv_ast::NamedExport{
      .span = span,
      .specifiers = std::move(specifiers),
      .src = std::nullopt,
      .type_only = false,
      .asserts = std::nullopt,
  }));
}

class ImportExportHandler {
 public:
  ImportExportHandler(const Bundler& bundler, const TransformedModule& info,
                      std::vector<kuv_ast::ModuleItem>& extra_items,
                      std::vector<HeldAlias>* held)
      : bundler_(bundler),
        info_(info),
        extra_items_(extra_items),
        held_(held),
        imports_(info.imports->specifiers),
        reexports_(info.exports->reexports),
        link_ctxt_(bundler.link_ctxt()),
        default_local_(InternedStr("default"), info.local_ctxt()),
        default_export_(InternedStr("default"), info.export_ctxt()) {}

  // When the declarations call for no more items than there are, the
  // rewrite writes its items over the group's own as it reads them. A new
  // list for each module took fresh room in the regions while the loaded
  // list's room, in regions its load had filled and no thread fills any
  // more, stayed a hole until merging emptied whole regions: over the node
  // benchmark's program, some 13 regions more at preparation's end, enough
  // to map one more chunk of them.
  kuv_common::Result<std::vector<kuv_ast::ModuleItem>> run(std::vector<kuv_ast::ModuleItem> group) {
    const size_t made = items_made(group, held_ != nullptr);
    if (made > group.size()) {
      out_.reserve(made);
      return rewrite_into_out(group, 0);
    }
    // Items before `written` are the rewrite's; from `read` on, the group's
    // still to be read. `out_` holds what one declaration emitted, which
    // stands before the declaration where it stays.
    size_t written = 0;
    for (size_t read = 0; read < group.size(); ++read) {
      kuv_ast::ModuleItem& item = group[read];
      bool keep = true;
      if (auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base())) {
        placed_ = written;
        auto done = module_decl(*decl);
        if (!done) return kuv_common::fail(std::move(done).error());
        keep = *done;
      }
      const size_t count = out_.size() + (keep ? 1 : 0);
      if (written + count > read + 1) {
        // More than the count foretold: the rest goes to a list of its own.
        std::vector<kuv_ast::ModuleItem> emitted = std::exchange(out_, {});
        out_.reserve(group.size() + emitted.size());
        for (size_t i = 0; i < written; ++i) out_.push_back(std::move(group[i]));
        for (kuv_ast::ModuleItem& one : emitted) out_.push_back(std::move(one));
        if (keep) out_.push_back(std::move(item));
        placed_ = 0;
        return rewrite_into_out(group, read + 1);
      }
      for (kuv_ast::ModuleItem& one : out_) group[written++] = std::move(one);
      out_.clear();
      if (keep) {
        if (written != read) group[written] = std::move(item);
        ++written;
      }
    }
    group.erase(group.begin() + static_cast<ptrdiff_t>(written), group.end());
    return group;
  }

 private:
  // The rewrite of the group's items from `from` on, appended to `out_`.
  kuv_common::Result<std::vector<kuv_ast::ModuleItem>> rewrite_into_out(
      std::vector<kuv_ast::ModuleItem>& group, size_t from) {
    for (size_t read = from; read < group.size(); ++read) {
      kuv_ast::ModuleItem& item = group[read];
      auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
      if (decl == nullptr) {
        out_.push_back(std::move(item));
        continue;
      }
      auto done = module_decl(*decl);
      if (!done) return kuv_common::fail(std::move(done).error());
      if (*done) out_.push_back(std::move(item));
    }
    return std::move(out_);
  }

  // How many items the rewrite of `group` makes, as far as the declarations
  // tell without rewriting them: every statement stays, an import or
  // `export { }` declaration adds an alias a name, a default export its
  // declaration and two aliases, an exported declaration itself and an
  // alias for each declared name. The list gets that room at once: grown as
  // it filled, a module with imports had its list made twice, the second
  // up to twice the size it needed. Held aliases take no room; what an
  // `export { } from` a package or a CommonJS module makes is counted as
  // before.
  static size_t items_made(const std::vector<kuv_ast::ModuleItem>& group, bool aliases_held) {
    size_t made = 0;
    for (const kuv_ast::ModuleItem& item : group) {
      ++made;
      const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
      if (decl == nullptr) continue;
      if (const auto* named = get_node_if<kuv_ast::NamedExport>(&decl->base())) {
        if (!aliases_held || named->src) made += named->specifiers.size() + 1;
        continue;
      }
      if (aliases_held) continue;
      if (const auto* import = get_node_if<kuv_ast::ImportDecl>(&decl->base())) {
        made += import->specifiers.size();
      } else if (get_node_if<kuv_ast::ExportDefaultExpr>(&decl->base()) != nullptr ||
                 get_node_if<kuv_ast::ExportDefaultDecl>(&decl->base()) != nullptr) {
        made += 2;
      } else if (const auto* exported = get_node_if<kuv_ast::ExportDecl>(&decl->base())) {
        const auto* var = get_node_if<kuv_ast::Box<kuv_ast::VarDecl>>(&exported->decl.base());
        made += var != nullptr ? (*var)->decls.size() : 1;
      }
    }
    return made;
  }

  // Rewrites one declaration; true when the declaration itself stays at its
  // place (after what the rewrite emitted).
  kuv_common::Result<bool> module_decl(kuv_ast::ModuleDecl& decl) {
    if (auto* import = get_node_if<kuv_ast::ImportDecl>(&decl.base())) return import_decl(*import);
    if (auto* expr = get_node_if<kuv_ast::ExportDefaultExpr>(&decl.base())) {
      if (get_node_if<kuv_ast::Ident>(&expr->expr->base()) != nullptr) {
        copy(std::move(*expr->expr), expr->span);
      } else {
        alias(std::move(*expr->expr), default_local_);
      }
      export_default(expr->span);
      return false;
    }
    if (auto* def = get_node_if<kuv_ast::ExportDefaultDecl>(&decl.base())) {
      export_default_decl(*def);
      return false;
    }
    if (auto* exported = get_node_if<kuv_ast::ExportDecl>(&decl.base())) {
      export_decl(*exported);
      return false;
    }
    if (auto* named = get_node_if<kuv_ast::NamedExport>(&decl.base())) return named_export(*named);
    // `export * from` stays for merging to remove; which re-exporter passes
    // which names on was recorded when the bundle was planned.
    return true;
  }

  // import ... from 's'
  kuv_common::Result<bool> import_decl(kuv_ast::ImportDecl& decl) {
    const InternedStr src = decl.src->value;
    if (Bundler::is_external(src.view())) return true;
    const Source* source = imports_.find(src);
    if (source != nullptr && !is_es_module(source->module_id)) return true;
    for (kuv_ast::ImportSpecifier& specifier : decl.specifiers) {
      if (auto* named = get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
        if (!named->imported) continue;
        const kuv_ast::Ident* imported = ident_of(*named->imported);
        if (imported == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        alias(*imported, Id(named->local));
      } else if (auto* def = get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
        alias(kuv_ast::Ident::new_(InternedStr("default"), decl.span), Id(def->local));
      } else if (auto* ns = get_node_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base())) {
        if (source == nullptr) continue;
        auto mod = namespace_object(source->module_id);
        if (!mod) return kuv_common::fail(std::move(mod).error());
        alias(*mod, Id(ns->local));
      }
    }
    // What is left imports for its effects only; merging removes it.
    decl.specifiers.clear();
    return true;
  }

  kuv_common::Result<Id> namespace_object(ModuleId id) const {
    std::optional<Id> mod = bundler_.scope().wrapped_esm_id(id);
    if (!mod) {
      return internal_error("a namespace import is kept, but its module is not marked to be wrapped");
    }
    return *mod;
  }

  void export_default_decl(kuv_ast::ExportDefaultDecl& def) {
    if (auto* fn = get_node_if<kuv_ast::FnExpr>(&def.decl.base())) {
      // A nameless default function gets a name no other module's can be;
      // overload signatures and their implementation share the first one's.
      const bool overload = default_function_.has_value();
      if (!overload) {
        default_function_ =
            fn->ident ? *fn->ident
                      : kuv_ast::Ident::new_(InternedStr("default"),
                                             kuv_common::SourceSpan().with_ctxt(fresh_context()));
      }
      kuv_ast::Ident name = fn->ident ? std::move(*fn->ident) : *default_function_;
      emit(kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::FnDecl{
          .ident = std::move(name), .declare = false, .function = std::move(fn->function)})));
      if (overload) return;
      alias(*default_function_, default_local_);
    } else if (auto* cls = get_node_if<kuv_ast::ClassExpr>(&def.decl.base())) {
      if (cls->ident) {
        kuv_ast::Ident value = *cls->ident;
        emit(kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::ClassDecl{
            .ident = std::move(*cls->ident), .declare = false, .class_ = std::move(cls->class_)})));
        alias(value, default_local_);
      } else {
        alias(kuv_ast::Expr(std::move(*cls)), default_local_);
      }
    } else if (auto* iface = get_node_if<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(&def.decl.base())) {
      kuv_ast::Ident value = (*iface)->id;
      emit(kuv_ast::Stmt(kuv_ast::Decl(std::move(*iface))));
      alias(value, default_local_);
    }
    export_default(def.span);
  }

  // `const default[export] = default[local]`, and the export list naming it.
  void export_default(kuv_common::SourceSpan span) {
    alias(default_local_, default_export_);
    extra_items_.push_back(export_list(span.with_ctxt(link_ctxt_),
                                       {{default_local_.into_ident(), default_export_.into_ident()}}));
  }

  void export_decl(kuv_ast::ExportDecl& exported) {
    kuv_ast::Decl& decl = exported.decl;
    std::vector<kuv_ast::Ident> names;
    if (auto* var = get_node_if<kuv_ast::Box<kuv_ast::VarDecl>>(&decl.base())) {
      for (const kuv_ast::VarDeclarator& declarator : (*var)->decls) {
        for (kuv_ast::Ident& name : kuv_utils::find_pat_ids<kuv_ast::Ident>(declarator.name)) {
          names.push_back(std::move(name));
        }
      }
    } else if (auto* cls = get_node_if<kuv_ast::ClassDecl>(&decl.base())) {
      names.push_back(cls->ident);
    } else if (auto* fn = get_node_if<kuv_ast::FnDecl>(&decl.base())) {
      // Overload signatures and their implementation declare one function:
      // its name is aliased and listed once, at the first of them.
      if (!overloaded_.insert(fn->ident.sym).second) {
        emit(kuv_ast::Stmt(std::move(decl)));
        return;
      }
      names.push_back(fn->ident);
    } else if (auto* iface = get_node_if<kuv_ast::Box<kuv_ast::TsInterfaceDecl>>(&decl.base())) {
      names.push_back((*iface)->id);
    } else if (auto* type = get_node_if<kuv_ast::Box<kuv_ast::TsTypeAliasDecl>>(&decl.base())) {
      names.push_back((*type)->id);
    } else {
      // Enums and namespaces are not exported from a bundle.
      return;
    }
    emit(kuv_ast::Stmt(std::move(decl)));
    std::vector<std::pair<kuv_ast::Ident, kuv_ast::Ident>> listed;
    listed.reserve(names.size());
    for (kuv_ast::Ident& name : names) {
      kuv_ast::Ident in_export = name;
      in_export.span.ctxt = info_.export_ctxt();
      alias(name, Id(in_export));
      listed.emplace_back(std::move(name), std::move(in_export));
    }
    extra_items_.push_back(export_list(exported.span.with_ctxt(link_ctxt_), std::move(listed)));
  }

  // export { ... } [from 's']
  kuv_common::Result<bool> named_export(kuv_ast::NamedExport& named) {
    if (named.src) {
      const InternedStr src = (*named.src)->value;
      if (Bundler::is_external(src.view())) {
        if (auto done = bind_from_package(named); !done)
          return kuv_common::fail(std::move(done).error());
        return true;
      }
      const Source* source = reexports_.find(src);
      if (source != nullptr && !is_es_module(source->module_id)) {
        if (auto done = commonjs_reexport(named, *source); !done) {
          return kuv_common::fail(std::move(done).error());
        }
        return false;
      }
    }
    for (const kuv_ast::ExportSpecifier& specifier : named.specifiers) {
      if (const auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base())) {
        const kuv_ast::Ident* orig = ident_of(one->orig);
        if (orig == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        if (!one->exported) continue;
        const kuv_ast::Ident* exported = ident_of(*one->exported);
        if (exported == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        alias(*orig, Id(*exported));
      } else if (const auto* def = get_node_if<kuv_ast::ExportDefaultSpecifier>(&specifier.base())) {
        alias(default_local_, Id(def->exported));
      } else if (const auto* ns =
                     get_node_if<kuv_ast::ExportNamespaceSpecifier>(&specifier.base())) {
        const kuv_ast::Ident* name = ident_of(ns->name);
        if (name == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        if (!named.src) continue;
        const Source* source = reexports_.find((*named.src)->value);
        if (source == nullptr) continue;
        std::optional<Id> mod = bundler_.scope().wrapped_esm_id(source->module_id);
        if (!mod) {
          kuv_common::internal_failure(
              "internal error: entered unreachable code: Modules reexported with `export * as foo "
              "from './foo'` should be marked as a wrapped esm");
        }
        extra_items_.push_back(into_module_item(assign_to(*mod, Id(*name)), link_ctxt_));
        kuv_ast::Ident mod_ident = mod->into_ident();
        kuv_ast::Ident ns_ident = *name;
        auto list = export_list(ns->span, {{std::move(mod_ident), std::move(ns_ident)}});
        auto& decl = std::get<kuv_ast::NamedExport>(
            std::get<kuv_ast::ModuleDecl>(list.base()).base());
        std::get<kuv_ast::ExportNamedSpecifier>(decl.specifiers.front().base()).span = ns->span;
        extra_items_.push_back(std::move(list));
      }
    }
    return true;
  }

  // Names passed on from a package are bound by importing them from it in
  // this module: an alias would refer to a binding nothing declares.
  kuv_common::Result<void> bind_from_package(const kuv_ast::NamedExport& named) {
    std::vector<kuv_ast::ImportSpecifier> bound;
    for (const kuv_ast::ExportSpecifier& specifier : named.specifiers) {
      if (const auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base())) {
        const kuv_ast::Ident* orig = ident_of(one->orig);
        if (orig == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        const kuv_ast::Ident* exported = one->exported ? ident_of(*one->exported) : orig;
        if (exported == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        bound.emplace_back(kuv_ast::ImportNamedSpecifier{
            .span = one->span,
            .local = *exported,
            .imported = kuv_ast::ModuleExportName(*orig),
            .is_type_only = false,
        });
      } else if (const auto* def = get_node_if<kuv_ast::ExportDefaultSpecifier>(&specifier.base())) {
        bound.emplace_back(kuv_ast::ImportDefaultSpecifier{.span = def->exported.span,
                                                           .local = def->exported});
      } else if (const auto* ns =
                     get_node_if<kuv_ast::ExportNamespaceSpecifier>(&specifier.base())) {
        const kuv_ast::Ident* name = ident_of(ns->name);
        if (name == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        // A namespace import stands alone in its declaration.
        emit_import(named, {kuv_ast::ImportSpecifier(
                               kuv_ast::ImportStarAsSpecifier{.span = ns->span, .local = *name})});
      }
    }
    if (!bound.empty()) emit_import(named, std::move(bound));
    return {};
  }

  void emit_import(const kuv_ast::NamedExport& named,
                   std::vector<kuv_ast::ImportSpecifier> specifiers) {
    out_.emplace_back(kuv_ast::ModuleDecl(kuv_ast::ImportDecl{
        .span = named.span,
        .specifiers = std::move(specifiers),
        .src = kuv_ast::build::boxed(**named.src),
        .type_only = false,
        .asserts = std::nullopt,
    }));
  }

  // `export { ... } from` a CommonJS module: one declaration that loads it
  // and reads each name off what it exports.
  kuv_common::Result<void> commonjs_reexport(const kuv_ast::NamedExport& named,
                                             const Source& source) {
    const kuv_ast::Ident module = kuv_ast::Ident::new_(
        InternedStr("_cjs_module_"),
        kuv_common::SourceSpan().with_ctxt(fresh_context()));
    auto module_expr = [&] { return kuv_ast::Expr(module); };
    auto member = [&](const kuv_ast::Ident& prop) {
      return kuv_ast::Expr(kuv_ast::MemberExpr{
          .span = {},
          .obj = kuv_ast::build::boxed(module_expr()),
          .prop = kuv_ast::MemberProp(kuv_ast::Ident::new_(prop.sym, {})),
      });
    };
    std::vector<kuv_ast::VarDeclarator> decls;
    const kuv_ast::Ident load = kuv_ast::Ident::new_(
        InternedStr("load"), kuv_common::SourceSpan().with_ctxt(source.export_ctxt));
    decls.push_back(assign_to(kuv_ast::Expr(kuv_ast::build::call(kuv_ast::Expr(load), {})),
                              Id(module)));
    for (const kuv_ast::ExportSpecifier& specifier : named.specifiers) {
      if (const auto* def = get_node_if<kuv_ast::ExportDefaultSpecifier>(&specifier.base())) {
        decls.push_back(assign_to(member(kuv_ast::build::ident("default")), Id(def->exported)));
      } else if (const auto* ns =
                     get_node_if<kuv_ast::ExportNamespaceSpecifier>(&specifier.base())) {
        const kuv_ast::Ident* name = ident_of(ns->name);
        if (name == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        decls.push_back(assign_to(module_expr(), Id(*name)));
      } else {
        const auto& one = std::get<kuv_ast::ExportNamedSpecifier>(specifier.base());
        const kuv_ast::Ident* orig = ident_of(one.orig);
        if (orig == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        const kuv_ast::Ident* exported = one.exported ? ident_of(*one.exported) : orig;
        if (exported == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        decls.push_back(assign_to(member(*orig), Id(*exported)));
      }
    }
    emit(kuv_ast::Stmt(kuv_ast::Decl(kuv_ast::build::boxed(kuv_ast::VarDecl{
        .span = {}, .kind = kuv_ast::VarDeclKind::Const, .declare = false,
        .decls = std::move(decls)}))));
    return {};
  }

  bool is_es_module(ModuleId id) const {
    std::optional<TransformedModule> module = bundler_.scope().get_module(id);
    if (!module) kuv_common::internal_failure("Module " + id.display() + " is not registered");
    return module->is_es6;
  }

  template <class Value>
  void alias(Value value, const Id& target) {
    if constexpr (std::is_same_v<Value, kuv_ast::Ident> || std::is_same_v<Value, Id>) {
      if (held_ != nullptr) {
        kuv_ast::Ident name = [&] {
          if constexpr (std::is_same_v<Value, Id>) {
            return value.into_ident();
          } else {
            return std::move(value);
          }
        }();
        held_->push_back(
            HeldAlias{.before = placed_ + out_.size(), .value = std::move(name), .target = target});
        return;
      }
    }
    out_.push_back(into_module_item(assign_to(std::move(value), target), link_ctxt_));
  }

  void emit(kuv_ast::Stmt stmt) { out_.emplace_back(std::move(stmt)); }

  // `export default x` takes x's value when the statement runs, as
  // `const default = x` written there would: an alias declaration with the
  // statement's positions, which the alias inliner takes for a copy.
  void copy(kuv_ast::Expr value, kuv_common::SourceSpan span) {
    kuv_ast::ModuleItem declared =
        into_module_item(assign_to(std::move(value), default_local_), link_ctxt_);
    auto& stmt = std::get<kuv_ast::Stmt>(declared.base());
    auto& var =
        *std::get<kuv_ast::Box<kuv_ast::VarDecl>>(std::get<kuv_ast::Decl>(stmt.base()).base());
    var.span = span.with_ctxt(link_ctxt_);
    out_.push_back(std::move(declared));
  }

  const Bundler& bundler_;
  const TransformedModule& info_;
  std::vector<kuv_ast::ModuleItem>& extra_items_;
  std::vector<HeldAlias>* held_;
  const SourceIndex imports_;
  const SourceIndex reexports_;
  const HygieneContext link_ctxt_;
  const Id default_local_;
  const Id default_export_;
  // Items of the rewrite that stand before those in `out_`, written over
  // the group's own (`run`).
  size_t placed_ = 0;
  std::vector<kuv_ast::ModuleItem> out_;
  // Exported functions already aliased: a later declaration of one of them
  // is an overload signature or the implementation that follows them.
  std::unordered_set<InternedStr> overloaded_;
  // The name of the default-exported function, once one is met.
  std::optional<kuv_ast::Ident> default_function_;
};

}  // namespace

kuv_common::Result<std::vector<kuv_ast::ModuleItem>> Bundler::handle_imports_and_exports(
    const TransformedModule& info, std::vector<kuv_ast::ModuleItem> group,
    std::vector<kuv_ast::ModuleItem>& extra_items) const {
  return ImportExportHandler(*this, info, extra_items, nullptr).run(std::move(group));
}

kuv_common::Result<std::vector<kuv_ast::ModuleItem>> Bundler::handle_imports_and_exports(
    const TransformedModule& info, std::vector<kuv_ast::ModuleItem> group,
    std::vector<kuv_ast::ModuleItem>& extra_items, std::vector<HeldAlias>& held) const {
  return ImportExportHandler(*this, info, extra_items, &held).run(std::move(group));
}

}  // namespace kuv_bundler
