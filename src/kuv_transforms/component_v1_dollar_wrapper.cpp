/*
 * Puts the configured prefix in front of each visited identifier that starts with "$": with prefix
 * "_", "$init" becomes "_$init", while "init" stays.
 */
#include "kuv_transforms/component_v1_dollar_wrapper.hpp"

namespace kuv_transforms {

void ComponentV1DollarWrapper::visit_mut_module(kuv_ast::Module& module) {
  kuv_visit::visit_mut_module(*this, module);
}

void ComponentV1DollarWrapper::visit_mut_ident(kuv_ast::Ident& ident) {
  const std::string_view name = ident.sym.view();
  if (name.empty() || name.front() != '$') return;
  std::string renamed = prefix_;
  renamed += name;
  ident.sym = kuv_common::InternedStr(renamed);
}

}  // namespace kuv_transforms
