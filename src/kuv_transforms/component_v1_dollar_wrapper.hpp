// ComponentV1DollarWrapper: identifiers whose name starts with "$" (the
// generated "$init" method, "$watch" calls) get a prefix in front of their
// whole name, for a target in which no identifier may start with "$".
// Type syntax is not entered, so type names keep their text.
#pragma once

#include <string>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class ComponentV1DollarWrapper : public kuv_visit::VisitMutSkipAllTypes<ComponentV1DollarWrapper> {
 public:
  explicit ComponentV1DollarWrapper(std::string prefix) : prefix_(std::move(prefix)) {}

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_ident(kuv_ast::Ident& ident);

  const std::string& prefix() const { return prefix_; }

 private:
  std::string prefix_;
};

}  // namespace kuv_transforms
