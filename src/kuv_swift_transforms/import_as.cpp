#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kuv_swift_transforms/passes.hpp"

namespace kuv_swift_transforms {

namespace {

const kuv_ast::ImportDecl* as_import(const kuv_ast::ModuleItem& item) {
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item);
  return decl != nullptr ? std::get_if<kuv_ast::ImportDecl>(decl) : nullptr;
}

// `typealias local = imported`.
kuv_ast::ModuleItem alias(const kuv_ast::Ident& local, const kuv_ast::Ident& imported) {
  auto decl = kuv_ast::Box<kuv_ast::TsTypeAliasDecl>(kuv_ast::TsTypeAliasDecl{
      .span = {},
      .declare = false,
      .id = local,
      .type_params = std::nullopt,
      .type_ann = kuv_ast::Box<kuv_ast::TsType>(
          kuv_ast::TsTypeRef{.span = {}, .type_name = imported, .type_params = std::nullopt}),
  });
  return kuv_ast::Stmt(kuv_ast::Decl(std::move(decl)));
}

void collect_aliases(const kuv_ast::ImportDecl& import, std::vector<kuv_ast::ModuleItem>& out) {
  for (const kuv_ast::ImportSpecifier& specifier : import.specifiers) {
    const auto* named = std::get_if<kuv_ast::ImportNamedSpecifier>(&specifier);
    if (named == nullptr || !named->imported) continue;
    // `import { "a-b" as c }`: a string names nothing Swift can alias.
    if (const auto* imported = std::get_if<kuv_ast::Ident>(&*named->imported))
      out.push_back(alias(named->local, *imported));
  }
}

}  // namespace

// Aliases are taken from every import before repeated ones are dropped, so a
// dropped import's `as` specifiers still name their types.
void ImportAs::visit_mut_module(kuv_ast::Module& m) {
  std::vector<kuv_ast::ModuleItem> aliases;
  for (const kuv_ast::ModuleItem& item : m.body) {
    if (const kuv_ast::ImportDecl* import = as_import(item)) collect_aliases(*import, aliases);
  }

  // A set: a file may import from tens of thousands of modules.
  std::unordered_set<std::string_view> seen;
  std::erase_if(m.body, [&](const kuv_ast::ModuleItem& item) {
    const kuv_ast::ImportDecl* import = as_import(item);
    return import != nullptr && !seen.insert(import->src->value.view()).second;
  });

  const auto leading = std::ranges::find_if(
      m.body, [](const kuv_ast::ModuleItem& item) { return as_import(item) == nullptr; });
  m.body.insert(leading, std::make_move_iterator(aliases.begin()),
                std::make_move_iterator(aliases.end()));
  // The rest of the tree holds nothing this pass changes: no further walk.
}

}  // namespace kuv_swift_transforms
