// What a collector stores for an identifier it finds. Collectors are generic
// over the stored type; `IdentLike<I>` says how to build an I from an
// identifier node. It is provided here for the binding key (`IdentKey`) and
// for the identifier node itself; other components specialize it for their
// own key types.
#pragma once

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"

namespace kuv_utils::ident {

template <class I>
struct IdentLike;

template <>
struct IdentLike<kuv_ast::IdentKey> {
  static kuv_ast::IdentKey from_ident(const kuv_ast::Ident& i) { return i.to_id(); }
};

// The identifier node: a fresh identifier with the same text and span, not
// marked optional.
template <>
struct IdentLike<kuv_ast::Ident> {
  static kuv_ast::Ident from_ident(const kuv_ast::Ident& i) {
    return kuv_ast::Ident::new_(i.sym, i.span);
  }
};

template <class I>
I from_ident(const kuv_ast::Ident& i) {
  return IdentLike<I>::from_ident(i);
}

}  // namespace kuv_utils::ident
