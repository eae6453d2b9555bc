// The syntax tree of the dialect: ECMAScript, TypeScript and JSX nodes with
// the dialect's additions. Records are plain structs that own their
// children; tagged unions derive from std::variant with the variants in the
// tree's fixed order, so index() is the tag. Every node type is declared once
// in schema/ast.schema; the structs, deep copy, equality (exact and
// span-insensitive), span operations and the JSON writer are generated from
// it. Records are built only with designated initializers
// (`IfStmt{.span = sp, .test = ...}`, omitted fields take their defaults); the
// compiler rejects positional construction (see named_init.hpp).
//
// Deep trees are safe: copying, comparing, writing and destroying a chain of
// 100,000 nested expressions uses a bounded amount of native stack.
#pragma once

#include <string>

#include "kuv_ast/box.hpp"
#include "kuv_ast/deep.hpp"
#include "kuv_ast/nodes.hpp"

namespace kuv_ast {

// The module's JSON form as a new string.
inline std::string to_json(const Module& module) {
  std::string out;
  serialize(module, out);
  return out;
}

}  // namespace kuv_ast
