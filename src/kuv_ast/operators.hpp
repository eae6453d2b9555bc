// Operator and small keyword enumerations of the syntax tree.
//
// Every enumeration is one byte and its variants stand in a fixed order: the
// text tables, the precedence table and the tokenizer's operator mapping are
// all indexed by the variant. Each type is a thin wrapper over an unscoped
// enumeration so that `BinaryOp::Add` names a variant, `switch (op)` works, and
// the operations travel with the value (`op.as_str()`, `op.precedence()`).
// The same operations are also free functions (`as_str(op)`) for generic code.
//
// The types themselves, with their names, texts and precedences, are
// generated from the tree's schema (ast.schema) into operators_gen.hpp; this
// header holds what they share.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace kuv_ast {

namespace detail {
// Bounds-checked lookup: an out-of-range value (only possible through a bad
// cast) yields the empty text instead of reading past the table.
template <size_t N>
constexpr std::string_view table_text(const std::string_view (&table)[N], uint8_t index) {
  return index < N ? table[index] : std::string_view();
}

// The debug form of an operator's text: the text in double quotes.
std::string quoted_text(std::string_view text);
std::ostream& write_quoted(std::ostream& os, std::string_view text);
}  // namespace detail

}  // namespace kuv_ast

#include "kuv_ast/operators_gen.hpp"
