// Sort: moves every import declaration of an item list to its front, in a
// stable way, so that a Kotlin file lists its imports before any
// declaration. Namespace bodies are sorted the same way.
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Sort : public kuv_visit::VisitMutSkipTypeEntries<Sort> {
 public:
  Sort() = default;

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_module_items(std::vector<kuv_ast::ModuleItem>& items);
};

}  // namespace kuv_transforms
