#include "kuv_bundler/bundler/import.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "kuv_ast/build.hpp"
#include "kuv_bundler/job_state.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_bundler {

namespace {


kuv_common::HygieneContext context_of(kuv_common::HygieneMark mark) {
  return kuv_common::HygieneContext::empty().apply_mark(mark);
}

// Types name the members of a namespace import `ns.T`. In the bundle `ns`
// is no module of types but at most an object of values, and `T` is a
// declaration of the bundle itself: the name becomes `T` in the export
// context of the module imported, as a named import of it would be read.
class NamespaceTypeNames : public kuv_visit::VisitMut<NamespaceTypeNames> {
 public:
  explicit NamespaceTypeNames(const std::unordered_map<Id, kuv_common::HygieneContext>& exported)
      : exported_(exported) {}

  void visit_mut_ts_entity_name(kuv_ast::TsEntityName& name) {
    if (auto* qualified = kuv_ast::get_node_if<kuv_ast::Box<kuv_ast::TsQualifiedName>>(&name.base())) {
      const auto* left = kuv_ast::get_node_if<kuv_ast::Ident>(&(*qualified)->left.base());
      if (left != nullptr) {
        if (auto found = exported_.find(Id(*left)); found != exported_.end()) {
          kuv_ast::Ident member = (*qualified)->right;
          member.span = member.span.with_ctxt(found->second);
          name = kuv_ast::TsEntityName(std::move(member));
          return;
        }
      }
    }
    kuv_visit::visit_mut_ts_entity_name(*this, name);
  }

 private:
  const std::unordered_map<Id, kuv_common::HygieneContext>& exported_;
};

const kuv_ast::ImportStarAsSpecifier* as_namespace(const kuv_ast::ImportSpecifier& specifier) {
  return kuv_ast::get_node_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base());
}

// Drops empty statements and declarators that earlier rewrites left without
// a binding, and variable statements left without declarators.
void drop_placeholders(std::vector<kuv_ast::ModuleItem>& items) {
  auto var_decl_of = [](kuv_ast::ModuleItem& item) -> kuv_ast::VarDecl* {
    auto* stmt = kuv_ast::get_node_if<kuv_ast::Stmt>(&item.base());
    auto* decl = stmt != nullptr ? kuv_ast::get_node_if<kuv_ast::Decl>(&stmt->base()) : nullptr;
    return decl != nullptr ? kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base()) : nullptr;
  };
  for (kuv_ast::ModuleItem& item : items) {
    if (kuv_ast::VarDecl* var = var_decl_of(item)) {
      std::erase_if(var->decls, [](const kuv_ast::VarDeclarator& declarator) {
        return kuv_ast::get_node_if<kuv_ast::Invalid>(&declarator.name.base()) != nullptr;
      });
    }
  }
  std::erase_if(items, [&](kuv_ast::ModuleItem& item) {
    const auto* stmt = kuv_ast::get_node_if<kuv_ast::Stmt>(&item.base());
    if (stmt != nullptr && kuv_ast::get_node_if<kuv_ast::EmptyStmt>(&stmt->base()) != nullptr) {
      return true;
    }
    const kuv_ast::VarDecl* var = var_decl_of(item);
    return var != nullptr && var->decls.empty();
  });
}

}  // namespace

size_t RawImports::insert(const kuv_ast::ImportDecl& decl) {
  const auto [held, added] = held_.try_emplace(decl.src->value, imports.size());
  if (added) {
    imports.push_back(decl);
    return held->second;
  }
  std::vector<kuv_ast::ImportSpecifier>& specifiers = imports[held->second].specifiers;
  specifiers.insert(specifiers.end(), decl.specifiers.begin(), decl.specifiers.end());
  return held->second;
}

kuv_ast::ImportDecl* RawImports::find(kuv_common::InternedStr src) {
  const auto held = held_.find(src);
  return held != held_.end() ? &imports[held->second] : nullptr;
}

ImportHandler::ImportHandler(Bundler& bundler, kuv_common::FileName path,
                             kuv_common::HygieneContext module_local_ctxt)
    : bundler_(bundler), path_(std::move(path)), module_local_ctxt_(module_local_ctxt) {}

void ImportHandler::fail(std::string message) {
  if (!error_) error_.emplace(std::move(message));
}

