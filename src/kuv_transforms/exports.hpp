// Exports: drops every export declaration of a module together with what it
// declares. Only bundles ask for it, once the linker has joined their
// modules into one and nothing outside reads the exports any more.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Exports : public kuv_visit::VisitMutSkipTypeEntries<Exports> {
 public:
  Exports() = default;

  // The whole pass: only the item list changes, so the items are not walked.
  void visit_mut_module(kuv_ast::Module& module);
};

}  // namespace kuv_transforms
