// Grammar operations that the expression grammar calls but whose grammar files
// are not written yet (functions and classes, decorators, TypeScript types,
// JSX), defined here so that the parser links. None pretends to parse what it
// cannot: each refuses with a fatal `Unexpected` at the current token naming
// what is missing. `parse_decorators` answers the one case that needs no
// decorator grammar (no `@` here: an empty list, nothing consumed).
//
// Whoever lands the real operation deletes its definition from this file.
#include "kuv_parser/parser/expr_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;

namespace {

template <class T>
PResult<T> not_yet(Parser& p, std::string_view what) {
  return std::unexpected(p.unexpected(what));
}

}  // namespace

// ---- Functions, classes, decorators (statement grammar) ---------------------

PResult<Box<Expr>> Parser::parse_fn(std::optional<BytePosition>, std::optional<BytePosition>,
                                    std::vector<kuv_ast::Decorator>) {
  return not_yet<Box<Expr>>(*this, "an expression (function expressions are not parsed yet)");
}

PResult<Box<Expr>> Parser::parse_async_fn_expr() {
  return not_yet<Box<Expr>>(*this, "an expression (function expressions are not parsed yet)");
}

PResult<std::pair<std::optional<kuv_ast::Ident>, Box<kuv_ast::Class>>> Parser::parse_class_inner(
    BytePosition, std::vector<kuv_ast::Decorator>, bool) {
  return not_yet<std::pair<std::optional<kuv_ast::Ident>, Box<kuv_ast::Class>>>(
      *this, "an expression (class expressions are not parsed yet)");
}

PResult<std::vector<kuv_ast::Decorator>> Parser::parse_decorators(bool) {
  if (!syntax().decorators() || !is(TokenKind::At)) return std::vector<kuv_ast::Decorator>();
  return not_yet<std::vector<kuv_ast::Decorator>>(*this, "an expression (decorators are not parsed yet)");
}

// ---- TypeScript types ---------------------------------------------------------

PResult<std::optional<Box<kuv_ast::ArrowExpr>>> Parser::try_parse_ts_generic_async_arrow_fn(BytePosition) {
  return not_yet<std::optional<Box<kuv_ast::ArrowExpr>>>(*this, "an arrow (types are not parsed yet)");
}

PResult<Box<kuv_ast::TsType>> Parser::parse_ts_type() {
  return not_yet<Box<kuv_ast::TsType>>(*this, "a type (types are not parsed yet)");
}

PResult<Box<kuv_ast::TsType>> Parser::next_then_parse_ts_type() {
  return not_yet<Box<kuv_ast::TsType>>(*this, "a type (types are not parsed yet)");
}

PResult<Box<kuv_ast::TsTypeParamInstantiation>> Parser::parse_ts_type_args() {
  return not_yet<Box<kuv_ast::TsTypeParamInstantiation>>(*this, "type arguments (types are not parsed yet)");
}

PResult<Box<kuv_ast::TsTypeParamDecl>> Parser::parse_ts_type_params(bool, bool) {
  return not_yet<Box<kuv_ast::TsTypeParamDecl>>(*this, "type parameters (types are not parsed yet)");
}

// ---- JSX ------------------------------------------------------------------------

PResult<Box<Expr>> Parser::parse_jsx_element() {
  return not_yet<Box<Expr>>(*this, "an expression (JSX is not parsed yet)");
}

PResult<kuv_ast::JSXText> Parser::parse_jsx_text() {
  return not_yet<kuv_ast::JSXText>(*this, "JSX text (JSX is not parsed yet)");
}

}  // namespace kuv_parser