std::optional<ModuleContexts> ImportHandler::ctxt_for(kuv_common::InternedStr src) {
  if (Bundler::is_external(src.view())) return std::nullopt;
  if (auto known = contexts_.find(src); known != contexts_.end()) return known->second;
  std::optional<ModuleContexts> contexts;
  // A source that does not resolve fails the module when its imports are
  // resolved; until then it simply names no module.
  if (auto file = bundler_.resolve(path_, src.view())) {
    const ModuleMarks marks = bundler_.scope().id_generator().gen(*file);
    contexts = ModuleContexts{.local = context_of(marks.local_mark),
                              .exported = context_of(marks.export_mark)};
  }
  contexts_.emplace(src, contexts);
  return contexts;
}

void ImportHandler::mark_as_cjs(kuv_common::InternedStr src) {
  auto file = bundler_.resolve(path_, src.view());
  if (!file) return;
  bundler_.scope().mark_as_cjs(bundler_.scope().id_generator().gen(*file).id);
}

kuv_common::Result<void> ImportHandler::walk(std::vector<kuv_ast::ModuleItem>& items,
                                             bool second_pass) {
  second_pass_ = second_pass;
  top_level_ = true;
  for (kuv_ast::ModuleItem& item : items) {
    visit_mut_module_item(item);
    if (error_) return kuv_common::fail(*error_);
  }
  drop_placeholders(items);
  return {};
}

kuv_common::Result<void> ImportHandler::first_pass(std::vector<kuv_ast::ModuleItem>& items) {
  if (auto done = walk(items, false); !done) return done;
  settle_namespaces();
  return {};
}

kuv_common::Result<void> ImportHandler::second_pass(std::vector<kuv_ast::ModuleItem>& items) {
  // The second walk rewrites the members read of namespaces that are taken
  // apart, and meets `require` declarators again; without either it would
  // change nothing, and most modules import no namespace.
  if (!namespace_uses_.empty() || bundler_.config().handle_require) {
    if (auto done = walk(items, true); !done) return done;
  }
  finish_deglob();
  // Namespaces of bundled modules, for the names their members take in
  // types.
  std::unordered_map<Id, kuv_common::HygieneContext> exported;
  for (const auto& [local, ns] : namespaces_) {
    if (const std::optional<ModuleContexts> contexts = ctxt_for(ns.src)) {
      exported.emplace(local, contexts->exported);
    }
  }
  if (!exported.empty()) {
    NamespaceTypeNames names(exported);
    for (kuv_ast::ModuleItem& item : items) names.visit_mut_module_item(item);
  }
  return {};
}

void ImportHandler::analyze_import(kuv_ast::ImportDecl& decl) {
  const kuv_common::InternedStr src = decl.src->value;
  if (const std::optional<ModuleContexts> contexts = ctxt_for(src)) {
    const kuv_common::HygieneContext exported = contexts->exported;
    decl.span = decl.span.with_ctxt(exported);
    for (kuv_ast::ImportSpecifier& specifier : decl.specifiers) {
      if (auto* named = kuv_ast::get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
        import_contexts_[Id(named->local)] = exported;
        if (!named->imported) {
          kuv_ast::Ident imported = named->local;
          imported.span = imported.span.with_ctxt(exported);
          named->imported = kuv_ast::ModuleExportName(std::move(imported));
        } else if (auto* name = kuv_ast::get_node_if<kuv_ast::Ident>(&named->imported->base())) {
          name->span = name->span.with_ctxt(exported);
        } else {
          fail(std::string(kModuleStringNames));
          return;
        }
      } else if (auto* def =
                     kuv_ast::get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
        import_contexts_[Id(def->local)] = def->local.span.ctxt;
      } else if (const auto* ns = as_namespace(specifier)) {
        import_contexts_[Id(ns->local)] = exported;
      }
    }
  }
  const size_t entry = info_.insert(decl);
  for (const kuv_ast::ImportSpecifier& specifier : decl.specifiers) {
    if (const auto* ns = as_namespace(specifier)) {
      namespaces_.insert_or_assign(Id(ns->local),
                                   NamespaceImport{.src = src, .sole = decl.specifiers.size() == 1});
      namespace_entries_[ns->local.sym].emplace_back(entry, ns->local.span.ctxt);
    }
  }
}

