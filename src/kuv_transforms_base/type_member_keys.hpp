// Members of object types and interfaces walked as the generic walk walks
// them, but for their key when it is written as a name: such a key is a
// property's name, never a reference to a binding of that text. For passes
// that give names in types a meaning (scope resolution, renaming).
#pragma once

#include "kuv_ast/ast.hpp"

namespace kuv_transforms_base {

template <class V>
void visit_mut_property_signature_but_name(V& v, kuv_ast::TsPropertySignature& s) {
  if (s.computed) v.visit_mut_expr(*s.key);
  v.visit_mut_opt_expr(s.init);
  v.visit_mut_ts_fn_params(s.params);
  v.visit_mut_opt_ts_type_ann(s.type_ann);
  v.visit_mut_opt_ts_type_param_decl(s.type_params);
}

template <class V>
void visit_mut_getter_signature_but_name(V& v, kuv_ast::TsGetterSignature& s) {
  if (s.computed) v.visit_mut_expr(*s.key);
  v.visit_mut_opt_ts_type_ann(s.type_ann);
}

template <class V>
void visit_mut_setter_signature_but_name(V& v, kuv_ast::TsSetterSignature& s) {
  if (s.computed) v.visit_mut_expr(*s.key);
  v.visit_mut_ts_fn_param(s.param);
}

template <class V>
void visit_mut_method_signature_but_name(V& v, kuv_ast::TsMethodSignature& s) {
  if (s.computed) v.visit_mut_expr(*s.key);
  v.visit_mut_ts_fn_params(s.params);
  v.visit_mut_opt_ts_type_ann(s.type_ann);
  v.visit_mut_opt_ts_type_param_decl(s.type_params);
}

}  // namespace kuv_transforms_base
