// Nullable: the dialect writes an optional value's type as a union with
// `null`; both targets have a nullable form of the type instead. A type
// annotation whose type is a two-member union of a type and `null` (or a
// function type whose return type is one) becomes the reference
// `Nullable<T>`, which the printers print as the target's nullable form.
// Annotations nested inside another annotation's type are not visited.
#pragma once

#include <optional>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms {

class Nullable : public kuv_visit::VisitMut<Nullable> {
 public:
  Nullable() = default;

  void visit_mut_module(kuv_ast::Module& module);
  void visit_mut_ts_type_ann(kuv_ast::TsTypeAnn& ann);
};

namespace nullable {

// `Nullable<T>` for the members `T | null` or `null | T`; nothing for any
// other union. Takes the non-null member out of `members` when it answers.
std::optional<kuv_ast::TsType> convert_nullable(
    std::vector<kuv_ast::Box<kuv_ast::TsType>>& members);

}  // namespace nullable
}  // namespace kuv_transforms