void ImportHandler::settle_namespaces() {
  // A namespace never read as ns.name is used whole or not at all. One read
  // as ns.name beside other specifiers of its declaration is built whole
  // too: that declaration cannot turn into named imports alone.
  for (const auto& [local, ns] : namespaces_) {
    const bool used = namespace_uses_.contains(local);
    if (used != ns.sole) info_.whole_namespaces.insert(ns.src);
  }
  // A source built whole for one namespace is built whole for all: no
  // member of any namespace of it is rewritten then.
  for (const auto& [local, ns] : namespaces_) {
    if (info_.whole_namespaces.contains(ns.src)) namespace_uses_.erase(local);
  }
}

void ImportHandler::deglob_import(kuv_ast::ImportDecl& decl) {
  const kuv_common::InternedStr src = decl.src->value;
  if (info_.whole_namespaces.contains(src) || decl.specifiers.size() != 1) return;
  const auto* ns = as_namespace(decl.specifiers.front());
  if (ns == nullptr) return;
  auto uses = namespace_uses_.find(Id(ns->local));
  if (uses == namespace_uses_.end()) return;
  std::vector<kuv_ast::ImportSpecifier> named;
  named.reserve(uses->second.size());
  for (const Id& used : uses->second) {
    named.emplace_back(kuv_ast::ImportNamedSpecifier{
        .span = {}, .local = used.into_ident(), .imported = std::nullopt, .is_type_only = false});
  }
  // Every declaration of a source shares one collected entry.
  if (kuv_ast::ImportDecl* held = info_.find(src)) {
    held->specifiers.insert(held->specifiers.end(), named.begin(), named.end());
  }
  decl.specifiers = std::move(named);
}

void ImportHandler::finish_deglob() {
  const auto& external_names = bundler_.config().external_names;
  std::vector<kuv_common::InternedStr> wrapped;
  for (kuv_ast::ImportDecl& raw : info_.imports) {
    const kuv_common::InternedStr src = raw.src->value;
    if (info_.whole_namespaces.contains(src) || std::ranges::find(external_names, src) != external_names.end()) {
      wrapped.push_back(src);
    } else {
      std::erase_if(raw.specifiers, [](const kuv_ast::ImportSpecifier& specifier) {
        return as_namespace(specifier) != nullptr;
      });
    }
  }
  for (const kuv_common::InternedStr src : wrapped) {
    if (Bundler::is_external(src.view())) continue;
    auto file = bundler_.resolve(path_, src.view());
    if (!file) continue;
    bundler_.scope().mark_as_wrapping_required(bundler_.scope().id_generator().gen(*file).id);
  }
}

void ImportHandler::add_forced_ns_for(const Id& id) {
  // Called for nearly every identifier the walk meets; most modules import
  // nothing by name, and then there is nothing to look up.
  if (import_contexts_.empty() && namespace_uses_.empty() && namespaces_.empty()) return;
  import_contexts_.erase(id);
  namespace_uses_.erase(id);
  if (auto ns = namespaces_.find(id); ns != namespaces_.end()) {
    info_.whole_namespaces.insert(ns->second.src);
  }
}

void ImportHandler::analyze_usage(const kuv_ast::MemberExpr& member) {
  const auto* obj = kuv_ast::get_node_if<kuv_ast::Ident>(&member.obj->base());
  if (obj == nullptr) return;
  const Id ns(*obj);
  if (!import_contexts_.contains(ns)) return;
  if (kuv_ast::get_node_if<kuv_ast::ComputedPropName>(&member.prop.base()) != nullptr) {
    add_forced_ns_for(ns);
    return;
  }
  // The first collected declaration binding the name as a namespace; a
  // read in the module's own context takes one of any context.
  const auto bound = namespace_entries_.find(ns.sym());
  if (bound == namespace_entries_.end()) return;
  const bool any_ctxt = ns.ctxt() == module_local_ctxt_;
  std::optional<size_t> first;
  for (const auto& [entry, ctxt] : bound->second) {
    if ((any_ctxt || ctxt == ns.ctxt()) && (!first || entry < *first)) first = entry;
  }
  if (!first) return;
  const std::optional<ModuleContexts> contexts = ctxt_for(info_.imports[*first].src->value);
  if (!contexts) return;
  const auto* prop = kuv_ast::get_node_if<kuv_ast::Ident>(&member.prop.base());
  if (prop == nullptr) {
    // `ns.#x`: a namespace object has no private names. Said with the place
    // of the read, as every refusal of a module's text is.
    fail(said_at(bundler_, "Non-computed member expression with property other than ident is invalid",
                 member.span.lo));
    return;
  }
  namespace_uses_[ns].insert(Id(prop->sym, contexts->exported));
}

