// Helpers shared by the type grammar files: boxing a type node, the tests on
// the current and next token that the type grammar repeats, and the optional
// or required token that introduces a type.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser::parser::ts {

using kuv_ast::Box;
using kuv_ast::TsType;

// The type is made in its box from the node: a type moves by its kind, so
// it is not made first and moved in.
template <class Node>
Box<TsType> boxed_type(Parser& p, Node&& node) {
  return Box<TsType>::make_at(p.node_cursor(), std::forward<Node>(node));
}

// The node of a successful result, boxed as a type the same way.
template <class Node>
PResult<Box<TsType>> boxed_type(Parser& p, PResult<Node>&& node) {
  if (!node) return std::unexpected(std::move(node.error()));
  return boxed_type(p, std::move(*node));
}

// A word that may stand as a name here: its text is not reserved in the
// current context (keywords, `null`, `true` and `false` judged by their text).
inline bool is_unreserved_word(const Parser& p, const Token* token) {
  const Word* word = token != nullptr ? token->word() : nullptr;
  return word != nullptr && !p.ctx().is_reserved_word(word->cow());
}

inline bool is_lt(const Token* token) {
  return token != nullptr && token->is_bin_op(BinOpToken::Lt);
}
inline bool is_gt(const Token* token) {
  return token != nullptr && token->is_bin_op(BinOpToken::Gt);
}

// The plain `=` (not a compound assignment operator).
inline bool is_plain_assign(const Token* token) {
  return token != nullptr && token->is_assign_op(kuv_ast::AssignOp::Assign);
}

// The debug text of a token that introduces a type, for `Expected` and
// `Unexpected` messages.
std::string_view intro_token_text(const Token& token);

// The type after `token` when the current token is `token`; none (nothing
// consumed) otherwise. Runs with `in_type` set.
PResult<std::optional<Box<TsType>>> eat_then_type(Parser& p, const Token& token);

// The type after `token`, which must be the current token: otherwise the
// lexing error of an error token, or `Unexpected` naming `expected`. Runs
// with `in_type` set.
PResult<Box<TsType>> expect_then_type(Parser& p, const Token& token, std::string_view expected);

}  // namespace kuv_parser::parser::ts
