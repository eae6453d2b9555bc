/*
 * Settles which exported name each binding prints under, in place and in phases. It first gathers
 * the names per binding from the export lists without a source, and stops there if none differs
 * from its binding. Then it picks the name to keep, refuses what cannot be expressed, and records
 * renames and second names. Only after every check has passed is the tree changed: specifiers are
 * rewritten, the rename walks the module, and the new declarations are spliced into the body. A
 * refusal therefore leaves the module as it was.
 */
#include "kuv_bundler/bundler/export_names.hpp"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_ast/build.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_bundler/util.hpp"
#include "kuv_common/ordered_map.hpp"
#include "kuv_transforms_base/rename/ops.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/stmt_utils.hpp"

namespace kuv_bundler {

namespace {

using kuv_ast::get_node_if;
using kuv_ast::IdentKey;
using kuv_common::InternedStr;

// Only a variable can take a second name through an extra declaration, so functions, classes,
// enums, type-only declarations and imports share one value.
enum class Declared { Variable, Other };

// What each top-level binding of the module is.
std::unordered_map<IdentKey, Declared> top_level_bindings(const kuv_ast::Module& module) {
  std::unordered_map<IdentKey, Declared> found;
  auto decl = [&](const kuv_ast::Decl& d) {
    if (const auto* var = get_node_if<kuv_ast::VarDecl>(&d.base())) {
      for (const kuv_ast::VarDeclarator& declarator : var->decls) {
        // A destructuring pattern binds several names, and each becomes a key: `const { a, b: [c]
        // } = o` records a and c. Keys pair the text with the hygiene context, so equal texts from
        // different contexts stay apart.
        for (const IdentKey& key : kuv_utils::find_pat_ids(declarator.name)) {
          found.emplace(key, Declared::Variable);
        }
      }
      return;
    }
    if (const auto* fn = get_node_if<kuv_ast::FnDecl>(&d.base())) {
      found.emplace(fn->ident.to_id(), Declared::Other);
    } else if (const auto* cls = get_node_if<kuv_ast::ClassDecl>(&d.base())) {
      found.emplace(cls->ident.to_id(), Declared::Other);
    } else if (const kuv_ast::Ident* name = kuv_utils::type_only_decl_name(d)) {
      found.emplace(name->to_id(), Declared::Other);
    } else if (const auto* e = get_node_if<kuv_ast::TsEnumDecl>(&d.base())) {
      found.emplace(e->id.to_id(), Declared::Other);
    }
  };
  for (const kuv_ast::ModuleItem& item : module.body) {
    if (const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base())) {
      if (const auto* d = get_node_if<kuv_ast::Decl>(&stmt->base())) decl(*d);
      continue;
    }
    const auto& md = std::get<kuv_ast::ModuleDecl>(item.base());
    if (const auto* exported = get_node_if<kuv_ast::ExportDecl>(&md.base())) {
      decl(exported->decl);
    } else if (const auto* import = get_node_if<kuv_ast::ImportDecl>(&md.base())) {
      for (const kuv_ast::ImportSpecifier& specifier : import->specifiers) {
        const kuv_ast::Ident* local = nullptr;
        if (const auto* one = get_node_if<kuv_ast::ImportNamedSpecifier>(&specifier.base())) {
          local = &one->local;
        } else if (const auto* def =
                       get_node_if<kuv_ast::ImportDefaultSpecifier>(&specifier.base())) {
          local = &def->local;
        } else if (const auto* all =
                       get_node_if<kuv_ast::ImportStarAsSpecifier>(&specifier.base())) {
          local = &all->local;
        }
        // Imported locals are recorded too, so such a binding passes the check for a missing
        // declaration and can be renamed, but as Other it is refused a second name.
        if (local != nullptr) found.emplace(local->to_id(), Declared::Other);
      }
    }
  }
  return found;
}

// One name the module exports a binding under.
struct Name {
  InternedStr text;
  kuv_ast::ExportNamedSpecifier* specifier;

  // Where the source writes the name.
  kuv_common::BytePosition place() const {
    // An `as` name may have no real position of its own. The start of the whole specifier then
    // stands in, so that an error still points into the source.
    if (specifier->exported) {
      const auto* as = get_node_if<kuv_ast::Ident>(&specifier->exported->base());
      if (as != nullptr && !as->span.is_dummy()) return as->span.lo;
    }
    return specifier->span.lo;
  }
};

}  // namespace