const kuv_ast::Str* ImportHandler::required_source(const kuv_ast::CallExpr& call) {
  const auto* callee = kuv_ast::get_node_if<kuv_ast::Expr>(&call.callee.base());
  const auto* name =
      callee != nullptr ? kuv_ast::get_node_if<kuv_ast::Ident>(&callee->base()) : nullptr;
  if (name == nullptr || name->sym.view() != "require") return nullptr;
  if (call.args.size() != 1 || call.args.front().spread) return nullptr;
  const auto* lit = kuv_ast::get_node_if<kuv_ast::Lit>(&call.args.front().expr->base());
  const auto* src = lit != nullptr ? kuv_ast::get_node_if<kuv_ast::Str>(&lit->base()) : nullptr;
  if (src == nullptr || Bundler::is_external(src->value.view())) return nullptr;
  return src;
}

void ImportHandler::take_require(kuv_ast::CallExpr& call, kuv_common::InternedStr src) {
  mark_as_cjs(src);
  if (const std::optional<ModuleContexts> contexts = ctxt_for(src)) {
    auto& callee = kuv_ast::get_node<kuv_ast::Ident>(
        kuv_ast::get_node<kuv_ast::Expr>(call.callee.base()).base());
    callee.span = callee.span.with_ctxt(contexts->exported);
  }
}

void ImportHandler::detect_require(kuv_ast::CallExpr& call) {
  if (!bundler_.config().handle_require) return;
  const kuv_ast::Str* src = required_source(call);
  if (src == nullptr) return;
  take_require(call, src->value);
  kuv_ast::ImportDecl decl{
      .span = kuv_ast::get_node<kuv_ast::Expr>(call.callee.base()).span(),
      .specifiers = {},
      .src = kuv_ast::build::boxed(*src),
      .type_only = false,
      .asserts = std::nullopt,
  };
  if (top_level_) {
    info_.insert(decl);
  } else {
    info_.deferred_imports.push_back(std::move(decl));
  }
}

void ImportHandler::try_deglob(kuv_ast::Expr& expr) {
  auto* member = kuv_ast::get_node_if<kuv_ast::MemberExpr>(&expr.base());
  if (member == nullptr) return;
  const auto* prop = kuv_ast::get_node_if<kuv_ast::Ident>(&member->prop.base());
  const auto* obj = kuv_ast::get_node_if<kuv_ast::Ident>(&member->obj->base());
  if (prop == nullptr || obj == nullptr) return;
  const Id ns(*obj);
  if (!namespace_uses_.contains(ns)) return;
  auto ctxt = import_contexts_.find(ns);
  if (ctxt == import_contexts_.end()) return;
  kuv_ast::Ident binding = kuv_ast::Ident::new_(prop->sym, prop->span.with_ctxt(ctxt->second));
  expr = kuv_ast::Expr(std::move(binding));
}

// ---------------------------------------------------------------- the walk

void ImportHandler::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  // Only a namespace body reaches here: the module's own list is walked by
  // the passes themselves.
  top_level_ = false;
  kuv_visit::visit_mut_module_items(*this, items);
}

void ImportHandler::visit_mut_stmts(std::vector<kuv_ast::Stmt>& stmts) {
  top_level_ = false;
  kuv_visit::visit_mut_stmts(*this, stmts);
}

void ImportHandler::visit_mut_block_stmt_or_expr(kuv_ast::BlockStmtOrExpr& body) {
  // An arrow's body runs when the arrow is called, whether it is a block or
  // an expression.
  top_level_ = false;
  kuv_visit::visit_mut_block_stmt_or_expr(*this, body);
}

void ImportHandler::visit_mut_import_decl(kuv_ast::ImportDecl& decl) {
  if (error_ || Bundler::is_external(decl.src->value.view())) return;
  if (second_pass_) {
    deglob_import(decl);
  } else {
    analyze_import(decl);
  }
}

