// Exports: drops every export declaration of a module together with what it
// declares. Only bundles ask for it, once the linker has joined their
// modules into one and nothing outside reads the exports any more. What is
// left of `export * from` names a package outside the bundle (the linker
// removes the others), whose names the host finds through the output: it
// stays an import of the whole package, `import pkg.*` where a wildcard
// says so (Kotlin), the module import `import pkg` otherwise (Swift).
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Exports : public kuv_visit::VisitMutSkipTypeEntries<Exports> {
 public:
  explicit Exports(bool wildcard_imports = false) : wildcard_imports_(wildcard_imports) {}

  // The whole pass: only the item list changes, so the items are not walked.
  void visit_mut_module(kuv_ast::Module& module);

 private:
  bool wildcard_imports_;
};

}  // namespace kuv_transforms
