// Accessors folded into properties. The targets declare a getter or setter as
// part of a property, so every getter and setter member of a class moves into
// the `getter` or `setter` slot of the property of the same name declared
// before it, or of a new property that takes the accessor's place.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class ClassProperty : public kuv_visit::VisitMutSkipTypeEntries<ClassProperty> {
 public:
  void visit_mut_class_members(std::vector<kuv_ast::ClassMember>& members);
};

namespace class_prop {

// Where in a member list the first property of each identifier key is.
using FirstProperties = std::unordered_map<kuv_common::InternedStr, size_t>;

// Attaches `accessor` (a getter when `is_getter`) to the first property of
// `members` with the same identifier key, or appends a new property for it.
// With `first`, the index of `members` (kept up to date here), the property
// is found there instead of by a scan of the list: a class of thousands of
// accessors would otherwise take time with the square of their number.
void fold_with_members(bool is_getter, kuv_ast::ClassMethod accessor,
                       std::vector<kuv_ast::ClassMember>& members,
                       FirstProperties* first = nullptr);

}  // namespace class_prop
}  // namespace kuv_transforms
