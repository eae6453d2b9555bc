/*
 * Puts imports first in a module's item list, handling the namespace bodies inside it before the
 * list itself.
 */
#include "kuv_transforms/sort.hpp"

#include <algorithm>
#include <variant>

#include "kuv_transforms/namespace_items.hpp"

namespace kuv_transforms {
namespace {

bool is_import(const kuv_ast::ModuleItem& item) {
  const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item.base());
  return decl != nullptr && decl->kind() == kuv_ast::ModuleDecl::Kind::Import;
}

}  // namespace

void Sort::visit_mut_module(kuv_ast::Module& module) { visit_mut_module_items(module.body); }

void Sort::visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items) {
  for (kuv_ast::ModuleItem& item : items) {
    if (is_namespace_item(item)) kuv_visit::visit_mut_module_item(*this, item);
  }
  // Skips the partition when the order is already right. Otherwise `x, import a, y, import b`
  // becomes `import a, import b, x, y`.
  if (std::is_partitioned(items.begin(), items.end(), is_import)) return;
  std::stable_partition(items.begin(), items.end(), is_import);
}

}  // namespace kuv_transforms
