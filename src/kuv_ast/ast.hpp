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

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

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

// A string literal as a hash key (an import source, say), agreeing with
// operator==: the value, the raw text (an absent raw text differs from an
// empty one) and the span, context included, all take part. Keys that should
// match by text alone, as `eq_ignore_span` compares, need a hash of their own
// that leaves the span out.
template <>
struct std::hash<kuv_ast::Str> {
  size_t operator()(const kuv_ast::Str& s) const noexcept {
    size_t h = s.value.hash();
    const size_t raw = s.raw ? std::hash<std::string_view>{}(s.raw->view()) + 1 : 0;
    h ^= raw + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= std::hash<kuv_common::SourceSpan>{}(s.span) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
  }
};