kuv_common::Result<void> give_exported_names(const Bundler& bundler, kuv_ast::Module& module) {
  // Each binding with the names it is exported under, in the order met.
  kuv_common::OrderedMap<IdentKey, std::vector<Name>> exported;
  bool renamed_any = false;
  for (kuv_ast::ModuleItem& item : module.body) {
    auto* md = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    auto* named = md ? get_node_if<kuv_ast::NamedExport>(&md->base()) : nullptr;
    // With a source, the names belong to another module and no binding here can take them.
    if (named == nullptr || named->src) continue;
    for (kuv_ast::ExportSpecifier& specifier : named->specifiers) {
      auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
      if (one == nullptr) continue;
      const auto* orig = get_node_if<kuv_ast::Ident>(&one->orig.base());
      const auto* as = one->exported ? get_node_if<kuv_ast::Ident>(&one->exported->base()) : orig;
      // String names and `default` are left out of the count, so `export { h as default, h as k }`
      // gives h the single name k and is not refused.
      if (orig == nullptr || as == nullptr || as->sym.view() == "default") continue;
      exported.entry(orig->to_id()).push_back(Name{as->sym, one});
      // The texts alone are compared. If they agree in every specifier, each binding already
      // prints under its exported name and the later walks can be skipped.
      if (as->sym != orig->sym) renamed_any = true;
    }
  }
  if (!renamed_any) return {};

  const std::unordered_map<IdentKey, Declared> bindings = top_level_bindings(module);
  // Filled when the first variable with a second name turns up, then reused, so the module is
  // searched for assignments at most once.
  std::optional<std::unordered_set<IdentKey>> assigned;
  kuv_transforms_base::rename::RenameMap renames;
  // The names that need a declaration of their own, with what it reads.
  struct Second {
    Name name;
    IdentKey binding;
  };
  std::vector<Second> seconds;
  for (const auto& [binding, names] : exported) {
    bool own = false;
    // The binding's own name wins wherever it stands in the lists. `export { h as a, h }` keeps h
    // and makes a the second name, while `export { h as a, h as b }` keeps a, the first met, and
    // leaves b as the second.
    for (const Name& name : names) own = own || name.text == binding.sym;
    const InternedStr kept = own ? binding.sym : names.front().text;
    const auto declared = bindings.find(binding);
    for (const Name& name : names) {
      if (name.text == kept) continue;
      const bool variable = declared != bindings.end() && declared->second == Declared::Variable;
      if (variable && !assigned) assigned = kuv_utils::find_assigned_ids(module);
      if (!variable || assigned->contains(binding)) {
        const std::string why = variable ? "a second name of a variable that is assigned would "
                                           "hold a copy, not the variable"
                                         : "the output declares it under one name only";
        return kuv_common::fail(
            said_at(bundler,
                    "the entry exports " + binding.sym.str() + " under two names, " + kept.str() +
                        " and " + name.text.str() + ", but " + why + "; export it under one name",
                    name.place()));
      }
      seconds.push_back(Second{name, binding});
    }
    if (kept == binding.sym) continue;
    // A rename needs a declaration to act on. Without one, only the references would change and
    // the new name would stand for nothing.
    if (declared == bindings.end()) {
      return kuv_common::fail(said_at(bundler,
                                      "the entry exports " + binding.sym.str() + " as " +
                                          kept.str() + ", but the bundle declares no " +
                                          binding.sym.str(),
                                      names.front().place()));
    }
    renames.emplace(binding, kept);
  }
  // What each second name reads: its binding as renamed.
  std::vector<std::pair<kuv_ast::ExportNamedSpecifier*, kuv_ast::ModuleItem>> declarations;
  for (const Second& second : seconds) {
    // These declarations are not yet in the module when the rename walks it, so what they read
    // must already carry the final name. For `export { h as a, h as b }`, b reads a, not h.
    const auto to = renames.find(second.binding);
    const kuv_ast::Ident read =
        to == renames.end()
            ? kuv_ast::Ident::new_(second.binding.sym,
                                   kuv_common::SourceSpan().with_ctxt(second.binding.ctxt))
            : kuv_ast::Ident::new_(to->second, {});
    // The fresh context gives the new name an identity of its own, so it cannot match a key of the
    // rename map, which holds bindings found in the export lists.
    kuv_ast::Ident name = kuv_ast::Ident::new_(
        second.name.text, second.name.specifier->span.with_ctxt(fresh_context()));
    // The specifier turns from `h as b` into plain `b`, which now names the new declaration.
    second.name.specifier->orig = kuv_ast::ModuleExportName(name);
    second.name.specifier->exported = std::nullopt;
    // The specifier's address is the key that later finds its place in the body. Nothing before
    // that search may add, remove or move specifiers.
    declarations.emplace_back(
        second.name.specifier,
        into_module_item(assign_to(read, Id(name)), kuv_common::HygieneContext::empty()));
  }
  if (!renames.empty()) {
    auto rename = kuv_transforms_base::rename::rename_with_config(
        renames, kuv_transforms_base::rename::RenameConfig{.types = true});
    rename.visit_mut_module(module);
  }
  if (declarations.empty()) return {};
  // Each declaration goes right before the export list that names it.
  std::vector<kuv_ast::ModuleItem> body;
  body.reserve(module.body.size() + declarations.size());
  for (kuv_ast::ModuleItem& item : module.body) {
    auto* md = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    auto* named = md ? get_node_if<kuv_ast::NamedExport>(&md->base()) : nullptr;
    if (named != nullptr && !named->src) {
      for (kuv_ast::ExportSpecifier& specifier : named->specifiers) {
        auto* one = get_node_if<kuv_ast::ExportNamedSpecifier>(&specifier.base());
        for (auto& [at, declaration] : declarations) {
          // Addresses are compared before the item itself is moved below. Each declaration belongs
          // to one specifier, so it is moved out once.
          if (at == one) body.push_back(std::move(declaration));
        }
      }
    }
    body.push_back(std::move(item));
  }
  module.body = std::move(body);
  return {};
}

}  // namespace kuv_bundler
