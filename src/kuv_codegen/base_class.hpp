// Class-member printers both targets share.
#pragma once

#include <type_traits>
#include <variant>

#include "kuv_codegen/emitter_base.hpp"

namespace kuv_codegen {

template <class Derived>
Res EmitterBase<Derived>::emit_class_member(const kuv_ast::ClassMember& member) {
  return std::visit(
      [&](const auto& m) -> Res {
        using T = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<T, kuv_ast::Constructor>) {
          return derived().emit_constructor(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::ClassMethod>) {
          return derived().emit_class_method(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::PrivateMethod>) {
          return derived().emit_private_method(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::ClassProp>) {
          return derived().emit_class_prop(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::PrivateProp>) {
          return derived().emit_private_prop(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::TsIndexSignature>) {
          return derived().emit_ts_index_signature(m);
        } else if constexpr (std::is_same_v<T, kuv_ast::EmptyStmt>) {
          KUV_CODEGEN_TRY(derived().emit_leading_comments(m.span.lo, false));
          return derived().punct(";");
        } else {
          return derived().emit_static_block(m);
        }
      },
      member.base());
}

template <class Derived>
Res EmitterBase<Derived>::emit_param_or_ts_param_prop(const kuv_ast::ParamOrTsParamProp& param) {
  if (const auto* p = std::get_if<kuv_ast::Param>(&param)) return derived().emit_param(*p);
  return derived().emit_ts_param_prop(std::get<kuv_ast::TsParamProp>(param));
}

}  // namespace kuv_codegen
