// Accessors folded into properties. The targets declare a getter or setter as
// part of a property, so every getter and setter member of a class moves into
// the `getter` or `setter` slot of the property of the same name declared
// before it, or of a new property that takes the accessor's place.
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class ClassProperty : public kuv_visit::VisitMutSkipTypeEntries<ClassProperty> {
 public:
  void visit_mut_class_members(std::vector<kuv_ast::ClassMember>& members);
};

namespace class_prop {

// Attaches `accessor` (a getter when `is_getter`) to the first property of
// `members` with the same identifier key, or appends a new property for it.
void fold_with_members(bool is_getter, kuv_ast::ClassMethod accessor,
                       std::vector<kuv_ast::ClassMember>& members);

}  // namespace class_prop
}  // namespace kuv_transforms
