// Binding patterns, object literals and parenthesized lists share a few types
// and helpers that the grammar files around them need: the role in which an
// expression becomes a pattern, the item of a parenthesized list before the
// parentheses-or-arrow decision, the object-pattern reader and the dialect's
// return-annotation rule.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "kuv_ast/ast.hpp"
#include "kuv_parser/error.hpp"
#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser::parser::expr {

// Where an expression that turns out to be a pattern stands. The nested role
// of both assignment roles is `AssignmentElement`, of both binding roles
// `BindingElement`.
enum class PatternRole : uint8_t {
  // A parameter or a declared binding.
  BindingPattern,
  // An element or property value inside a binding pattern.
  BindingElement,
  // The whole target of `=`, or the head of a for-in/for-of loop.
  AssignmentPattern,
  // An element, property value or rest argument inside an assignment pattern.
  AssignmentElement,
};

// One item of a parenthesized list, read before it is known whether the list
// is a parenthesized expression or the parameters of an arrow. An item becomes
// a pattern only when its own text proves it cannot be an expression (an
// optional mark or a type annotation).
struct PatOrExprOrSpread : std::variant<kuv_ast::ExprOrSpread, kuv_ast::Pat> {
  using Base = std::variant<kuv_ast::ExprOrSpread, kuv_ast::Pat>;
  using Base::Base;

  kuv_ast::ExprOrSpread* expr() { return std::get_if<0>(this); }
  const kuv_ast::ExprOrSpread* expr() const { return std::get_if<0>(this); }
  kuv_ast::Pat* pat() { return std::get_if<1>(this); }
  const kuv_ast::Pat* pat() const { return std::get_if<1>(this); }
};

}  // namespace kuv_parser::parser::expr

// A parenthesized list's items are held only until the list becomes an
// expression or parameters: their array comes from the node regions, like the
// lists they turn into, not from the heap.
KUV_AST_LIST_STORAGE(kuv_parser::parser::expr::PatOrExprOrSpread)

namespace kuv_parser::parser {

// Reads an object binding pattern; the current token is `{`. A free
// function, as the type grammar reads one too.
PResult<kuv_ast::Pat> parse_object_pat(Parser& p);

// The dialect's return-annotation rule, for a function just built with a
// body: the error that ends the parse when the last top-level `return` returns
// a value other than an object literal or an `as` expression and the function
// has no return annotation; none when the function passes.
std::optional<Error> check_return_annotation(Syntax syntax, const kuv_ast::Function& fn);

}  // namespace kuv_parser::parser