void ImportHandler::visit_mut_named_export(kuv_ast::NamedExport& decl) {
  // Exporting a namespace import re-exports its object: it must exist whole.
  if (!second_pass_ && !decl.src) {
    for (const kuv_ast::ExportSpecifier& specifier : decl.specifiers) {
      const auto* named = kuv_ast::get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
      const auto* orig =
          named != nullptr ? kuv_ast::get_node_if<kuv_ast::Ident>(&named->orig.base()) : nullptr;
      if (orig != nullptr) add_forced_ns_for(Id(*orig));
    }
  }
  kuv_visit::visit_mut_named_export(*this, decl);
}

void ImportHandler::visit_mut_expr(kuv_ast::Expr& expr) {
  if (error_) return;
  // Only the direct object of a member access counts as one: `ns` in
  // `f(ns).x` is a value.
  const bool is_object = std::exchange(in_member_object_, false);
  if (auto* member = kuv_ast::get_node_if<kuv_ast::MemberExpr>(&expr.base())) {
    in_member_object_ = true;
    visit_mut_expr(*member->obj);
    in_member_object_ = false;
    visit_mut_member_prop(member->prop);
  } else {
    kuv_visit::visit_mut_expr(*this, expr);
  }
  in_member_object_ = is_object;
  if (error_) return;

  if (second_pass_) {
    try_deglob(expr);
    return;
  }
  if (const auto* ident = kuv_ast::get_node_if<kuv_ast::Ident>(&expr.base())) {
    if (!is_object) add_forced_ns_for(Id(*ident));
  } else if (const auto* member = kuv_ast::get_node_if<kuv_ast::MemberExpr>(&expr.base())) {
    analyze_usage(*member);
  } else if (auto* call = kuv_ast::get_node_if<kuv_ast::CallExpr>(&expr.base())) {
    detect_require(*call);
  }
}

void ImportHandler::visit_mut_var_declarator(kuv_ast::VarDeclarator& decl) {
  kuv_visit::visit_mut_var_declarator(*this, decl);
  if (error_ || !bundler_.config().handle_require || !decl.init) return;
  auto* call = kuv_ast::get_node_if<kuv_ast::CallExpr>(&(*decl.init)->base());
  if (call == nullptr) return;
  const kuv_ast::Str* found = required_source(*call);
  if (found == nullptr) return;
  const kuv_ast::Str src = *found;
  take_require(*call, src.value);
  std::vector<kuv_ast::ImportSpecifier> specifiers;
  for (kuv_ast::Ident& bound : kuv_utils::find_pat_ids<kuv_ast::Ident>(decl.name)) {
    const kuv_common::SourceSpan span = bound.span;
    specifiers.emplace_back(kuv_ast::ImportNamedSpecifier{
        .span = span, .local = std::move(bound), .imported = std::nullopt, .is_type_only = false});
  }
  info_.deferred_imports.push_back(kuv_ast::ImportDecl{
      .span = call->span,
      .specifiers = std::move(specifiers),
      .src = kuv_ast::build::boxed(src),
      .type_only = false,
      .asserts = std::nullopt,
  });
}

void ImportHandler::visit_mut_prop(kuv_ast::Prop& prop) {
  // `{ ns }` reads the value of ns.
  if (const auto* shorthand = kuv_ast::get_node_if<kuv_ast::Ident>(&prop.base());
      shorthand != nullptr && !second_pass_) {
    add_forced_ns_for(Id(*shorthand));
  }
  kuv_visit::visit_mut_prop(*this, prop);
}

void ImportHandler::visit_mut_jsx_element_name(kuv_ast::JSXElementName& name) {
  // `<ns />` uses the value of ns as a component.
  if (const auto* ident = kuv_ast::get_node_if<kuv_ast::Ident>(&name.base());
      ident != nullptr && !second_pass_) {
    add_forced_ns_for(Id(*ident));
  }
  kuv_visit::visit_mut_jsx_element_name(*this, name);
}

void ImportHandler::visit_mut_jsx_object(kuv_ast::JSXObject& object) {
  // `<ns.C />` reads C from the namespace object at run time; it is no
  // member access that de-globbing rewrites.
  if (const auto* ident = kuv_ast::get_node_if<kuv_ast::Ident>(&object.base());
      ident != nullptr && !second_pass_) {
    add_forced_ns_for(Id(*ident));
  }
  kuv_visit::visit_mut_jsx_object(*this, object);
}

