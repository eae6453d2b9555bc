// Shorthand properties spelled out: the Kotlin printer writes every
// object-literal property as key and value, so `{ a }` becomes `{ a: a }`,
// key and value both carrying the shorthand identifier's span.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Shorthand : public kuv_visit::VisitMutSkipTypeEntries<Shorthand> {
 public:
  void visit_mut_prop(kuv_ast::Prop& prop);
};

}  // namespace kuv_transforms
