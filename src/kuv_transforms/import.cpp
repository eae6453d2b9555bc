/*
 * Compares the configured import texts with what the module's top-level imports already cover, and
 * puts the absent ones in front of the first item. `import_keys` reduces the existing imports to a
 * set of texts, in which each entry is looked up as a whole string, so "a.b.*" is not found
 * through a key "a.b.c".
 */
#include "kuv_transforms/import.hpp"

#include <iterator>
#include <utility>
#include <variant>

namespace kuv_transforms {
namespace imports {

std::unordered_set<std::string> import_keys(const std::vector<kuv_ast::ModuleItem>& items) {
  std::unordered_set<std::string> keys;
  for (const kuv_ast::ModuleItem& item : items) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
    if (decl == nullptr) continue;
    const auto* import = std::get_if<kuv_ast::ImportDecl>(&decl->base());
    if (import == nullptr) continue;
    const std::string_view src = import->src->value.view();
    const auto& specifiers = import->specifiers;
    if (specifiers.empty() ||
        (specifiers.size() == 1 &&
         std::holds_alternative<kuv_ast::ImportDefaultSpecifier>(specifiers.front().base()))) {
      keys.emplace(src);
      continue;
    }
    // `import { c as d } from 'a.b'` gives the key "a.b.c": the imported name counts, not the
    // local one. A namespace specifier gives no key, nor does a default specifier that stands
    // beside others.
    for (const kuv_ast::ImportSpecifier& specifier : specifiers) {
      const auto* named = std::get_if<kuv_ast::ImportNamedSpecifier>(&specifier.base());
      if (named == nullptr) continue;
      // An imported name written as a string falls back to the local name.
      const kuv_ast::Ident* name = &named->local;
      if (named->imported) {
        if (const auto* imported = std::get_if<kuv_ast::Ident>(&named->imported->base())) {
          name = imported;
        }
      }
      std::string key(src);
      key += '.';
      key += name->sym.view();
      keys.insert(std::move(key));
    }
  }
  return keys;
}

kuv_ast::ModuleItem create_bare_import(kuv_common::InternedStr text) {
  return kuv_ast::ModuleDecl(kuv_ast::ImportDecl{
      .specifiers = {},
      .src = kuv_ast::Box<kuv_ast::Str>(kuv_ast::Str{.value = text, .raw = std::nullopt}),
      .type_only = false,
      .asserts = std::nullopt,
  });
}

}  // namespace imports

void Import::visit_mut_module(kuv_ast::Module& module) {
  if (imports_.empty()) return;
  // The keys are not extended with what is added: an entry listed twice is
  // added twice.
  const std::unordered_set<std::string> keys = imports::import_keys(module.body);
  std::vector<kuv_ast::ModuleItem> added;
  for (const kuv_common::InternedStr& entry : imports_) {
    if (!keys.contains(std::string(entry.view())))
      added.push_back(imports::create_bare_import(entry));
  }
  if (added.empty()) return;
  // A single insert keeps the configured order, which inserting the entries one at a time at the
  // front would reverse.
  module.body.insert(module.body.begin(), std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
}

}  // namespace kuv_transforms