// ---------------------------------------------------------------- entry points

namespace {

// A name bound by two imports of one module, or by an import and a
// declaration of the module's own, is a program error (no runtime would
// load the module); merging would otherwise declare it twice, or make the
// import an alias of itself.
kuv_common::Result<void> refuse_names_bound_twice(const Bundler& bundler,
                                                  const kuv_ast::Module& module) {
  std::unordered_set<kuv_ast::IdentKey> bound;
  for (const kuv_ast::ModuleItem& item : module.body) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    const auto* import = decl ? kuv_ast::get_node_if<kuv_ast::ImportDecl>(&decl->base()) : nullptr;
    if (import == nullptr) continue;
    for (const kuv_ast::ImportSpecifier& specifier : import->specifiers) {
      const kuv_ast::Ident* local = nullptr;
      if (const auto* named = kuv_ast::get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
        local = &named->local;
      } else if (const auto* def =
                     kuv_ast::get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
        local = &def->local;
      } else if (const auto* ns =
                     kuv_ast::get_node_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base())) {
        local = &ns->local;
      }
      if (local == nullptr || bound.insert(local->to_id()).second) continue;
      return kuv_common::fail(
          said_at(bundler, "the name " + local->sym.str() + " is imported twice", local->span.lo));
    }
  }
  if (bound.empty()) return {};
  for (const kuv_ast::ModuleItem& item : module.body) {
    const kuv_ast::Decl* decl = kuv_utils::top_level_decl(item);
    if (decl == nullptr) continue;
    auto refuse = [&](const kuv_ast::Ident& name) -> kuv_common::Result<void> {
      if (!bound.contains(name.to_id())) return {};
      return kuv_common::fail(said_at(
          bundler, "the name " + name.sym.str() + " is imported and declared", name.span.lo));
    };
    if (const auto* var = kuv_ast::get_node_if<kuv_ast::VarDecl>(&decl->base())) {
      for (const kuv_ast::VarDeclarator& declarator : var->decls) {
        for (const kuv_ast::Ident& name : kuv_utils::find_pat_ids<kuv_ast::Ident>(declarator.name)) {
          if (auto done = refuse(name); !done) return done;
        }
      }
    } else if (const auto* fn = std::get_if<kuv_ast::FnDecl>(&decl->base())) {
      if (auto done = refuse(fn->ident); !done) return done;
    } else if (const auto* cls = std::get_if<kuv_ast::ClassDecl>(&decl->base())) {
      if (auto done = refuse(cls->ident); !done) return done;
    }
  }
  return {};
}

}  // namespace

bool text_spells_import(std::string_view text) {
  // An empty file's text may have no storage at all, which the C search
  // functions must not be given.
  return text.find("import") != std::string_view::npos;
}

kuv_common::Result<RawImports> analyze_imports(Bundler& bundler, const kuv_common::FileName& path,
                                               kuv_common::HygieneContext module_local_ctxt,
                                               kuv_ast::Module& module,
                                               std::optional<std::string_view> source_text) {
  if (auto refused = refuse_names_bound_twice(bundler, module); !refused) {
    return kuv_common::fail(std::move(refused).error());
  }
  ImportHandler handler(bundler, path, module_local_ctxt);
  // Every record the walks keep, and every rewrite they make, starts at an
  // import declaration (a namespace's uses, a name's import context) or,
  // with `require` handled, at a call of it.
  if (source_text && !bundler.config().handle_require && !text_spells_import(*source_text)) {
    drop_placeholders(module.body);
    return std::move(handler).take_info();
  }
  if (auto done = handler.first_pass(module.body); !done)
    return kuv_common::fail(std::move(done).error());
  if (auto done = handler.second_pass(module.body); !done) {
    return kuv_common::fail(std::move(done).error());
  }
  return std::move(handler).take_info();
}

