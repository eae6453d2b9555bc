// Parameters that a body assigns. Both targets treat parameters as read-only,
// so a function, block-bodied arrow or constructor whose body assigns one of
// its parameters gets a mutable local of the same name at the start of its
// body (`var x = x;`); later uses and assignments then refer to the local.
//
// Any write counts: a plain or compound assignment, an increment or
// decrement, a name inside a destructuring assignment target, and an
// assignment nested in another expression (`y = x = 1`). A parameter with a
// default value or a rest parameter is a candidate like a plain one.
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_visit/skip.hpp"

namespace kuv_transforms {

class Reassigned : public kuv_visit::VisitMutSkipTypeEntries<Reassigned> {
 public:
  void visit_mut_function(kuv_ast::Function& function);
  void visit_mut_arrow_expr(kuv_ast::ArrowExpr& arrow);
  void visit_mut_constructor(kuv_ast::Constructor& constructor);
};

namespace reassigned {

// The names of the parameters that can be given a local copy, in order.
std::vector<kuv_common::InternedStr> parse_params_pats(const std::vector<kuv_ast::Pat>& params);
std::vector<kuv_common::InternedStr> parse_params(const std::vector<kuv_ast::Param>& params);
// Plain parameters and parameter properties alike.
std::vector<kuv_common::InternedStr> parse_params_constructor(
    const std::vector<kuv_ast::ParamOrTsParamProp>& params);

// Puts `var name = name;` at the head of `statements` for every candidate
// that the statements assign (nested functions included), in the order in
// which the assignments are first met.
void parse_reassigned(std::vector<kuv_common::InternedStr> params,
                      std::vector<kuv_ast::Stmt>& statements);

}  // namespace reassigned
}  // namespace kuv_transforms
