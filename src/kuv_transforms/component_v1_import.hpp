// ComponentV1Import: a module that uses the component base classes
// ("KUVComponent", "KUVContainer") outside type syntax gets, at the end of
// its item list, the imports that the Kotlin text of a component class
// needs. The item sorting that runs later moves them to the front. Imports
// the module already has are not looked at.
#pragma once

#include <string_view>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class ComponentV1Import : public kuv_visit::VisitMutSkipTypeEntries<ComponentV1Import> {
 public:
  ComponentV1Import() = default;

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_module_item(kuv_ast::ModuleItem& item);
  void visit_mut_ident(kuv_ast::Ident& ident);

  bool uses_component_base() const { return uses_component_base_; }

 private:
  bool uses_component_base_ = false;
};

namespace component {

// `import <name> from '<source>'`: one default specifier, empty spans.
kuv_ast::ModuleItem create_import_decl(std::string_view name, std::string_view source);

}  // namespace component
}  // namespace kuv_transforms