namespace {

// One source to resolve, in the order the record keeps them.
struct Work {
  const kuv_ast::ImportDecl* decl = nullptr;
  // From an import declaration or a top-level `require`.
  bool top_level = false;
  bool dynamic = false;
};

struct Resolved {
  kuv_common::FileName file;
  ModuleMarks marks;
};

// Where the source writes a specifier; the named imports that de-globbing
// made of a namespace's members are written nowhere.
std::optional<kuv_common::BytePosition> written_at(kuv_common::SourceSpan span) {
  if (span.is_dummy()) return std::nullopt;
  return span.lo;
}

kuv_common::Result<std::vector<Specifier>> convert_specifiers(const kuv_ast::ImportDecl& decl,
                                                              const RawImports& raw) {
  std::vector<Specifier> out;
  out.reserve(decl.specifiers.size());
  for (const kuv_ast::ImportSpecifier& specifier : decl.specifiers) {
    if (const auto* named = kuv_ast::get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
      std::optional<Id> alias;
      if (named->imported) {
        const auto* name = kuv_ast::get_node_if<kuv_ast::Ident>(&named->imported->base());
        if (name == nullptr) return kuv_common::fail(std::string(kModuleStringNames));
        alias = Id(*name);
      }
      out.emplace_back(SingleSpecifier{
          .local = Id(named->local), .alias = alias, .asked_at = written_at(named->span)});
    } else if (const auto* def =
                   kuv_ast::get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
      out.emplace_back(SingleSpecifier{
          .local = Id(def->local),
          .alias = Id(kuv_common::InternedStr("default"), def->span.ctxt),
          .asked_at = written_at(def->span),
      });
    } else if (const auto* ns = as_namespace(specifier)) {
      out.emplace_back(NamespaceSpecifier{
          .local = Id(ns->local), .whole = raw.whole_namespaces.contains(decl.src->value)});
    }
  }
  return out;
}

}  // namespace

kuv_common::Result<std::pair<Imports, Dependencies>> resolve_imports(
    const Bundler& bundler, const kuv_common::FileName& base, const RawImports& raw) {
  kuv_common::HygieneScope installed(bundler.globals());
  const Scope& scope = bundler.scope();

  std::vector<kuv_ast::ImportDecl> dynamic;
  dynamic.reserve(raw.dynamic_sources.size());
  for (const kuv_ast::Str& src : raw.dynamic_sources) {
    dynamic.push_back(kuv_ast::ImportDecl{
        .span = src.span, .specifiers = {}, .src = kuv_ast::build::boxed(src)});
  }
  std::vector<Work> work;
  work.reserve(raw.imports.size() + raw.deferred_imports.size() + dynamic.size());
  for (const kuv_ast::ImportDecl& decl : raw.imports) work.push_back({&decl, true, false});
  for (const kuv_ast::ImportDecl& decl : raw.deferred_imports) work.push_back({&decl, false, false});
  for (const kuv_ast::ImportDecl& decl : dynamic) work.push_back({&decl, false, true});

  auto resolved = kuv_common::parallel::parallel_map<JobState>(
      work, [&](const Work& item) -> kuv_common::Result<Resolved> {
        kuv_common::HygieneScope job_installed(bundler.globals());
        auto file = bundler.resolve(base, item.decl->src->value.view());
        if (!file) return kuv_common::fail(std::move(file).error());
        const ModuleMarks marks = scope.id_generator().gen(*file);
        return Resolved{.file = std::move(*file), .marks = marks};
      });
  if (!resolved) return kuv_common::fail(std::move(resolved).error());

  Imports imports;
  Dependencies deps;
  imports.specifiers.reserve(work.size());
  deps.reserve(work.size());
  for (size_t index = 0; index < work.size(); ++index) {
    const Work& item = work[index];
    Resolved& found = (*resolved)[index];
    Source source{
        .src = *item.decl->src,
        .module_id = found.marks.id,
        .local_ctxt = context_of(found.marks.local_mark),
        .export_ctxt = context_of(found.marks.export_mark),
        .is_eager = !item.dynamic,
        .is_top_level_import = item.top_level,
    };
    auto specifiers = convert_specifiers(*item.decl, raw);
    if (!specifiers) return kuv_common::fail(std::move(specifiers).error());
    deps.emplace_back(source, std::move(found.file));
    imports.specifiers.emplace_back(std::move(source), std::move(*specifiers));
  }
  return std::pair(std::move(imports), std::move(deps));
}

}  // namespace kuv_bundler
