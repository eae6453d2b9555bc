// Expression-bodied arrow functions get a block body: `x => x + 1` becomes
// `x => { return x + 1; }`, so later passes and the printers meet block
// bodies only.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class ArrowFunction : public kuv_visit::VisitMutSkipTypeEntries<ArrowFunction> {
 public:
  void visit_mut_arrow_expr(kuv_ast::ArrowExpr& arrow);
};

}  // namespace kuv_transforms
