// Grammar operations that the expression grammar calls but whose grammar files
// are not written yet (TypeScript types), defined here so that the
// parser links. None pretends to parse what it cannot: each refuses with a
// fatal `Unexpected` at the current token naming what is missing.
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

}  // namespace kuv_parser
