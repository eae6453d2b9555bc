// The visitor interfaces over the syntax tree.
//
// Every pass of the compiler reaches the tree through one of three CRTP bases
// generated from the tree's schema: `Visit` reads a tree, `VisitMut` changes it
// in place and `Fold` rebuilds it by value. Each has one operation per node
// type and per list and optional form in which node types occur as fields
// (`visit_mut_expr`, `visit_stmts`, `fold_opt_vec_pats`); a pass hides the
// operations it cares about and inherits, everywhere else, the default walk
// over the node's children in field declaration order. Calls are bound when
// the pass is compiled: no virtual call and no allocation per node, and the
// do-nothing defaults inline away.
//
// An override continues into its node's children through the free walk of
// the same name (`kuv_visit::visit_mut_expr(*this, e)`) or, equivalently,
// `visit_mut_children_with(e, *this)`; `visit_mut_with(child, *this)` sends a
// child through the pass's own operation for its type.
//
// Opt-in bases built on these: skip.hpp (do-nothing overrides for the type
// parts of a tree), scope.hpp (hooks around every scope-opening node, for
// passes that keep state per scope) and splice.hpp (`SpliceMut`, for passes
// that insert, remove or expand statements).
#pragma once

#include <utility>

#include "kuv_visit/fold_gen.hpp"
#include "kuv_visit/visit_gen.hpp"
#include "kuv_visit/visit_mut_gen.hpp"

namespace kuv_visit {

// Runs the visitor's operation for the node's type.
template <class T, class V>
void visit_with(const T& node, V& visitor) {
  VisitWith<T>::with(node, visitor);
}
// Runs the default walk of the node, whatever the visitor overrides for it.
template <class T, class V>
void visit_children_with(const T& node, V& visitor) {
  VisitWith<T>::children_with(node, visitor);
}

template <class T, class V>
void visit_mut_with(T& node, V& visitor) {
  VisitMutWith<T>::with(node, visitor);
}
template <class T, class V>
void visit_mut_children_with(T& node, V& visitor) {
  VisitMutWith<T>::children_with(node, visitor);
}

template <class T, class F>
T fold_with(T node, F& folder) {
  return FoldWith<T>::with(std::move(node), folder);
}
template <class T, class F>
T fold_children_with(T node, F& folder) {
  return FoldWith<T>::children_with(std::move(node), folder);
}

}  // namespace kuv_visit
