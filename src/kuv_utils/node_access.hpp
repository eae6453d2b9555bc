// Helpers the analyses share: typed access to the alternative a tree union
// holds, and the special numbers of ECMAScript arithmetic.
#pragma once

#include <limits>
#include <variant>

#include "kuv_ast/box.hpp"

namespace kuv_utils {

// The alternative `T` of the union `v` (in place or boxed), or null when it
// holds another.
template <class T, class V>
const T* as(const V& v) {
  return kuv_ast::get_node_if<T>(&v.base());
}
template <class T, class V>
T* as_mut(V& v) {
  return kuv_ast::get_node_if<T>(&v.base());
}

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace kuv_utils
